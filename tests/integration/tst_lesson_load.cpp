// Loading a lesson from the demo service over loopback: the "lesson" call with the route's arguments unchanged
// after the fixed delay, the record turned into segments and both playlists, and the failure path (refusal,
// transport failure, unknown lesson) that ends in the "load again" state with its message, from which a reload
// succeeds, and a lesson without segments.
#include "agent_support.h"
#include "app/navigator.h"
#include "demo_service.h"
#include "fake_player.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/config.h"
#include "utils/logger.h"
#include "utils/scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Json = nlohmann::ordered_json;

class TstLessonLoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    Json m_class101; // a class of the demo week that has lesson 101
    // The screen's fixed delay and every other timer run on virtual time; the service answers for real.
    std::unique_ptr<ScopedManualScheduler> m_time;
    // "lesson" calls the client has started (it logs each call as it starts it, before anything is sent).
    int m_lessonCallsStarted = 0;

    ManualScheduler &clock() { return m_time->scheduler; }

    std::unique_ptr<VideoPageController> open(const Json &arguments)
    {
        auto c = std::make_unique<VideoPageController>([](QObject *parent) { return new FakePlayer(parent); });
        Navigator::instance()->reset();
        const quint64 route = Navigator::instance()->pushNamed("video", arguments);
        // As the lesson screen does: the controller is registered, then handed its route's arguments.
        c->onStart();
        c->setRouteArguments(Navigator::instance()->argumentsFor(route));
        return c;
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        logger.setSink([this](std::string_view line) {
            if (line.find("func:") != std::string_view::npos && line.find("lesson") != std::string_view::npos
                && line.find("param:") != std::string_view::npos)
                ++m_lessonCallsStarted;
        });
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->pointProgramHere();
        const Json id = callAndWait("login", Json{{"mobile", m_service->demoMobile().toStdString()},
                                                  {"password", m_service->demoPassword().toStdString()},
                                                  {"device_id", "test-device"},
                                                  {"app_version", QUORIN_VERSION},
                                                  {"platform", "windows"}});
        QVERIFY(id.is_number_integer());
        const Json index = callAndWait("index");
        for (const Json &day : index["lessons"])
            for (const Json &entry : day["lessons"])
                if (m_class101.is_null() && entry.value("lesson_id", 0) == 101)
                    m_class101 = {{"class_id", entry["class_id"]}, {"no", entry["no"]}, {"lesson_id", 101}};
        QVERIFY(!m_class101.is_null());
        m_time = std::make_unique<ScopedManualScheduler>();
    }

    void init()
    {
        QVERIFY(m_service->reset());
        m_lessonCallsStarted = 0;
    }
    void cleanupTestCase()
    {
        Navigator::instance()->reset();
        m_time.reset();
    }

    // Opens a lesson and lets the screen's fixed delay pass.
    std::unique_ptr<VideoPageController> openAndAsk(const Json &arguments)
    {
        auto c = open(arguments);
        clock().advance(500);
        return c;
    }

    void loadsTheLessonWithTheRouteArguments()
    {
        auto c = open(m_class101);
        // Nothing is asked for until the fixed delay has passed, to the millisecond.
        clock().advance(499);
        QCOMPARE(m_lessonCallsStarted, 0);
        QCOMPARE(c->loadState(), int(VideoPageController::Loading));
        clock().advance(1);
        QCOMPARE(m_lessonCallsStarted, 1);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);

        const QJsonArray calls = m_service->requests("lesson");
        QCOMPARE(calls.size(), 1);
        const QJsonObject param = calls.at(0).toObject().value("param").toObject();
        QCOMPARE(param.keys().size(), 3);
        QCOMPARE(param.value("class_id").toInteger(), m_class101["class_id"].get<qint64>());
        QCOMPARE(param.value("no").toInteger(), m_class101["no"].get<qint64>());
        QCOMPARE(param.value("lesson_id").toInteger(), 101);

        // Lesson 101: video, video | activity, exercise | video, activity, video.
        QCOMPARE(c->segmentsJson().size(), size_t(7));
        QCOMPARE(c->catalogJson().size(), size_t(3));
        const QStringList urls = c->videoUrls();
        QCOMPARE(urls.size(), 7);
        QVERIFY(urls[0].startsWith(m_service->hdHost()));
        QCOMPARE(urls[2], m_service->siteBaseUrl());
        QVERIFY(c->sdVideoUrls()[0].startsWith(m_service->sdHost()));
        for (const Json &member : c->membersJson())
            QCOMPARE(member["answerStaus"].get<int>(), 0);
        auto *player = qobject_cast<FakePlayer *>(c->player());
        QVERIFY(player);
        QCOMPARE(player->calls().first(), QStringLiteral("open(7,false)"));
    }

    void failuresOfferReloadThatThenSucceeds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QString>("message");
        const QString network = QStringLiteral("课程加载失败，请检查网络后重试");
        QTest::newRow("refusal") << "refuse" << QJsonObject{{"errno", 5}, {"errmsg", "维护中"}} << "维护中";
        QTest::newRow("connection dropped") << "drop" << QJsonObject{} << network;
        QTest::newRow("error page") << "html" << QJsonObject{{"status", 502}} << network;
    }
    void failuresOfferReloadThatThenSucceeds()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, params);
        QFETCH(QString, message);
        QVERIFY(m_service->setFailure("lesson", mode, params));
        auto c = openAndAsk(m_class101);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::LoadFailed), 10000);
        QCOMPARE(c->loadFailureMessage(), message);
        QVERIFY(c->segmentsJson().empty());
        auto *player = qobject_cast<FakePlayer *>(c->player());
        QCOMPARE(player->openCount(), 0);

        QVERIFY(m_service->clearFailure("lesson"));
        c->reload();
        QCOMPARE(c->loadState(), int(VideoPageController::Loading));
        clock().advance(500);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QCOMPARE(c->segmentsJson().size(), size_t(7));
        QCOMPARE(player->openCount(), 1);
    }

    void unknownLessonFails()
    {
        Json arguments = m_class101;
        arguments["lesson_id"] = 999;
        auto c = openAndAsk(arguments);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::LoadFailed), 10000);
    }

    // Lesson 105 has a section but no segment: nothing to show, and nothing to ask for again.
    void lessonWithoutSegmentsHasNoContent()
    {
        Json arguments = m_class101;
        arguments["lesson_id"] = 105;
        auto c = openAndAsk(arguments);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::NoContent), 10000);
        QCOMPARE(c->catalogJson().size(), size_t(1));
        c->reload();
        clock().advance(1000);
        QCOMPARE(c->loadState(), int(VideoPageController::NoContent));
        QCOMPARE(m_lessonCallsStarted, 1);
        QCOMPARE(m_service->requests("lesson").size(), 1);
    }

    void closingMidLoadDoesNothingLater()
    {
        QVERIFY(m_service->setFailure("lesson", "slow", QJsonObject{{"delay_ms", 800}}));
        auto c = openAndAsk(m_class101);
        // The call has reached the service, which holds its answer back for 800 ms.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->requests("lesson").size(), 1, 5000);
        c->onClose();
        // Past the service's 800 ms hold: the late reply has arrived by now and must change nothing.
        QTest::qWait(1200);
        QCOMPARE(m_service->requests("lesson").size(), 1);
        QVERIFY(c->segmentsJson().empty());
        QVERIFY(c->player() == nullptr);
    }
};

QTEST_GUILESS_MAIN(TstLessonLoad)
#include "tst_lesson_load.moc"
