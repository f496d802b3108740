// The question activity on the manual scheduler: questions fitted to the students, turns, the countdown and its
// timeout, the right / wrong / timeout flows with their statuses, records and reports, the feedback sounds (also
// ones that fail or never start), the end of the activity (ranking or toast) and the ranking's order and times.
#include "components/toast.h"
#include "pages/video/questions/question_activity.h"
#include "platform/sound_player.h"
#include "utils/scheduler.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// A sound player that records what it is asked to play; it starts at once, fails, or never reports a start.
class RecordingSound : public SoundPlayer
{
public:
    enum Mode { Starts, Fails, Silent };
    RecordingSound(Mode mode, QStringList *log, QObject *parent)
        : SoundPlayer(QStringLiteral("null"), parent), m_mode(mode), m_log(log)
    {}
    bool play(const QString &name) override
    {
        m_log->append(name);
        if (m_mode == Fails)
            return false;
        if (m_mode == Starts)
            QMetaObject::invokeMethod(this, [this, name] { emit started(name); }, Qt::QueuedConnection);
        return true;
    }

private:
    Mode m_mode;
    QStringList *m_log;
};

class FakeLesson : public QuestionLesson
{
public:
    Json members = Json::array();
    bool hasNext = true;
    int steps = 0;
    const Json &quizMembers() const override { return members; }
    qint64 quizLessonId() const override { return 106; }
    bool quizHasNextSegment() const override { return hasNext; }
    void quizNextSegment() override { ++steps; }
    std::optional<int> quizSecondsOf(const Json &question) const override
    {
        if (question.contains("timi_limit") && question["timi_limit"].is_number_integer()
            && question["timi_limit"].get<int>() > 0)
            return question["timi_limit"].get<int>();
        return std::nullopt;
    }
};

Json students(int n)
{
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back({{"id", 500 + i}, {"name", "学生" + std::to_string(i)}});
    return list;
}

// Question `id` with options A, B, C, right answer `solution`.
Json question(int id, int limit = 30, const char *solution = "B")
{
    return {{"question_id", id},
            {"type", "choice"},
            {"content",
             {{"type", "single"},
              {"content", {{"caption", "<p>题 " + std::to_string(id) + "</p>"}, {"options", {"1", "2", "3"}}}},
              {"solution", solution}}},
            {"timi_limit", limit}};
}

Json questions(int n, int limit = 30)
{
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back(question(i, limit));
    return list;
}

QList<int> idsOf(const Json &list)
{
    QList<int> ids;
    for (const Json &q : list)
        ids << q["question_id"].get<int>();
    return ids;
}

} // namespace

class TstQuestionActivity : public QObject
{
    Q_OBJECT

    ScopedManualScheduler *m_time = nullptr;
    FakeLesson *m_lesson = nullptr;
    QuestionActivity *m_activity = nullptr;
    QStringList m_sounds;
    QList<Json> m_sent;

    void advance(qint64 ms) { m_time->scheduler.advance(ms); }
    // Queued sound starts arrive.
    void settle() { QCoreApplication::processEvents(); }

