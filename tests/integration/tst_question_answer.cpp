// Answers of a question activity reaching the demo service over real sockets: every attempt (wrong, timed out,
// right) as one "questionAnswer" call with exactly the parameters the service expects, in order; answers that
// outlive the lesson they were given in; a network drop in the middle of an activity after which every answer
// arrives, in order, each right answer once; a refusal, which is the service's answer and is not asked again; and
// the program killed with answers waiting (a child process, this executable in "--child" mode), whose answers
// arrive after the next start.
#include "agent_support.h"
#include "app/navigator.h"
#include "demo_service.h"
#include "fake_player.h"
#include "pages/video/questions/answer_report.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "storage_support.h"
#include "utils/logger.h"
#include "utils/outbox.h"
#include "utils/usage_ticks.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

using Json = nlohmann::ordered_json;

namespace {

// Lesson 106 for the students of `classId`, its activity entered and its screen up, without sounds.
std::unique_ptr<VideoPageController> openQuiz(int classId = 404)
{
    auto c = std::make_unique<VideoPageController>([](QObject *parent) { return new FakePlayer(parent); });
    c->questionActivity()->setSoundFactory([](QObject *) { return nullptr; });
    Navigator::instance()->reset();
    const quint64 route =
        Navigator::instance()->pushNamed("video", Json{{"class_id", classId}, {"no", 6}, {"lesson_id", 106}});
    c->onStart();
    c->setRouteArguments(Navigator::instance()->argumentsFor(route));
    return c;
}

bool signIn(const QString &mobile, const QString &password)
{
    const Json id = callAndWait("login", Json{{"mobile", mobile.toStdString()},
                                              {"password", password.toStdString()},
                                              {"device_id", "test-device"},
                                              {"app_version", QUORIN_VERSION},
                                              {"platform", "windows"}});
    return id.is_number_integer();
}

// Taps `letter` for the student on turn once the previous tap's guard is over.
void tapWhenTaken(QuestionActivity *quiz, int letter)
{
    QVERIFY(QTest::qWaitFor([quiz] { return quiz->takesTaps(); }, 5000));
    quiz->tapOption(letter);
}

// The child: signs in, opens the quiz and, once told on its standard input, answers three times while the service
// is down; says "waiting N" when N answers wait in its outbox, then waits to be killed.
int runChild(int argc, char *argv[])
{
    qputenv("XDG_CONFIG_HOME", QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    registerScreens();
    logger.setSink([](std::string_view) {});
    if (StorageService::init() != StorageService::InitResult::Ok || !Outbox::instance().open())
        return 4;
    agent().setEndPoint(QUrl(QString::fromLocal8Bit(argv[3])));
    if (!signIn(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5])))
        return 5;
    auto c = openQuiz();
    if (!QTest::qWaitFor([&] { return c->loadState() == VideoPageController::Loaded; }, 10000))
        return 6;
    QuestionActivity *quiz = c->questionActivity();
    quiz->screenStarted();
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    quiz->tapOption(0); // wrong
    QTest::qWait(400);
    quiz->tapOption(1); // right
    QTest::qWait(400);
    quiz->tapOption(0); // the next student, right
    (void)QTest::qWaitFor([] { return Outbox::instance().pending() == 3 && Outbox::instance().isWaiting(); }, 10000);
    std::cout << "waiting " << Outbox::instance().pending() << std::endl;
    return app.exec();
}

} // namespace

