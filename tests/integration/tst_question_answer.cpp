// Answers of a question activity reaching the demo service: every attempt (wrong, timed out, right) as one
// "questionAnswer" call with exactly the parameters the service expects, quick attempts one after another without
// any lost to the client's one-call-per-function rule, and the reply's console line for a refusal.
#include "agent_support.h"
#include "app/navigator.h"
#include "demo_service.h"
#include "fake_player.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using Json = nlohmann::ordered_json;

class TstQuestionAnswer : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;

    // Lesson 106 for the four students of class 404, its activity entered and its screen up, without sounds.
    std::unique_ptr<VideoPageController> openQuiz()
    {
        auto c = std::make_unique<VideoPageController>([](QObject *parent) { return new FakePlayer(parent); });
        c->questionActivity()->setSoundFactory([](QObject *) { return nullptr; });
        Navigator::instance()->reset();
        const quint64 route =
            Navigator::instance()->pushNamed("video", Json{{"class_id", 404}, {"no", 6}, {"lesson_id", 106}});
        c->onStart();
        c->setRouteArguments(Navigator::instance()->argumentsFor(route));
        return c;
    }
    QStringList answerParams() const
    {
        QStringList params;
        for (const QJsonValue &call : m_service->requests("questionAnswer"))
            params << QString::fromUtf8(
                QJsonDocument(call.toObject().value("param").toObject()).toJson(QJsonDocument::Compact));
        return params;
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        logger.setSink([](std::string_view) {});
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->pointProgramHere();
        const Json id = callAndWait("login", Json{{"mobile", m_service->demoMobile().toStdString()},
                                                  {"password", m_service->demoPassword().toStdString()},
                                                  {"device_id", "test-device"},
                                                  {"app_version", QUORIN_VERSION},
                                                  {"platform", "windows"}});
        QVERIFY(id.is_number_integer());
    }
    void init() { QVERIFY(m_service->reset()); }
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
        quiz->tapOption(1);
        QCOMPARE(c->memberIndex(), 1);
        quiz->tapOption(0); // 9302's answer is "A"
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 3, 10000);
        QCOMPARE(answerParams(),
                 (QStringList{R"({"answer":"A","id":"9301","lesson_id":106,"member_id":40401,"status":2})",
                              R"({"answer":"B","id":"9301","lesson_id":106,"member_id":40401,"status":1})",
                              R"({"answer":"A","id":"9302","lesson_id":106,"member_id":40402,"status":1})"}));
        // Sent as the service client sends everything: with the signed-in token.
        for (const QJsonValue &call : m_service->requests("questionAnswer"))
            QVERIFY(call.toObject().value("token_valid").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(quiz->answerLine()->unanswered(), 0, 10000);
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
        QCOMPARE(answerParams().at(1),
                 QStringLiteral(R"({"answer":"","id":"9302","lesson_id":106,"member_id":40402,"status":2})"));
        QCOMPARE(quiz->statusOf(1), 3);
    }

    // The service's refusal is only written to the console, in its own line.
    void aRefusalIsLogged()
    {
        QCOMPARE(AnswerLine::logLineFor(Json{{"errno", 6}, {"errmsg", "题目不存在"}}),
                 QStringLiteral(R"(答题==={"errno":6,"errmsg":"题目不存在"})"));
        QCOMPARE(AnswerLine::logLineFor(Json{{"recorded", true}}), QStringLiteral(R"(答题结果正常==={"recorded":true})"));
        QCOMPARE(AnswerLine::logLineFor(Json{{"errno", -1}, {"errmsg", "x"}}),
                 QStringLiteral(R"(答题结果正常==={"errno":-1,"errmsg":"x"})"));
    }
};

QTEST_GUILESS_MAIN(TstQuestionAnswer)
#include "tst_question_answer.moc"