    QuestionActivity *make(int students_, const Json &data, RecordingSound::Mode mode = RecordingSound::Starts)
    {
        m_lesson->members = students(students_);
        m_activity = new QuestionActivity(*m_lesson);
        m_activity->setSoundFactory([this, mode](QObject *owner) { return new RecordingSound(mode, &m_sounds, owner); });
        m_activity->answerLine()->setSender([this](const Json &params, QObject *, AnswerLine::Done done) {
            m_sent << params;
            done(Json{{"recorded", true}});
        });
        m_activity->enter(data);
        return m_activity;
    }
    // The activity with its screen up.
    QuestionActivity *started(int students_, const Json &data, RecordingSound::Mode mode = RecordingSound::Starts)
    {
        make(students_, data, mode)->screenStarted();
        return m_activity;
    }
    static Json report(int id, int member, int status, const char *answer)
    {
        return {{"id", std::to_string(id)}, {"member_id", member}, {"lesson_id", 106}, {"status", status},
                {"answer", answer}};
    }
    void compareSent(const QList<Json> &expected)
    {
        QCOMPARE(m_sent.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(m_sent[i] == expected[i], qPrintable(QString::fromStdString(m_sent[i].dump() + " vs " +
                                                                                  expected[i].dump())));
    }

private slots:
    void init()
    {
        m_time = new ScopedManualScheduler;
        m_lesson = new FakeLesson;
        m_sounds.clear();
        m_sent.clear();
    }
    void cleanup()
    {
        delete m_activity;
        m_activity = nullptr;
        delete m_lesson;
        delete m_time;
    }

    void questionsAreFittedToTheStudents_data()
    {
        QTest::addColumn<int>("questionCount");
        QTest::addColumn<int>("studentCount");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("3 for 7: repeated") << 3 << 7 << QList<int>{1, 2, 3, 1, 2, 3, 1};
        QTest::newRow("5 for 2: cut") << 5 << 2 << QList<int>{1, 2};
        QTest::newRow("4 for 4: kept") << 4 << 4 << QList<int>{1, 2, 3, 4};
        QTest::newRow("one student, one question") << 3 << 1 << QList<int>{1};
        QTest::newRow("no students") << 3 << 0 << QList<int>{};
    }
    void questionsAreFittedToTheStudents()
    {
        QFETCH(int, questionCount);
        QFETCH(int, studentCount);
        QFETCH(QList<int>, ids);
        Json data = questions(questionCount);
        data[0]["timi_limit"] = 25;
        make(studentCount, data);
        QCOMPARE(idsOf(m_activity->questionListJson()), ids);
        QCOMPARE(m_activity->questionCount(), ids.size());
        QCOMPARE(m_activity->questionIndex(), 0);
        QCOMPARE(m_activity->memberIndex(), 0);
        // The first question's limit, even when nobody is there to answer it.
        QCOMPARE(m_activity->timeLimit(), 25);
        QCOMPARE(m_activity->countdown(), 25);
    }

    void turnsWrapAroundTheStudents()
    {
        make(3, questions(3));
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            m_activity->nextStudent();
            seen << m_activity->memberIndex();
        }
        QCOMPARE(seen, (QList<int>{1, 2, 0, 1}));

        delete m_activity;
        make(1, questions(3));
        m_activity->nextStudent();
        QCOMPARE(m_activity->memberIndex(), 0);
    }

    // Nothing to run: the screen says why, no countdown, no stopwatch, a tap sends nothing.
    void anActivityWithoutAQuizIsCalm_data()
    {
        QTest::addColumn<int>("studentCount");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("notice");
        QTest::newRow("empty list") << 3 << QByteArray("[]") << QStringLiteral("本环节暂无题目");
        QTest::newRow("no data") << 3 << QByteArray("null") << QStringLiteral("本环节暂无题目");
        QTest::newRow("no students") << 0 << QByteArray(R"([{"question_id": 1, "timi_limit": 5}])")
                                     << QStringLiteral("本班暂无学生");
    }
    void anActivityWithoutAQuizIsCalm()
    {
        QFETCH(int, studentCount);
        QFETCH(QByteArray, data);
        QFETCH(QString, notice);
        started(studentCount, Json::parse(data.toStdString()));
        QCOMPARE(m_activity->notice(), notice);
        QVERIFY(!m_activity->isCountingDown());
        QVERIFY(!m_activity->isTiming());
        m_activity->tapOption(0);
        advance(60000);
        QVERIFY(m_sent.isEmpty());
        QVERIFY(m_sounds.isEmpty());
    }

