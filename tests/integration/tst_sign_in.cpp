// Sign-in and sign-out against the demo service: the network check, every message of the
// failure table, what "login" sends, what a successful sign-in leaves behind, the schedule
// load with its failures, and sign-out when the service cannot be reached.
#include "agent_support.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "components/toast.h"
#include "demo_service.h"
#include "screens.h"
#include "storage_support.h"
#include "pages/home/home_controller.h"
#include "pages/login/login_controller.h"
#include "pages/login/login_screen.h"
#include "routes/my_navigator_observer.h"
#include "utils/config.h"
#include "utils/logger.h"
#include "utils/storage_service.h"
#include "utils/usage_ticks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using Json = Agent::Json;

class TstSignIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    ScopedManualScheduler *m_time = nullptr;
    QTemporaryDir m_home;
    LoginScreen *m_screen = nullptr;
    LoginController *m_form = nullptr;

    static QStringList toasts()
    {
        QStringList out;
        for (const auto &entry : ToastModel::instance()->entries())
            out << entry.message;
        return out;
    }
    static void clearToasts()
    {
        while (!ToastModel::instance()->entries().isEmpty())
            ToastModel::instance()->removeId(ToastModel::instance()->entries().first().id);
    }
    void setNetworkCheckHost(const QString &host)
    {
        AppConfig config;
        config.serviceUrl = m_service->baseUrl().toString();
        config.networkCheckHost = host;
        AppConfig::setCurrent(config);
    }
    void type(const QString &phone, const QString &password)
    {
        m_form->phoneController()->setText(phone);
        m_form->passwordController()->setText(password);
    }
    // Waits until the flow has finished: no sign-in on its way and nothing left in flight.
    void waitForFlow()
    {
        QVERIFY(QTest::qWaitFor([&] { return !m_screen->isBusy(); }, 10000));
        QVERIFY(
            QTest::qWaitFor([] { return !agent().isPending("login") && !agent().isPending("siteNameGet"); }, 10000));
    }
    void signIn()
    {
        type(m_service->demoMobile(), m_service->demoPassword());
        m_screen->signInTapped();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
        waitForFlow();
    }

    // Until every tick started so far has been answered.
    static bool ticksAnswered(int timeoutMs = 15000)
    {
        return QTest::qWaitFor([] { return UsageTicks::unansweredTicks() == 0; }, timeoutMs);
    }
    static QJsonObject tickParam(const QJsonArray &ticks, int at)
    {
        return ticks.at(at).toObject().value("param").toObject();
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        logger.setSink([](std::string_view) {});
    }

    void init()
    {
        m_time = new ScopedManualScheduler;
        QVERIFY(freshSettingsStore());
        QVERIFY(freshOutbox());
        setNetworkCheckHost("localhost");
        agent().setEndPoint(m_service->serviceUrl());
        agent().clearToken();
        QVERIFY(m_service->reset());
        clearToasts();
        Navigator::instance()->reset();
        Navigator::instance()->addObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->pushNamed("login");
        m_form = InstanceRegistry::instance()->put(new LoginController);
        m_screen = new LoginScreen;
    }

    void cleanup()
    {
        delete m_screen;
        InstanceRegistry::instance()->clear();
        Navigator::instance()->removeObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->reset();
        (void)ticksAnswered(5000);
        delete m_time;
        m_time = nullptr;
    }

    // Every way the flow stops before a teacher is signed in, with what the teacher sees.
    void failuresShowTheirMessage_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("checkHost");
        QTest::addColumn<QString>("loginFailure"); // demo switch mode for "login", or empty
        QTest::addColumn<QString>("errmsg");
        QTest::addColumn<QString>("toast"); // empty: no message at all
        QTest::addColumn<int>("loginCalls");
        QTest::newRow("no network") << "13800000001"
                                    << "quorin2024"
                                    << "no-such-host.invalid"
                                    << ""
                                    << ""
                                    << "网络不佳，请检查网络" << 0;
        QTest::newRow("empty number") << ""
                                      << "quorin2024"
                                      << "localhost"
                                      << ""
                                      << ""
                                      << "请输入手机号" << 0;
        QTest::newRow("empty password") << "13800000001"
                                        << ""
                                        << "localhost"
                                        << ""
                                        << ""
                                        << "请输入密码" << 0;
        QTest::newRow("wrong password") << "13800000001"
                                        << "wrong1"
                                        << "localhost"
                                        << ""
                                        << ""
                                        << "手机号或密码错误" << 1;
        QTest::newRow("refused with a text") << "13800000001"
                                             << "quorin2024"
                                             << "localhost"
                                             << "refuse"
                                             << "账号已停用"
                                             << "账号已停用" << 1;
        QTest::newRow("refused without a text") << "13800000001"
                                                << "quorin2024"
                                                << "localhost"
                                                << "refuse"
                                                << ""
                                                << "登录失败" << 1;
        QTest::newRow("no id in the answer") << "13800000001"
                                             << "quorin2024"
                                             << "localhost"
                                             << "no_reply"
                                             << ""
                                             << "网络不佳，请检查网络" << 1;
        QTest::newRow("html error page") << "13800000001"
                                         << "quorin2024"
                                         << "localhost"
                                         << "html"
                                         << ""
                                         << "网络不佳，请检查网络" << 1;
        QTest::newRow("connection dropped") << "13800000001"
                                            << "quorin2024"
                                            << "localhost"
                                            << "drop"
                                            << ""
                                            << "网络不佳，请检查网络" << 1;
    }

    void failuresShowTheirMessage()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, checkHost);
        QFETCH(QString, loginFailure);
        QFETCH(QString, errmsg);
        QFETCH(QString, toast);
        QFETCH(int, loginCalls);
        setNetworkCheckHost(checkHost);
        if (!loginFailure.isEmpty())
            QVERIFY(m_service->setFailure("login", loginFailure, {{"errmsg", errmsg}}));
        type(phone, password);
        m_screen->loginPassword();
        waitForFlow();

        QCOMPARE(m_service->requests("login").size(), loginCalls);
        // A sign-in that failed on the way asks for no campus label either: one message, never the client's
        // own (English) failure text.
        QCOMPARE(toasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        if (loginFailure == "drop" || loginFailure == "html" || loginFailure == "no_reply")
            QCOMPARE(m_service->requests("siteNameGet").size(), 0);
        // No half-signed-in state.
        QCOMPARE(Navigator::instance()->topName(), QString("login"));
        QVERIFY(!StorageService::getInt("loginId"));
        QCOMPARE(StorageService::timer, Scheduler::TimerId(0));
        QCOMPARE(m_form->phoneController()->text(), phone);
    }

    // Enter in the password field only tests for emptiness; the button also needs valid entries.
    void enterSendsWhatTheButtonRefuses()
    {
        type("1380000000", "quorin2024");
        QVERIFY(!m_form->isPhoneValid());
        m_screen->signInTapped();
        QTest::qWait(300);
        QVERIFY(!m_screen->isBusy());
        QCOMPARE(m_service->requests("login").size(), 0);

        m_screen->loginPassword();
        waitForFlow();
        const QJsonArray calls = m_service->requests("login");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().toObject()["param"].toObject()["mobile"].toString(), QString("1380000000"));
        QCOMPARE(toasts(), QStringList{"手机号或密码错误"});
    }

    void successfulSignIn()
    {
        // Typed with spaces: valid for the button, sent as typed.
        type(" " + m_service->demoMobile() + " ", m_service->demoPassword());
        QVERIFY(m_form->isPhoneValid() && m_form->isPasswordValid());
        m_screen->signInTapped();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
        waitForFlow();

        const QJsonObject param = m_service->requests("login").first().toObject()["param"].toObject();
        QCOMPARE(param["mobile"].toString(), " " + m_service->demoMobile() + " ");
        QCOMPARE(param["app_version"].toString(), QString(QUORIN_VERSION));
        QCOMPARE(param["platform"].toString(), QString("windows"));
        QCOMPARE(param["device_id"].toString(), UsageTicks::getUuidStr());
        QCOMPARE(Navigator::instance()->depth(), 1);
        QCOMPARE(MyNavigatorObserver::instance().currentArguments.value_or(""),
                 QString("{id: , name: , mobile: , displayName: , bgIndex: 0}"));
        QVERIFY(StorageService::getInt("loginId").value_or(0) > 0);
        QVERIFY(StorageService::timer != 0);
        QVERIFY(m_form->phoneController()->text().isEmpty());
        QVERIFY(m_form->passwordController()->text().isEmpty());
        QVERIFY(!m_form->isPhoneValid());
        // The campus label of the demo teacher: province, city, "·", campus.
        QTRY_COMPARE_WITH_TIMEOUT(StorageService::getString("site").value_or(""), QString("浙江省杭州市·西湖校区"),
                                  5000);
        QVERIFY(toasts().isEmpty());
    }

    void aRefusedCampusLabelKeepsTheStoredOne()
    {
        StorageService::setString("site", "旧标签");
        QVERIFY(m_service->setFailure("siteNameGet", "refuse", {{"errmsg", ""}}));
        signIn();
        QTRY_COMPARE(toasts(), QStringList{"获取用户区域失败"});
        QCOMPARE(StorageService::getString("site").value_or(""), QString("旧标签"));
    }

    // The campus label's call fails on the way after the sign-in went through: the teacher is told in
    // Chinese, over the home screen, and the stored label stays.
    void aCampusLabelLostOnTheWayIsToldAsANetworkFault_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("html error page") << "html";
    }

    void aCampusLabelLostOnTheWayIsToldAsANetworkFault()
    {
        QFETCH(QString, mode);
        StorageService::setString("site", "旧标签");
        QVERIFY(m_service->setFailure("siteNameGet", mode));
        signIn();
        QTRY_COMPARE(toasts(), QStringList{"网络不佳，请检查网络"});
        QCOMPARE(StorageService::getString("site").value_or(""), QString("旧标签"));
    }

    void homeLoadsTheSchedule()
    {
        signIn();
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QCOMPARE(home->profile().value("name").toString(), QString("王晓雯"));
        QCOMPARE(home->maskedMobile(), QString("138****0001"));
        QCOMPARE(int(home->lessonDaysJson().size()), 7);
        QCOMPARE(home->authorizedSite(), QString("浙江省杭州市·西湖校区"));
        QCOMPARE(home->bgIndex(), 0);
    }

    // On a machine where no campus label was ever stored, the home screen opens before the label's answer arrives:
    // its authorisation line appears when the answer does.
    void theCampusLabelReachesAHomeScreenAlreadyOpen()
    {
        QVERIFY(!StorageService::getString("site"));
        QVERIFY(m_service->setFailure("siteNameGet", "slow", {{"delay_ms", 1500}}));
        type(m_service->demoMobile(), m_service->demoPassword());
        m_screen->signInTapped();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QCOMPARE(home->authorizedSite(), QString());
        waitForFlow();
        QTRY_COMPARE(home->authorizedSite(), QString("浙江省杭州市·西湖校区"));
    }

    // Each failure leaves the panel without classes and names the cause it knows, not always the network.
    void scheduleFailuresLeaveThePanelEmpty_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QString>("reason");
        const QJsonObject refusal{{"errno", 5}, {"errmsg", "维护中"}};
        QTest::newRow("refused") << "refuse" << refusal << "维护中";
        QTest::newRow("refused without a reason") << "refuse" << QJsonObject{{"errno", 5}, {"errmsg", " "}}
                                                  << HomeController::kReasonRefused;
        QTest::newRow("dropped") << "drop" << QJsonObject{} << HomeController::kReasonNetwork;
        QTest::newRow("cut short") << "cut" << QJsonObject{} << HomeController::kReasonNetwork;
        QTest::newRow("html under 500") << "html" << QJsonObject{} << HomeController::kReasonServer;
        QTest::newRow("envelope under 503") << "http_error" << QJsonObject{{"status", 503}}
                                            << HomeController::kReasonServer;
        QTest::newRow("html under 200") << "html" << QJsonObject{{"status", 200}} << HomeController::kReasonUnreadable;
        QTest::newRow("no data") << "no_reply" << QJsonObject{} << HomeController::kReasonUnreadable;
        QTest::newRow("too large") << "huge" << QJsonObject{{"bytes", 20 * 1024 * 1024}}
                                   << HomeController::kReasonTooLarge;
    }

    void scheduleFailuresLeaveThePanelEmpty()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, params);
        QFETCH(QString, reason);
        signIn();
        QVERIFY(m_service->setFailure("index", mode, params));
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QVERIFY(home->lessonDaysJson().empty());
        QVERIFY(home->profile().isEmpty());
        QVERIFY(home->scheduleFailed());
        QCOMPARE(home->scheduleFailureReason(), reason);
        QVERIFY(!home->scheduleLoading());
        QVERIFY(toasts().isEmpty());
    }

    // While "index" is on its way the panel says it is loading; a retry says so again.
    void theScheduleIsLoadingUntilItsAnswer()
    {
        signIn();
        QVERIFY(m_service->setFailure("index", "slow", {{"delay_ms", 1500}, {"times", 1}}));
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QVERIFY(home->scheduleLoading());
        QVERIFY(!home->scheduleReady());
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QVERIFY(!home->scheduleLoading());
        QVERIFY(!home->scheduleFailed());
        QCOMPARE(int(home->lessonDaysJson().size()), 7);

        QVERIFY(m_service->setFailure("index", "drop", {{"times", 1}}));
        home->getData();
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleFailed(), 10000);
        QVERIFY(!home->scheduleLoading());
        QVERIFY(m_service->setFailure("index", "slow", {{"delay_ms", 1500}, {"times", 1}}));
        home->retrySchedule();
        QVERIFY(home->scheduleLoading());
        QVERIFY(!home->scheduleFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!home->scheduleLoading(), 10000);
        QVERIFY(!home->scheduleFailed());
    }

    void signOutWithTheNetworkDown()
    {
        signIn();
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QVERIFY(ticksAnswered());
        const int ticksBefore = m_service->requests("tick").size();
        QVERIFY(m_service->setFailure("logout", "drop"));
        QVERIFY(m_service->setFailure("tick", "drop"));

        // The exit tick is sent (and fails with the connection: it waits in the outbox for a later try), then the
        // signed-in state is over.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^计费数据异常: .*（稍后重发）$"));
        home->logout();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("login"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!StorageService::getInt("loginId"), 10000);
        QCOMPARE(StorageService::timer, Scheduler::TimerId(0));
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(m_service->requests("tick").size() > ticksBefore);
    }

    // Sign-out puts the sign-in screen up first, so its enter tick and the exit tick start together: both reach
    // the service, the exit tick naming the sign-in screen and the teacher who signed out.
    void signOutSendsTheExitTick()
    {
        signIn();
        const qint64 id = StorageService::getInt("loginId").value_or(0);
        QVERIFY(id > 0);
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QVERIFY(ticksAnswered());
        const int before = m_service->requests("tick").size();

        home->logout();
        QTRY_VERIFY_WITH_TIMEOUT(!StorageService::getInt("loginId"), 10000);
        QVERIFY(ticksAnswered());
        const QJsonArray ticks = m_service->requests("tick");
        QCOMPARE(ticks.size(), before + 2);
        const QJsonObject enter = tickParam(ticks, before);
        QCOMPARE(enter.value("type").toString() + " " + enter.value("page").toString(), QString("enter login"));
        const QJsonObject exit = tickParam(ticks, before + 1);
        QCOMPARE(exit.value("type").toString(), QString("exit"));
        QCOMPARE(exit.value("page").toString(), QString("login"));
        QCOMPARE(exit.value("options").toString(), QString("null"));
        QCOMPARE(exit.value("records").toString(), QString("{}"));
        QCOMPARE(exit.value("id").toInteger(), id);
        QCOMPARE(exit.value("device_id").toString(), UsageTicks::getUuidStr());
        QCOMPARE(StorageService::timer, Scheduler::TimerId(0));
    }

    // A slow service keeps the exit tick of a sign-out on its way while the teacher signs in again: when it
    // completes, it ends the session it was sent for and leaves the new one (its "loginId", its minute tick) alone.
    void aLateExitTickLeavesTheNextSignInAlone()
    {
        signIn();
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QVERIFY(ticksAnswered());
        QVERIFY(m_service->setFailure("tick", "slow", {{"delay_ms", 1500}}));
        home->logout();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("login"), 10000);

        signIn();
        const auto timer = StorageService::timer;
        QVERIFY(timer != 0);
        QVERIFY2(UsageTicks::unansweredTicks() >= 2, "the exit tick was answered before the new sign-in");
        QVERIFY(ticksAnswered());
        const QJsonArray ticks = m_service->requests("tick");
        QStringList last;
        for (int i = ticks.size() - 3; i < ticks.size(); ++i)
            last << tickParam(ticks, i).value("type").toString() + " " + tickParam(ticks, i).value("page").toString();
        QCOMPARE(last, (QStringList{"enter login", "exit login", "enter home"}));
        QCOMPARE(StorageService::getInt("loginId"), std::optional<qint64>(1001));
        QCOMPARE(StorageService::timer, timer);
        QVERIFY(m_time->scheduler.isActive(timer));

        QVERIFY(m_service->clearFailure("tick"));
        const int before = m_service->requests("tick").size();
        m_time->scheduler.advance(60000);
        QVERIFY(ticksAnswered());
        QCOMPARE(m_service->requests("tick").size(), before + 1);
        QCOMPARE(tickParam(m_service->requests("tick"), before).value("type").toString(), QString("tick"));
    }

    void refusedSignOutStaysHome()
    {
        signIn();
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QVERIFY(m_service->setFailure("logout", "refuse", {{"errmsg", "稍后再试"}}));
        home->logout();
        QVERIFY(QTest::qWaitFor([] { return !agent().isPending("logout"); }, 10000));
        QTest::qWait(100);
        QCOMPARE(Navigator::instance()->topName(), QString("home"));
        QVERIFY(StorageService::getInt("loginId"));
        QVERIFY(StorageService::timer != 0);
        QVERIFY(!toasts().contains("稍后再试"));
    }

    void openingALessonIsIgnoredWhileOneIsOpen()
    {
        signIn();
        auto *home = InstanceRegistry::instance()->put(new HomeController);
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        home->openLesson(1); // the first class of Monday
        QCOMPARE(Navigator::instance()->topName(), QString("video"));
        const Json first = home->schedule()->lessonAt(1);
        const QString expected = QString("{class_id: %1, no: %2, lesson_id: %3}")
                                     .arg(first["class_id"].get<int>())
                                     .arg(first["no"].get<int>())
                                     .arg(first["lesson_id"].get<int>());
        QCOMPARE(MyNavigatorObserver::instance().currentArguments.value_or(""), expected);
        home->openLesson(2);
        QCOMPARE(Navigator::instance()->depth(), 2);
        home->openLesson(0); // a day heading opens nothing
        QCOMPARE(Navigator::instance()->depth(), 2);
    }
};

QTEST_GUILESS_MAIN(TstSignIn)
#include "tst_sign_in.moc"
