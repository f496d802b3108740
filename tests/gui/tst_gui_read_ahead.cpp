// A network drop in the middle of a lesson, in the real window against the demo service (every connection to the
// service and the video hosts cut or refused for a while): the next segment, read ahead onto the disk, starts and
// plays through the drop; a drop that outlasts what is on the disk shows the video failure and, without a tap,
// the lesson goes on from where it stopped once the host answers again. Screenshots of what the teacher sees go to
// the build's screenshots folder.
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/solution_html/picture_store.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/media_cache/media_cache.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace GuiSupport;
using Json = nlohmann::ordered_json;

class TstGuiReadAhead : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    QQuickItem *item(const char *name) const
    {
        for (QQuickItem *candidate : window()->findChildren<QQuickItem *>(name))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    bool serviceAnswers() const { return m_service->http("GET", "/", {}, {}, 1500).status == 200; }
    // The demo's second clip of a two-clip lesson has a solid purple title box (the first a translucent black one
    // over the yellow and blue bars): the strip of its padding above the title.
    bool showsSecondClip(const QImage &shot) const
    {
        const QRect frame = videoRect(window());
        const QColor box = averageColour(shot, QRect(frame.x() + int(frame.width() * 0.38), frame.y() + int(frame.height() * 0.274),
                                                     int(frame.width() * 0.22), int(frame.height() * 0.008)));
        return box.red() > 90 && box.blue() > 110 && box.green() < 60;
    }
    void backHome()
    {
        Navigator::instance()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        QVERIFY(waitForPagesSettled(window()));
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QString why;
        m_app = startSignedIn(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
    }

    void cleanupTestCase() { delete m_app; }

    // The drop begins while the first video plays; the second was read ahead onto the disk and plays from there.
    void theNextSegmentPlaysFromTheDiskThroughADrop()
    {
        clearReadAhead();
        QVERIFY(openLessonNamed(window(), QStringLiteral("快速体验课")));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture(window()));
        MediaCache *cache = MediaCache::shared();
        QVERIFY(cache);
        const QUrl second(c->videoUrls().at(1));
        QTRY_VERIFY_WITH_TIMEOUT(cache->isComplete(second), 20000);

        c->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(c->position() > 500, 10000);
        QVERIFY(m_service->beginOutage(25));
        QVERIFY(!serviceAnswers());
        const QImage first = grab(window());
        saveScreenshot(first, "drop_first_video_1920");

        // The first video runs into the second by itself; the second comes from the disk.
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 1, 10000);
        QVERIFY(waitForPicture(window(), picturesSoFar(window()), 2));
        // Half way through the switch's slide-in.
        QTest::qWait(400);
        QImage shot = grab(window());
        saveScreenshot(shot, "drop_segment_change_1920");
        QTRY_VERIFY_WITH_TIMEOUT(c->position() > 1500, 10000);
        QVERIFY(waitForFrames(window(), 2));
        shot = grab(window());
        saveScreenshot(shot, "drop_second_video_1920");
        QVERIFY(showsSecondClip(shot));
        QVERIFY(!showsSecondClip(first));
        QVERIFY2(colourBarsMismatch(shot, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(shot, videoRect(window()))));
        QVERIFY(!c->videoRecovery()->failed());
        QVERIFY(!item("videoFailedOverlay"));
        QVERIFY(c->isPlaying());
        QVERIFY(!serviceAnswers()); // all of it while the network was away

        QTRY_VERIFY_WITH_TIMEOUT(c->showFinish(), 10000);
        backHome();
        QVERIFY(m_service->waitUntilReachable());
    }

    // The lesson's slide covers and question pictures came onto the disk when it loaded: slide mode and the question
    // screen show them through a drop.
    void slidesAndQuestionPicturesShowThroughADrop()
    {
        QVERIFY(m_service->waitUntilReachable());
        clearReadAhead();
        PictureStore::instance()->clear(); // nothing from the lessons before, in memory
        QVERIFY(openLessonNamed(window(), QStringLiteral("分数的初步认识")));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        const QString base = m_service->baseUrl().toString();
        const QUrl cover(base + "/covers/l101_intro.png");
        const QString pie = base + "/images/pie_quarter.png";
        MediaCache *cache = MediaCache::shared();
        QTRY_VERIFY_WITH_TIMEOUT(cache->isComplete(cover) && cache->isComplete(QUrl(pie)), 20000);
        QVERIFY(m_service->beginOutage(20));
        QVERIFY(!serviceAnswers());

        c->changeToImage();
        QTRY_VERIFY_WITH_TIMEOUT(item("slideImage"), 10000);
        QQuickItem *slide = item("slideImage");
        QTRY_VERIFY_WITH_TIMEOUT(slide->property("status").toInt() == 1 /* Ready */, 10000);
        QVERIFY(slide->property("source").toUrl().isLocalFile());
        QTest::qWait(900); // the slide-in
        const QImage slideShot = grab(window());
        saveScreenshot(slideShot, "drop_slide_1920");
        QVERIFY(distinctColours(slideShot, slide->mapRectToScene(QRectF(0, 0, slide->width(), 300)).toRect()) > 10);
        c->changeToVideo();

        // The first activity: its caption's picture is the pie with its orange quarter.
        const Json &activity = c->catalogJson()[1]["knowledges"][0];
        QCOMPARE(QString::fromStdString(activity["type"].get<std::string>()), QString("activity"));
        c->changeCatalogSubItemJson(activity);
        QTRY_VERIFY_WITH_TIMEOUT(item("questionCaption"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("questionCaption")->property("settled").toBool(), 20000);
        QCOMPARE(int(PictureStore::instance()->picture(pie).state), int(PictureStore::State::Ready));
        QTest::qWait(900);
        const QImage question = grab(window());
        saveScreenshot(question, "drop_question_1920");
        const int orange = pixelsNear(question, sceneRect(item("questionCaption")), QColor(255, 140, 0));
        QVERIFY2(orange > 200, qPrintable(QString::number(orange)));
        QVERIFY(!serviceAnswers());
        backHome();
    }

    // The drop begins early in a slowly arriving video and outlasts what reached the disk: the video stops, the
    // failure is shown, and once the host answers again the lesson goes on by itself from where it stopped.
    void aDropLongerThanTheDiskIsRetriedByItself()
    {
        QVERIFY(m_service->waitUntilReachable());
        clearReadAhead();
        // The link brings the video only a little faster than it plays.
        QVERIFY(m_service->setFailure("hd", "throttle", {{"bytes_per_sec", 700000}}));
        QVERIFY(openLessonNamed(window(), QStringLiteral("分数的初步认识")));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture(window()));
        c->playOrPause();
        QTRY_VERIFY_WITH_TIMEOUT(c->position() > 1000, 15000);
        QVERIFY(!MediaCache::shared()->isComplete(QUrl(c->videoUrls().at(0))));
        QVERIFY(m_service->beginOutage(15));

        QTRY_VERIFY_WITH_TIMEOUT(c->videoRecovery()->failed(), 15000);
        const qint64 stopped = c->position();
        QTRY_VERIFY(item("videoFailedOverlay"));
        QVERIFY(waitForFrames(window(), 2));
        const QImage failed = grab(window());
        saveScreenshot(failed, "drop_video_failed_1920");
        QCOMPARE(c->seekIndex(), 0);
        QVERIFY(!serviceAnswers());

        // No tap: the lesson tries again by itself and goes on once the host is back.
        QVERIFY(m_service->waitUntilReachable(30000));
        QVERIFY(m_service->clearFailure("hd"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->videoRecovery()->failed(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(c->position() > stopped + 300, 15000);
        QVERIFY(!item("videoFailedOverlay"));
        QCOMPARE(c->seekIndex(), 0);
        QVERIFY(waitForPicture(window(), picturesSoFar(window()), 2));
        const QImage resumed = grab(window());
        saveScreenshot(resumed, "drop_resumed_1920");
        QVERIFY2(colourBarsMismatch(resumed, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(resumed, videoRect(window()))));
        // From where it stopped, not from the start again.
        QVERIFY2(c->position() >= stopped, qPrintable(QString("%1 < %2").arg(c->position()).arg(stopped)));
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 1, 20000);
        backHome();
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiReadAhead test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_read_ahead.moc"