    // 30 s: 30 … 0 shown, the timeout on the tick after 0 (31 s in all); then 15 s for the same student.
    void theCountdownTimesOutOnTheTickAfterZero()
    {
        started(2, questions(2, 30));
        QList<int> shown{m_activity->countdown()};
        for (int s = 1; s <= 30; ++s) {
            advance(1000);
            shown << m_activity->countdown();
        }
        QCOMPARE(shown.first(), 30);
        QCOMPARE(shown.last(), 0);
        QCOMPARE(shown.size(), 31);
        QVERIFY(m_sent.isEmpty());
        QVERIFY(!m_activity->showResultMark());

        advance(1000); // 31 s
        QCOMPARE(m_activity->countdown(), 15);
        QCOMPARE(m_activity->rightOrWrong(), 3);
        QVERIFY(m_activity->showResultMark());
        QCOMPARE(m_activity->statusOf(0), 3);
        QCOMPARE(m_activity->memberIndex(), 0);
        compareSent({report(1, 501, 2, "")});
        QCOMPARE(m_sounds, QStringList{QuestionActivity::kWrongSound});

        // The new count starts once the sound has: the next tick is a second after that.
        settle();
        advance(1000);
        QCOMPARE(m_activity->countdown(), 14);
        // The mark stays up: nothing hides it but a later feedback.
        advance(5000);
        QVERIFY(m_activity->showResultMark());
    }

