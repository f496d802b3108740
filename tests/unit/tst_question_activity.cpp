// The question activity on the manual scheduler: questions fitted to the students, turns, the countdown and its
// timeout, the right / wrong / timeout flows with their statuses, records and reports, the feedback sounds (also
// ones that fail or never start), the end of the activity (ranking or toast) and the ranking's order and times.
#include "components/toast.h"
#include "pages/video/questions/question_activity.h"
#include "platform/sound_player.h"
#include "utils/scheduler.h"

#include <QRegularExpression>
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
    Json lessonId = 106;
    const Json &quizMembers() const override { return members; }
    Json quizLessonId() const override { return lessonId; }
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
    // Past the guard that keeps a double tap from answering twice.
    void pastTheGuard() { advance(QuestionActivity::kTapGuardMs); }
    // Queued sound starts arrive.
    void settle() { QCoreApplication::processEvents(); }

    QuestionActivity *make(int students_, const Json &data, RecordingSound::Mode mode = RecordingSound::Starts)
    {
        m_lesson->members = students(students_);
        m_activity = new QuestionActivity(*m_lesson);
        m_activity->setSoundFactory([this, mode](QObject *owner) { return new RecordingSound(mode, &m_sounds, owner); });
        m_activity->setReporter([this](Json params) { m_sent << params; });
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
        pastTheGuard();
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
                 QStringLiteral(R"([{"answerTime":4100,"answerName":"学生1","memberId":501}])"));
        QCOMPARE(m_activity->answerElapsed(), 0);
        settle();
        QCOMPARE(m_activity->memberIndex(), 1);
        advance(2000);
        QCOMPARE(m_activity->answerElapsed(), 2000);
        QCOMPARE(m_sounds, QStringList{QuestionActivity::kRightSound});
    }

    // A double tap (the second half 120 ms after the first) is one answer, whether the feedback sound has started
    // by then or not and whichever letter the second half lands on: one report, one record with the real time, and
    // the next student still gets a turn of their own, which a tap after the guard answers.
    void aDoubleTapIsOneAnswer_data()
    {
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("status");
        const int starts = RecordingSound::Starts, silent = RecordingSound::Silent;
        QTest::newRow("right twice, sound started") << starts << 1 << 1 << 1;
        QTest::newRow("right twice, sound late") << silent << 1 << 1 << 1;
        QTest::newRow("right then wrong, sound late") << silent << 1 << 0 << 1;
        QTest::newRow("right then another letter, sound started") << starts << 1 << 2 << 1;
        QTest::newRow("wrong twice") << starts << 0 << 0 << 2;
        QTest::newRow("wrong then right") << starts << 0 << 1 << 2;
    }
    void aDoubleTapIsOneAnswer()
    {
        QFETCH(int, sound);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, status);
        started(3, questions(3), RecordingSound::Mode(sound));
        advance(2000);
        m_activity->tapOption(first);
        settle();
        advance(120);
        m_activity->tapOption(second);
        settle();
        QCOMPARE(m_activity->statusOf(0), status);
        QCOMPARE(m_sent.size(), 1);
        QCOMPARE(m_sent[0]["status"].get<int>(), status);
        advance(QuestionActivity::kSoundWaitMs); // a late sound's feedback goes on at the latest now
        if (status == 1) {
            QCOMPARE(m_activity->awswerListJson().size(), size_t(1));
            QCOMPARE(m_activity->awswerListJson()[0]["answerTime"].get<int>(), 2000);
            QCOMPARE(m_activity->memberIndex(), 1);
            QCOMPARE(m_activity->statusOf(1), 0);
        } else {
            QCOMPARE(m_activity->memberIndex(), 0);
        }
        // The next tap, after the guard, is taken: the turn's student answers.
        pastTheGuard();
        const int turn = m_activity->memberIndex();
        m_activity->tapOption(1);
        QCOMPARE(m_sent.size(), 2);
        QCOMPARE(m_sent[1]["member_id"].get<int>(), 501 + turn);
    }

    // The count at 0 and a right answer whose sound is late: the tick that would time out finds the turn over.
    void aRightAnswerAtTheLastSecondDoesNotTimeOut()
    {
        started(2, questions(2, 2), RecordingSound::Silent);
        advance(2500);
        QCOMPARE(m_activity->countdown(), 0);
        m_activity->tapOption(1);
        advance(900); // past the moment the count would have run out
        QCOMPARE(m_activity->rightOrWrong(), 1);
        QCOMPARE(m_activity->statusOf(0), 1);
        QCOMPARE(m_sent.size(), 1);
        advance(100); // the sound's wait is over: the next student, with the next question's count
        QCOMPARE(m_activity->memberIndex(), 1);
        QCOMPARE(m_activity->countdown(), 2);
        QVERIFY(m_activity->isCountingDown());
        QCOMPARE(m_activity->statusOf(0), 1);
        QCOMPARE(m_sent.size(), 1);
    }

    // The thread stalls for two seconds in the middle of a turn (timer ticks are lost meanwhile): the student is
    // timed with the time that passed, and the countdown shows the seconds that are really left.
    void stallsDoNotShortenTimes()
    {
        started(2, questions(2, 30));
        advance(500);
        m_time->scheduler.stall(2000);
        QCOMPARE(m_activity->countdown(), 28);
        advance(554);
        QCOMPARE(m_activity->answerElapsed(), 3000);
        m_activity->tapOption(1);
        QCOMPARE(m_activity->awswerListJson()[0]["answerTime"].get<int>(), 3000);

        // A stall past the end of the count: the timeout comes with the first tick after it.
        settle();
        QCOMPARE(m_activity->memberIndex(), 1);
        m_time->scheduler.stall(31500);
        QCOMPARE(m_activity->rightOrWrong(), 3);
        QCOMPARE(m_activity->statusOf(1), 3);
    }

    // A student ranked once: an activity left before its end and entered again records the student's new right
    // answer in place of the old one.
    void aStudentHasOneRecordInARanking()
    {
        started(2, questions(2));
        advance(5000);
        m_activity->tapOption(1); // 学生1, 5 s
        settle();
        m_activity->leave();
        m_activity->enter(questions(2));
        m_activity->screenStarted();
        advance(2000);
        m_activity->tapOption(1); // 学生1 again, 2 s
        settle();
        pastTheGuard();
        m_activity->tapOption(1); // 学生2, 0.3 s
        QCOMPARE(QString::fromStdString(m_activity->awswerListJson().dump()),
                 QStringLiteral(R"([{"answerTime":2000,"answerName":"学生1","memberId":501},)"
                                R"({"answerTime":300,"answerName":"学生2","memberId":502}])"));
    }

    // Ids as the route and the class list give them: a numeric text is its number; an id that is no number above 0
    // is not reported (with a console line) instead of going out as 0.
    void idsAreReadOrTheAnswerIsNotReported_data()
    {
        QTest::addColumn<QByteArray>("lessonId");
        QTest::addColumn<QByteArray>("memberId");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("numbers") << QByteArray("106") << QByteArray("501") << QByteArray(R"([106,501])");
        QTest::newRow("lesson id as text") << QByteArray(R"("106")") << QByteArray("501") << QByteArray(R"([106,501])");
        QTest::newRow("member id as text") << QByteArray("106") << QByteArray(R"(" 501")") << QByteArray(R"([106,501])");
        QTest::newRow("lesson id not a number") << QByteArray(R"("abc")") << QByteArray("501") << QByteArray();
        QTest::newRow("no lesson id") << QByteArray("null") << QByteArray("501") << QByteArray();
        QTest::newRow("lesson id 0") << QByteArray("0") << QByteArray("501") << QByteArray();
        QTest::newRow("no member id") << QByteArray("106") << QByteArray("null") << QByteArray();
        QTest::newRow("member id a fraction") << QByteArray("106") << QByteArray("501.5") << QByteArray();
    }
    void idsAreReadOrTheAnswerIsNotReported()
    {
        QFETCH(QByteArray, lessonId);
        QFETCH(QByteArray, memberId);
        QFETCH(QByteArray, sent);
        m_lesson->lessonId = Json::parse(lessonId.toStdString());
        started(2, questions(2));
        Json members = m_lesson->members;
        members[0]["id"] = Json::parse(memberId.toStdString());
        m_lesson->members = members;
        if (sent.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^答题数据异常: .*本次作答不上报$"));
        m_activity->tapOption(1);
        if (sent.isEmpty()) {
            QVERIFY(m_sent.isEmpty());
        } else {
            QCOMPARE(m_sent.size(), 1);
            QCOMPARE(QString::fromStdString(Json{m_sent[0]["lesson_id"], m_sent[0]["member_id"]}.dump()),
                     QString::fromUtf8(sent));
        }
        // The activity goes on either way.
        settle();
        QCOMPARE(m_activity->memberIndex(), 1);
    }

    // The solution as lessons write it: blanks and either case are read as the letter; one that names none of the
    // letters lets any answer end the turn, as a wrong one.
    void solutionsAreReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("solution");
        QTest::addColumn<int>("status");
        QTest::newRow("letter") << QByteArray(R"("B")") << 1;
        QTest::newRow("lower case") << QByteArray(R"("b")") << 1;
        QTest::newRow("blanks") << QByteArray(R"(" B\t")") << 1;
        QTest::newRow("empty") << QByteArray(R"("")") << 2;
        QTest::newRow("missing") << QByteArray("null") << 2;
        QTest::newRow("no such option") << QByteArray(R"("E")") << 2;
        QTest::newRow("two letters") << QByteArray(R"("AB")") << 2;
    }
    void solutionsAreReadLeniently()
    {
        QFETCH(QByteArray, solution);
        QFETCH(int, status);
        Json data = questions(2);
        for (Json &q : data) {
            const Json value = Json::parse(solution.toStdString());
            if (value.is_null())
                q["content"].erase("solution");
            else
                q["content"]["solution"] = value;
        }
        if (status == 2)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^题目答案不是它的选项字母"));
        started(2, data);
        m_activity->tapOption(1); // "B"
        settle();
        QCOMPARE(m_activity->statusOf(0), status);
        QCOMPARE(m_sent.size(), 1);
        QCOMPARE(m_sent[0]["status"].get<int>(), status);
        // The turn has passed to the next student either way, and nobody is ranked for it.
        QCOMPARE(m_activity->memberIndex(), 1);
        QCOMPARE(m_activity->awswerListJson().size(), size_t(status == 1 ? 1 : 0));
    }

    // A tap is never blocked by a mark: once the turn has passed, it answers the next question.
    void aTapDuringAMarkAnswersTheNextQuestion()
    {
        started(3, questions(3));
        m_activity->tapOption(1);
        settle();
        pastTheGuard();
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
        pastTheGuard();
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
