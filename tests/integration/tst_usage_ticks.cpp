// Usage ticks: the route observer's page tracking and route ticks, the records text, the
// minute tick with its refusal path and the exit ticks — virtual time for the timers, the
// demo service for what was actually sent.
#include "agent_support.h"
#include "app/navigator.h"
#include "components/custom_dialog.h"
#include "demo_service.h"
#include "screens.h"
#include "storage_support.h"
#include "pages/login/login_screen.h"
#include "routes/my_navigator_observer.h"
#include "utils/logger.h"
#include "utils/storage_service.h"
#include "utils/usage_ticks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using Json = Agent::Json;

class TstUsageTicks : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    // Owned by hand: created in init() and deleted in cleanup(), so clock() may be used only
    // between the two.
    ScopedManualScheduler *m_time = nullptr;
    QTemporaryDir m_home;

    ManualScheduler &clock() { return m_time->scheduler; }
    // A singleton, so its page state outlives a test and has to be cleared in init().
    MyNavigatorObserver &observer() { return MyNavigatorObserver::instance(); }

    // Waits until the service has seen `count` ticks and returns the last one's parameters.
    QJsonObject waitForTick(int count)
    {
        QJsonArray ticks;
        (void)QTest::qWaitFor(
            [&] {
                ticks = m_service->requests("tick");
                // Waiting for the unanswered ticks as well lets a surplus one show up: if 3 are
                // expected and a fourth is still in line, it is counted and the exact comparison
                // below fails.
                return ticks.size() >= count && UsageTicks::unansweredTicks() == 0;
            },
            10000);
        // QVERIFY returns without a value, so it cannot be used in a function that returns one.
        // qFail() only records the failure: the calling test goes on with whatever is returned
        // here.
        if (ticks.size() != count)
            QTest::qFail(qPrintable(QStringLiteral("expected %1 ticks, the service saw %2: %3")
                                        .arg(count)
                                        .arg(ticks.size())
                                        .arg(tickLog().join(QStringLiteral(", ")))),
                         __FILE__, __LINE__);
        // last() must not be called on an empty array, which is what a timeout without a single
        // tick leaves.
        return ticks.isEmpty() ? QJsonObject() : ticks.last().toObject().value("param").toObject();
    }

    // "type page" of every tick the service received, oldest first.
    QStringList tickLog() const
    {
        QStringList out;
        for (const QJsonValue &request : m_service->requests("tick")) {
            const QJsonObject param = request.toObject().value("param").toObject();
            // A dialog above a dialog has an empty page name, so its entry ends in a space: "enter
            // ".
            out << param.value("type").toString() + " " + param.value("page").toString();
        }
        return out;
    }

    // The default id of 0 is what a tick carries while no loginId is stored.
    static QJsonObject expect(const QString &type, const QString &page, const QString &options,
                              const QString &records, qint64 id = 0)
    {
        return {{"type", type}, {"page", page}, {"options", options}, {"records", records}, {"id", id}};
    }

    // Compares the fields that matter; the device id is checked separately.
    static void compareTick(const QJsonObject &actual, const QJsonObject &expected)
    {
        // Only the expected keys are visited, so further fields such as device_id do not matter,
        // while a missing one reads as undefined and fails. QVERIFY2 leaves just this helper; the
        // calling test continues, already marked as failed.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(actual.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + QJsonDocument(actual).toJson(QJsonDocument::Compact)));
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        // Has to precede the first init(), which opens a settings store, so that the store lands
        // in the temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        logger.setSink([](std::string_view) {});
    }

    void init()
    {
        m_time = new ScopedManualScheduler;
        QVERIFY(freshSettingsStore());
        QVERIFY(freshOutbox());
        agent().setEndPoint(m_service->serviceUrl());
        agent().clearToken();
        QVERIFY(m_service->reset());
        Navigator::instance()->reset();
        Navigator::instance()->addObserver(&observer());
        observer().currentPage.clear();
        observer().currentArguments.reset();
    }

    void cleanup()
    {
        // A tick still on its way would land in the next test's request log.
        QTRY_COMPARE(UsageTicks::unansweredTicks(), 0);
        Outbox::instance().setLimits(Outbox::kMaxEntries, Outbox::kMaxAgeMs);
        Navigator::instance()->removeObserver(&observer());
        Navigator::instance()->reset();
        delete m_time;
        m_time = nullptr;
    }

    void firstStartSendsEnterForLoginAndCreatesTheDeviceId()
    {
        QVERIFY(!StorageService::getString("device_uuid"));
        Navigator::instance()->pushNamed("login");
        const QJsonObject tick = waitForTick(1);
        compareTick(tick, expect("enter", "login", "null", "{}"));
        const QString uuid = tick.value("device_id").toString();
        // The usual text form of a UUID without braces: 32 hex digits and 4 hyphens.
        QCOMPARE(uuid.size(), 36);
        QCOMPARE(uuid, uuid.toLower());
        QCOMPARE(StorageService::getString("device_uuid"), std::optional<QString>(uuid));
        // The id stays for the life of the installation.
        QCOMPARE(UsageTicks::getUuidStr(), uuid);
    }

    void aStoredLoginIdIsCarriedByRouteTicks()
    {
        StorageService::setInt("loginId", 1001);
        Navigator::instance()->pushNamed("login");
        compareTick(waitForTick(1), expect("enter", "login", "null", "{}", 1001));
    }

    void dialogsAndPagesAreNamedAsSeenFromTheStack()
    {
        Navigator *nav = Navigator::instance();
        nav->pushNamed("login");
        waitForTick(1);
        const Json homeArgs = Json{{"id", ""}, {"name", ""}, {"mobile", ""}, {"displayName", ""}, {"bgIndex", 0}};
        nav->replaceAll("home", homeArgs);
        const QString homeText = "{id: , name: , mobile: , displayName: , bgIndex: 0}";
        // Each value becomes a string and keeps the space after its colon: "bgIndex: 0" gives "
        // 0", and an empty name gives " ".
        const QString homeRecords = R"({"id":" ","name":" ","mobile":" ","displayName":" ","bgIndex":" 0"})";
        // Sign-in replaces the stack: an enter for home, no exit for login.
        compareTick(waitForTick(2), expect("enter", "home", homeText, homeRecords));

        CustomDialog *first = showCustomDialog("取消", "一", [] {});
        compareTick(waitForTick(3), expect("enter", "home-dialog", "null", "{}"));
        // A dialog over a named page is sent as "home-dialog", but the current page is left empty.
        // That is why the second dialog, opened over the first, has no name at all.
        QCOMPARE(observer().currentPage, QString());

        CustomDialog *second = showCustomDialog("取消", "二", [] {});
        compareTick(waitForTick(4), expect("enter", "", "null", "{}"));
        second->cancel();
        clock().advance(300);
        // Closing a dialog above a dialog: the page below has no name either.
        compareTick(waitForTick(5), expect("exit", "", "null", "{}"));

        first->cancel();
        clock().advance(300);
        // The exit names the dialog that closed, but carries the arguments of the page that is on
        // top again.
        compareTick(waitForTick(6), expect("exit", "home-dialog", homeText, homeRecords));
        QCOMPARE(observer().currentPage, QString("home"));

        nav->pushNamed("video", Json{{"class_id", 12}, {"no", 3}, {"lesson_id", 456}});
        compareTick(waitForTick(7), expect("enter", "video", "{class_id: 12, no: 3, lesson_id: 456}",
                                           R"({"class_id":" 12","no":" 3","lesson_id":" 456"})"));
        nav->pop();
        // The same rule for pages: the tick says "exit video" with the arguments of home, not
        // those of the lesson.
        compareTick(waitForTick(8), expect("exit", "video", homeText, homeRecords));
    }

    // A slow service: the ticks of a short lesson overlap, and each one still reaches it, in the order the pages
    // changed. A minute tick started in between takes its place in the same line.
    void slowTicksAllArriveInOrder()
    {
        // Sent one after another, seven ticks at 250 ms take about 1.75 s, well within the 10 s of
        // waitForTick().
        QVERIFY(m_service->setFailure("tick", "slow", {{"delay_ms", 250}}));
        Navigator *nav = Navigator::instance();
        nav->pushNamed("login");
        nav->replaceAll("home", Json{{"id", 1001}});
        nav->pushNamed("video", Json{{"class_id", 12}, {"no", 3}, {"lesson_id", 456}});
        CustomDialog *dialog = showCustomDialog("取消", "退出本课？", [] {});
        const UsageTicks::PageOnTop page{"video", "{class_id: 12, no: 3, lesson_id: 456}"};
        // Started by hand instead of by a timer, while the dialog is still open, so its place is
        // after "enter video-dialog" and before both exits.
        QVERIFY(UsageTicks::chargeTickController("dev", 1001, {}, page.arguments, page.name, "tick"));
        dialog->cancel();
        clock().advance(300);
        nav->pop();
        QVERIFY(agent().isPending("tick")); // the first is still on its way: they overlap

        waitForTick(7);
        QCOMPARE(tickLog(), (QStringList{"enter login", "enter home", "enter video", "enter video-dialog",
                                         "tick video", "exit video-dialog", "exit video"}));
        const QJsonArray ticks = m_service->requests("tick");
        compareTick(ticks.at(5).toObject().value("param").toObject(),
                    expect("exit", "video-dialog", "{class_id: 12, no: 3, lesson_id: 456}",
                           R"({"class_id":" 12","no":" 3","lesson_id":" 456"})"));
        compareTick(ticks.at(6).toObject().value("param").toObject(),
                    expect("exit", "video", "{id: 1001}", R"({"id":" 1001"})"));
    }

    // The outbox is bounded: once full, each new tick pushes out the oldest waiting route tick (with a console
    // line), never the exit tick, and the rest still go out in order.
    void aFullOutboxDropsItsOldestRouteTicks()
    {
        const int limit = 8;
        Outbox::instance().setLimits(limit, Outbox::kMaxAgeMs);
        QVERIFY(m_service->setFailure("tick", "slow", {{"delay_ms", 300}, {"times", 1}}));
        UsageTicks::chargeTickRoute("dev", 0, {}, "null", "first", "enter");
        bool exitDone = false;
        QVERIFY(UsageTicks::chargeTickController("dev", 0, {}, "null", "login", "exit", [&] { exitDone = true; }));
        const int routeTicks = limit; // with the first and the exit tick, two more than the outbox holds
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(R"(^待发送数据过多，丢弃 route tick: .*"page":"p0")"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(R"(^待发送数据过多，丢弃 route tick: .*"page":"p1")"));
        for (int i = 0; i < routeTicks; ++i)
            UsageTicks::chargeTickRoute("dev", 0, {}, "null", QString("p%1").arg(i), "enter");
        QCOMPARE(UsageTicks::unansweredTicks(), limit);

        QStringList expected{"enter first", "exit login"};
        for (int i = 2; i < routeTicks; ++i)
            expected << QString("enter p%1").arg(i);
        waitForTick(int(expected.size()));
        QCOMPARE(tickLog(), expected);
        QVERIFY(exitDone);
    }

    // The network drops: the ticks of the pages seen meanwhile wait in the outbox, tried again after growing waits,
    // and reach the service, in order, once it is back.
    void ticksOfANetworkDropArriveAfterIt()
    {
        QVERIFY(m_service->beginOutage(2));
        UsageTicks::chargeTickRoute("dev", 0, {}, "null", "home", "enter");
        UsageTicks::chargeTickRoute("dev", 0, {}, "null", "video", "enter");
        QTRY_VERIFY(Outbox::instance().isWaiting());
        QVERIFY(m_service->waitUntilReachable());
        for (int i = 0; i < 10 && UsageTicks::unansweredTicks() > 0; ++i) {
            clock().advance(Outbox::kLongestWaitMs);
            QTest::qWait(200);
        }
        waitForTick(2);
        QCOMPARE(tickLog(), (QStringList{"enter home", "enter video"}));
    }

    // A text that cannot be converted gives "{}" as a whole, never a part of its fields.
    void recordsFromArgumentsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("routeCopy");
        QTest::addColumn<QString>("records");
        QTest::newRow("lesson") << "{class_id: 12, no: 3, lesson_id: 456}" << true
                                << R"({"class_id":" 12","no":" 3","lesson_id":" 456"})";
        QTest::newRow("home") << "{id: , name: , mobile: , displayName: , bgIndex: 0}" << true
                              << R"({"id":" ","name":" ","mobile":" ","displayName":" ","bgIndex":" 0"})";
        // The list goes together with the comma before it, and the fields in front of it are kept.
        QTest::newRow("lessonsStatus cut") << "{class_id: 12, no: 3, lesson_id: 456, lessonsStatus: [1, 2]}" << true
                                           << R"({"class_id":" 12","no":" 3","lesson_id":" 456"})";
        QTest::newRow("null") << "null" << true << "{}";
        // The second colon spoils the whole text, not just this value.
        QTest::newRow("colon inside a value") << "{time: 09:00}" << true << "{}";
        QTest::newRow("nested map") << "{a: {b: 1}}" << true << "{}";
        QTest::newRow("lessonsStatus first cannot be cut") << "{lessonsStatus: [1]}" << true << "{}";
        QTest::newRow("chinese kept as is") << "{name: 王老师}" << false << R"({"name":" 王老师"})";
    }

    void recordsFromArgumentsText()
    {
        QFETCH(QString, text);
        QFETCH(bool, routeCopy);
        QFETCH(QString, records);
        QCOMPARE(UsageTicks::_simpleConvertToValidJson(text, routeCopy), records);
    }

    void refusedMinuteTickSignsOutOnlyAfterTheMessageIsConfirmed()
    {
        Navigator *nav = Navigator::instance();
        nav->replaceAll("home", Json{{"id", 1001}});
        waitForTick(1);
        // Stored only after the home tick was sent; the minute tick and the ones after it carry
        // 1001.
        StorageService::setInt("loginId", 1001);
        LoginScreen::getChargeTick(1001);
        const auto timer = StorageService::timer;
        QVERIFY(timer);

        // One millisecond short of the minute, nothing but the enter tick of home has been sent.
        // The refusal is set up before the last millisecond, so the minute tick is the first to
        // meet it.
        clock().advance(59999);
        QCOMPARE(m_service->requests("tick").size(), 1);
        QVERIFY(m_service->setFailure("tick", "refuse", {{"errno", 3}, {"errmsg", "账号已在其他设备登录"}}));
        clock().advance(1);
        // The refusal puts the sign-in screen up at once (its route tick is refused too, and ignored)...
        QTRY_COMPARE(nav->topName(), QString("login"));
        QCOMPARE(nav->depth(), 1);
        waitForTick(3);
        const QJsonArray ticks = m_service->requests("tick");
        compareTick(ticks.at(1).toObject().value("param").toObject(),
                    expect("tick", "home", "{id: 1001}", R"({"id":" 1001"})", 1001));
        compareTick(ticks.at(2).toObject().value("param").toObject(), expect("enter", "login", "null", "{}", 1001));
        // ...and the message 500 ms later, over it.
        clock().advance(499);
        // Virtual time stood still during the waits above, so the 500 ms can be checked to the
        // millisecond: no dialog at 499, one at 500.
        QVERIFY(!nav->top()->isDialog());
        clock().advance(1);
        QVERIFY(nav->top()->isDialog());
        auto *dialog = qobject_cast<CustomDialog *>(nav->top()->dialog.data());
        QVERIFY(dialog);
        QCOMPARE(dialog->content(), QString("账号已在其他设备登录"));
        QVERIFY(dialog->isOnlyConfirm());
        waitForTick(4); // "login-dialog" enter

        // Still signed in until the teacher confirms.
        QCOMPARE(StorageService::getInt("loginId"), std::optional<qint64>(1001));
        QVERIFY(clock().isActive(timer));

        // From here the service answers normally, so the exit tick sent on confirming is not
        // refused in its turn.
        QVERIFY(m_service->clearFailure("tick"));
        dialog->confirm();
        // The id is still 1001, so the tick is made before the stored id is removed. The page is
        // empty because the message is still on top.
        compareTick(waitForTick(5), expect("exit", "", "null", "{}", 1001));
        QTRY_VERIFY(!StorageService::getInt("loginId"));
        QVERIFY(!clock().isActive(timer));
        clock().advance(300);
        // Once the message has closed, the sign-in screen is alone on the stack.
        QCOMPARE(nav->depth(), 1);
    }

    void signOutOnTheHomeScreenStillTriesItsExitTickWithTheServiceDown()
    {
        Navigator::instance()->replaceAll("home");
        waitForTick(1);
        StorageService::setInt("loginId", 1001);
        LoginScreen::getChargeTick(1001);
        const auto timer = StorageService::timer;
        Navigator::instance()->replaceAll("login");
        waitForTick(2);

        QVERIFY(m_service->setFailure("tick", "drop"));
        bool finished = false;
        UsageTicks::homeExitTick([&] { finished = true; });
        QVERIFY(!clock().isActive(timer)); // cancelled before anything is sent
        QTRY_VERIFY(finished);
        const QJsonObject tick = m_service->requests("tick").last().toObject().value("param").toObject();
        compareTick(tick, expect("exit", "login", "null", "{}", 1001));
        QVERIFY(!StorageService::getInt("loginId"));
        // The exit tick was not answered: it waits, and goes out once the service answers again.
        QCOMPARE(UsageTicks::unansweredTicks(), 1);
        QVERIFY(m_service->clearFailure("tick"));
        const int seen = int(m_service->requests("tick").size());
        clock().advance(Outbox::kFirstWaitMs);
        compareTick(waitForTick(seen + 1), expect("exit", "login", "null", "{}", 1001));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstUsageTicks)
#include "tst_usage_ticks.moc"