class TstQuestionAnswer : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;

    QStringList answerParams() const
    {
        QStringList params;
        for (const QJsonValue &call : m_service->requests("questionAnswer"))
            params << QString::fromUtf8(
                QJsonDocument(call.toObject().value("param").toObject()).toJson(QJsonDocument::Compact));
        return params;
    }
    static QString answer(const char *letter, int question, int member, int status)
    {
        return QStringLiteral(R"({"answer":"%1","id":"%2","lesson_id":106,"member_id":%3,"status":%4})")
            .arg(QString::fromLatin1(letter))
            .arg(question)
            .arg(member)
            .arg(status);
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        logger.setSink([](std::string_view) {});
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->pointProgramHere();
        QVERIFY(signIn(m_service->demoMobile(), m_service->demoPassword()));
    }
    void init()
    {
        QVERIFY(freshOutbox());
        QVERIFY(m_service->reset());
    }
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(Outbox::instance().pending(), 0, 20000); }
    void cleanupTestCase() { Navigator::instance()->reset(); }

    // A wrong letter, then the right one, then the next student's right one, tapped faster than the service
    // answers: three calls, in order, each with the question's id as text, the student, the lesson, the status
    // and the letter. (QJsonDocument sorts the keys it prints.)
    void everyAttemptIsReportedWithItsParameters()
    {
        auto c = openQuiz();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QCOMPARE(c->videoStaus(), 1);
        QuestionActivity *quiz = c->questionActivity();
        QCOMPARE(quiz->questionCount(), 4);
        quiz->screenStarted();
        quiz->tapOption(0); // "A"; the answer is "B"
        tapWhenTaken(quiz, 1);
        QCOMPARE(c->memberIndex(), 1);
        tapWhenTaken(quiz, 0); // 9302's answer is "A"
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 3, 10000);
        QCOMPARE(answerParams(), (QStringList{answer("A", 9301, 40401, 2), answer("B", 9301, 40401, 1),
                                              answer("A", 9302, 40402, 1)}));
        // Sent as the service client sends everything: with the signed-in token.
        for (const QJsonValue &call : m_service->requests("questionAnswer"))
            QVERIFY(call.toObject().value("token_valid").toBool());
    }

    // The time runs out: reported as a wrong attempt with an empty answer.
    void aTimeoutIsReportedWithAnEmptyAnswer()
    {
        auto c = openQuiz();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QuestionActivity *quiz = c->questionActivity();
        quiz->screenStarted();
        quiz->tapOption(1); // 9301 right; 9302 allows 2 s
        QCOMPARE(c->timeLimit(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 2, 8000);
        QCOMPARE(answerParams().at(1), answer("", 9302, 40402, 2));
        QCOMPARE(quiz->statusOf(1), 3);
    }

    // The console line of the service's answer: a refusal in its own line, a failure never as a normal answer.
    void answersAreLoggedAsWhatTheyAre_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("recorded") << QByteArray(R"({"recorded":true})") << R"(答题结果正常==={"recorded":true})";
        QTest::newRow("refusal") << QByteArray(R"({"errno":6,"errmsg":"题目不存在"})")
                                 << R"(答题==={"errno":6,"errmsg":"题目不存在"})";
        QTest::newRow("transport failure") << QByteArray(R"({"errno":-1,"errmsg":"x"})")
                                           << R"(答题数据异常: {"errno":-1,"errmsg":"x"})";
    }
    void answersAreLoggedAsWhatTheyAre()
    {
        QFETCH(QByteArray, result);
        QFETCH(QString, line);
        QCOMPARE(AnswerReport::logLineFor(Json::parse(result.toStdString())), line);
    }

    // A slow service, three quick answers and the lesson closed 300 ms later: all three still arrive, in order, and
    // the next lesson's first answer goes out after them instead of failing against a call still in flight.
    void answersOutliveTheirLesson()
    {
        QVERIFY(m_service->setFailure("questionAnswer", "slow", {{"delay_ms", 1500}}));
        {
            auto c = openQuiz();
            QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
            QuestionActivity *quiz = c->questionActivity();
            quiz->screenStarted();
            quiz->tapOption(0);
            tapWhenTaken(quiz, 1);
            tapWhenTaken(quiz, 0);
            QTest::qWait(300);
            QVERIFY(Outbox::instance().pending() >= 2);
            c->onClose();
        }
        auto next = openQuiz();
        QTRY_COMPARE_WITH_TIMEOUT(next->loadState(), int(VideoPageController::Loaded), 10000);
        next->questionActivity()->screenStarted();
        next->questionActivity()->tapOption(1);
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 4, 15000);
        QCOMPARE(answerParams(), (QStringList{answer("A", 9301, 40401, 2), answer("B", 9301, 40401, 1),
                                              answer("A", 9302, 40402, 1), answer("B", 9301, 40401, 1)}));
    }

    // The network drops for a few seconds in the middle of an activity (every connection cut or refused): the
    // answers given meanwhile, and a page tick, all arrive once it is back, in order, each right answer once.
    void aNetworkDropLosesNoAnswer()
    {
        auto c = openQuiz();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QuestionActivity *quiz = c->questionActivity();
        quiz->screenStarted();
        quiz->tapOption(0); // before the drop
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 1, 5000);
        QVERIFY(m_service->beginOutage(4));
        tapWhenTaken(quiz, 1);
        UsageTicks::chargeTickRoute("test-device", 1001, {}, "null", "video-dialog", "enter");
        tapWhenTaken(quiz, 0);
        tapWhenTaken(quiz, 0);
        tapWhenTaken(quiz, 1);
        QTRY_VERIFY_WITH_TIMEOUT(Outbox::instance().isWaiting(), 5000);
        QCOMPARE(Outbox::instance().pending(), 5);
        QVERIFY(m_service->waitUntilReachable());
        QTRY_COMPARE_WITH_TIMEOUT(Outbox::instance().pending(), 0, 30000);
        QCOMPARE(answerParams(), (QStringList{answer("A", 9301, 40401, 2), answer("B", 9301, 40401, 1),
                                              answer("A", 9302, 40402, 1), answer("A", 9303, 40403, 1),
                                              answer("B", 9301, 40404, 1)}));
        QCOMPARE(m_service->requests("tick").size(), 1);
    }

    // A refusal is the service's answer: logged, not asked again; the next answer goes out as usual.
    void aRefusalIsNotRetried()
    {
        QVERIFY(m_service->setFailure("questionAnswer", "refuse", {{"errno", 6}, {"errmsg", "题目不存在"}, {"times", 1}}));
        auto c = openQuiz();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QuestionActivity *quiz = c->questionActivity();
        quiz->screenStarted();
        QTest::ignoreMessage(QtDebugMsg, R"(答题==={"errno":6,"errmsg":"题目不存在"})");
        quiz->tapOption(0);
        QTRY_COMPARE_WITH_TIMEOUT(Outbox::instance().pending(), 0, 5000);
        // Longer than the first wait before a try again.
        QTest::qWait(int(Outbox::kFirstWaitMs) + 500);
        QCOMPARE(answerParams().size(), 1);
        quiz->tapOption(1);
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 2, 5000);
    }

    // Killed while its answers wait for the service (down meanwhile): they are on the disk, and the next start
    // sends them, in order, once the teacher has signed in.
    void answersWaitingAtAKillArriveAfterTheNextStart()
    {
        QTemporaryDir home;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", home.path(), m_service->serviceUrl().toString(), m_service->demoMobile(),
                     m_service->demoPassword()});
        QVERIFY(child.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 20000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(m_service->beginOutage(4));
        child.write("go\n");
        QVERIFY(QTest::qWaitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 20000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("waiting 3"));
        child.kill();
        QVERIFY(child.waitForFinished());
        QVERIFY(m_service->waitUntilReachable());
        QVERIFY(answerParams().isEmpty());

        // The next start: the same settings folder, a fresh sign-in.
        agent().clearToken();
        QVERIFY(Outbox::instance().open(home.path() + "/Quorin/outbox.sqlite"));
        QCOMPARE(Outbox::instance().pending(), 3);
        QTest::qWait(200);
        QVERIFY(answerParams().isEmpty()); // an answer waits for a signed-in client
        QVERIFY(signIn(m_service->demoMobile(), m_service->demoPassword()));
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 3, 10000);
        QCOMPARE(answerParams(), (QStringList{answer("A", 9301, 40401, 2), answer("B", 9301, 40401, 1),
                                              answer("A", 9302, 40402, 1)}));
        QTRY_COMPARE(Outbox::instance().pending(), 0);
        Outbox::instance().close();
    }
};

int main(int argc, char *argv[])
{
    if (argc > 5 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstQuestionAnswer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_question_answer.moc"