    void aWrongAnswerRestartsTheCountAtFifteen_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("limit 10") << 10;
        QTest::newRow("limit 30") << 30;
    }
    void aWrongAnswerRestartsTheCountAtFifteen()
    {
        QFETCH(int, limit);
        started(2, questions(2, limit));
        advance(3000);
        m_activity->tapOption(0); // "A", the answer is "B"
        QCOMPARE(m_activity->countdown(), 15);
        QCOMPARE(m_activity->rightOrWrong(), 2);
        QVERIFY(m_activity->showResultMark());
        settle();
        advance(1000);
        QCOMPARE(m_activity->countdown(), 14);
        // The mark goes a second after the sound started.
        QVERIFY(!m_activity->showResultMark());
        QCOMPARE(m_activity->rightOrWrong(), 0);
        advance(15000);
        QCOMPARE(m_activity->rightOrWrong(), 3); // 15 s later: the timeout
        QCOMPARE(m_activity->memberIndex(), 0);
    }

    // A first failure sticks: the status stays, no record, and the quiz moves on.
    void aFailureBeforeTheRightAnswerSticks_data()
    {
        QTest::addColumn<bool>("timeout");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("wrong then right") << false << 2 << QStringLiteral("回答错误");
        QTest::newRow("timeout then right") << true << 3 << QStringLiteral("回答超时");
    }
    void aFailureBeforeTheRightAnswerSticks()
    {
        QFETCH(bool, timeout);
        QFETCH(int, status);
        QFETCH(QString, label);
        started(3, questions(3, 5));
        if (timeout)
            advance(6000);
        else
            m_activity->tapOption(2);
        settle();
        m_activity->tapOption(1); // right
        settle();
        QCOMPARE(m_activity->statusOf(0), status);
        QCOMPARE(QuestionActivity::statusLabel(m_activity->statusOf(0), false), label);
        QVERIFY(m_activity->awswerListJson().empty());
        QCOMPARE(m_activity->memberIndex(), 1);
        QCOMPARE(m_activity->questionIndex(), 1);
        compareSent({report(1, 501, 2, timeout ? "" : "C"), report(1, 501, 1, "B")});
    }

    // A right answer at the first try: recorded with the stopwatch's time, and the next student's watch restarts.
    void aFirstTryRightAnswerIsTimed()
    {
        started(2, questions(2));
        advance(4150);
        m_activity->tapOption(1);
        QCOMPARE(m_activity->statusOf(0), 1);
        QCOMPARE(QString::fromStdString(m_activity->awswerListJson().dump()),
                 QStringLiteral(R"([{"answerTime":4100,"answerName":"学生1"}])"));
        QCOMPARE(m_activity->answerElapsed(), 0);
        settle();
        QCOMPARE(m_activity->memberIndex(), 1);
        advance(2000);
        QCOMPARE(m_activity->answerElapsed(), 2000);
        QCOMPARE(m_sounds, QStringList{QuestionActivity::kRightSound});
    }

    // A tap is never blocked by a mark: once the turn has passed, it answers the next question.
    void aTapDuringAMarkAnswersTheNextQuestion()
    {
        started(3, questions(3));
        m_activity->tapOption(1);
        settle();
        QVERIFY(m_activity->showResultMark());
        m_activity->tapOption(0); // wrong, by the second student
        QCOMPARE(m_activity->statusOf(1), 2);
        QCOMPARE(m_activity->statusOf(0), 1);
        compareSent({report(1, 501, 1, "B"), report(2, 502, 2, "A")});
    }

    // The last right answer: the ranking half a second later, not at once; the activity takes no more answers.
    void theRankingFollowsHalfASecondAfterTheLastAnswer()
    {
        started(2, questions(2));
        m_activity->tapOption(1);
        settle();
        m_activity->tapOption(1);
        settle();
        QVERIFY(!m_activity->isCountingDown());
        QVERIFY(!m_activity->showAnswerResult());
        advance(499);
        QVERIFY(!m_activity->showAnswerResult());
        m_activity->tapOption(1);
        QCOMPARE(m_activity->awswerListJson().size(), size_t(2));
        advance(1);
        QVERIFY(m_activity->showAnswerResult());
        QCOMPARE(m_sent.size(), 2);
    }

    void onTheLastSegmentTheLessonIsOver()
    {
        m_lesson->hasNext = false;
        const int toasts = ToastModel::instance()->rowCount();
        started(1, questions(1));
        m_activity->tapOption(1);
        settle();
        advance(2000);
        QVERIFY(!m_activity->showAnswerResult());
        QCOMPARE(ToastModel::instance()->rowCount(), toasts + 1);
        QCOMPARE(ToastModel::instance()->entries().last().message, QStringLiteral("当前课程已结束"));
    }

    // Leaving the segment before the ranking shows: it does not follow onto the next segment.
    void leavingCancelsTheRankingAndTheCountdown()
    {
        started(1, questions(1));
        m_activity->tapOption(1);
        settle();
        m_activity->leave();
        advance(1000);
        QVERIFY(!m_activity->showAnswerResult());
        QVERIFY(!m_activity->isCountingDown());
    }

    // A sound that cannot play, or never says it started: the quiz goes on without it.
    void feedbackGoesOnWithoutItsSound_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("fails") << int(RecordingSound::Fails) << 0;
        QTest::newRow("never starts") << int(RecordingSound::Silent) << int(QuestionActivity::kSoundWaitMs);
    }
    void feedbackGoesOnWithoutItsSound()
    {
        QFETCH(int, mode);
        QFETCH(int, waitMs);
        started(2, questions(2), RecordingSound::Mode(mode));
        m_activity->tapOption(1);
        if (waitMs > 0) {
            advance(waitMs - 1);
            QCOMPARE(m_activity->memberIndex(), 0);
            advance(1);
        }
        QCOMPARE(m_activity->memberIndex(), 1);
        QCOMPARE(m_sounds, QStringList{QuestionActivity::kRightSound});
    }

    // A question without an id is still reported, with an empty id; ids go out as received.
    void questionIdsAreSentAsReceived_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("sent");
        QTest::newRow("integer") << QByteArray("17") << QStringLiteral("17");
        QTest::newRow("text") << QByteArray(R"("A-17")") << QStringLiteral("A-17");
        QTest::newRow("real") << QByteArray("17.5") << QStringLiteral("17.5");
        QTest::newRow("absent") << QByteArray() << QString();
    }
    void questionIdsAreSentAsReceived()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, sent);
        Json q = question(1);
        if (id.isEmpty())
            q.erase("question_id");
        else
            q["question_id"] = Json::parse(id.toStdString());
        started(1, Json::array({q}));
        m_activity->tapOption(0);
        QCOMPARE(m_sent.size(), 1);
        QCOMPARE(QString::fromStdString(m_sent[0]["id"].get<std::string>()), sent);
    }

    // More letters than the alphabet: the first 26 options are shown, a tap past them does nothing.
    void atMostTwentySixOptions()
    {
        Json q = question(1);
        Json options = Json::array();
        for (int i = 0; i < 30; ++i)
            options.push_back(std::to_string(i));
        q["content"]["content"]["options"] = options;
        started(1, Json::array({q}));
        QCOMPARE(m_activity->optionLetters().size(), 26);
        QCOMPARE(m_activity->optionLetters().last(), QStringLiteral("Z"));
        QCOMPARE(m_activity->optionLines().first(), QStringLiteral("A.0"));
        m_activity->tapOption(27);
        QVERIFY(m_sent.isEmpty());
    }

    void theRankingSortsStablyByTime()
    {
        const Json records = Json::parse(R"([{"answerTime":5200,"answerName":"甲"},{"answerTime":4100,"answerName":"乙"},
                                             {"answerTime":5200,"answerName":"丙"},{"answerTime":0,"answerName":"丁"}])");
        QStringList order;
        for (const Json &r : QuestionActivity::sortedAnswers(records))
            order << QString::fromStdString(r["answerName"].get<std::string>());
        QCOMPARE(order, (QStringList{"丁", "乙", "甲", "丙"}));

        // The ranking sorts the activity's own list, and its button clears it and steps on.
        make(1, questions(1));
        m_activity->setAwswerList(records);
        m_activity->rankingStarted();
        QCOMPARE(QString::fromStdString(m_activity->awswerListJson()[0]["answerName"].get<std::string>()), QStringLiteral("丁"));
        QCOMPARE(m_sounds, QStringList{QuestionActivity::kResultSound});
        m_activity->nextCourse();
        QVERIFY(m_activity->awswerListJson().empty());
        QCOMPARE(m_lesson->steps, 1);
    }

    void answerTimesAreMinutesSecondsHundredths_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00.00");
        QTest::newRow("8.3 s") << qint64(8300) << QStringLiteral("00:08.30");
        QTest::newRow("65.43 s") << qint64(65430) << QStringLiteral("01:05.43");
        QTest::newRow("ten minutes") << qint64(600000) << QStringLiteral("10:00.00");
        QTest::newRow("hundredths truncated") << qint64(1999) << QStringLiteral("00:01.99");
    }
    void answerTimesAreMinutesSecondsHundredths()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(QuestionActivity::formatAnswerTime(ms), text);
    }

    // A screen that goes after its successor came up leaves the successor's stopwatch running.
    void anOldScreenClosingLateChangesNothing()
    {
        const int first = make(2, questions(2))->screenStarted();
        m_activity->screenStarted();
        m_activity->screenClosed(first);
        QVERIFY(m_activity->isTiming());
    }

    void theListScrollsToTheCurrentRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<double>("target");
        QTest::newRow("first") << 0 << 10 << 1000.0 << 0.0;
        QTest::newRow("middle") << 3 << 10 << 1000.0 << 510.0;
        QTest::newRow("past the scroll range") << 9 << 10 << 1000.0 << 1000.0;
        QTest::newRow("index past the end") << 12 << 4 << 1000.0 << 510.0;
        QTest::newRow("everything fits") << 3 << 4 << 0.0 << 0.0;
    }
    void theListScrollsToTheCurrentRow()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(double, maxOffset);
        QFETCH(double, target);
        QCOMPARE(QuestionActivity::scrollTarget(index, count, 170, maxOffset), target);
    }
};

QTEST_GUILESS_MAIN(TstQuestionActivity)
#include "tst_question_activity.moc"
