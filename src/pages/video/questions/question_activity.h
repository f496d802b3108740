#pragma once

#include "pages/video/questions/turn_clock.h"
#include "utils/scheduler.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

class SoundPlayer;

// What the question activity needs of the lesson it runs in; the lesson controller answers.
class QuestionLesson
{
public:
    virtual ~QuestionLesson() = default;
    // The students of the class, in quiz order ("id", "name").
    virtual const nlohmann::ordered_json &quizMembers() const = 0;
    // The route's "lesson_id" as it was given, sent with every answer once it reads as an id.
    virtual nlohmann::ordered_json quizLessonId() const = 0;
    // A segment follows the activity, so the ranking has somewhere to go on to.
    virtual bool quizHasNextSegment() const = 0;
    // The ranking's button: on to the next segment.
    virtual void quizNextSegment() = 0;
    // A question's "timi_limit" as seconds the counter can show; absent when it is none.
    virtual std::optional<int> quizSecondsOf(const nlohmann::ordered_json &question) const = 0;
};

// The in-class question activity of the lesson's current segment: the questions fitted to the students, whose turn
// it is, the countdown and the stopwatch on the scheduler, the right / wrong / timeout flows with their feedback
// sounds, the reports to the service, the first-try answer records and the ranking that ends the activity. The
// question screen and the ranking lay it out and forward the taps; every rule is here. The clocks of a turn are in
// TurnClock, the records in AnswerRecords and the reports in AnswerReport; this file keeps the turns and the flows
// (question_activity_state.cpp the observable state, question_activity_ranking.cpp the ranking and the sounds).
class QuestionActivity : public QObject
{
    Q_OBJECT
    // The lists themselves reach QML through the lesson controller's `questionList` and `awswerList`.
    Q_PROPERTY(int memberIndex READ memberIndex NOTIFY memberIndexChanged)
    Q_PROPERTY(int questionIndex READ questionIndex NOTIFY questionIndexChanged)
    Q_PROPERTY(int questionCount READ questionCount NOTIFY questionCountChanged)
    Q_PROPERTY(int timeLimit READ timeLimit NOTIFY timeLimitChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(int answerElapsed READ answerElapsed NOTIFY answerElapsedChanged)
    Q_PROPERTY(bool showAnswerResult READ showAnswerResult NOTIFY showAnswerResultChanged)
    // The screen's own state.
    // One answer status per student (0 not yet, 1 right at the first try, 2 wrong, 3 timed out).
    Q_PROPERTY(QVariantList statuses READ statuses NOTIFY statusesChanged)
    Q_PROPERTY(int rightOrWrong READ rightOrWrong NOTIFY rightOrWrongChanged)
    Q_PROPERTY(bool showResultMark READ showResultMark NOTIFY showResultMarkChanged)
    // Rises with every feedback: the mark's spin starts again from the beginning.
    Q_PROPERTY(int markSerial READ markSerial NOTIFY markSerialChanged)
    // The current question: its caption, one line per option ("A." + text) and the letters of its buttons.
    Q_PROPERTY(QString caption READ caption NOTIFY currentQuestionChanged)
    Q_PROPERTY(QStringList optionLines READ optionLines NOTIFY currentQuestionChanged)
    Q_PROPERTY(QStringList optionLetters READ optionLetters NOTIFY currentQuestionChanged)
    // Countdown ring: its share left (0 when there is no limit) and whether it is in its last fifth.
    Q_PROPERTY(double countdownRatio READ countdownRatio NOTIFY countdownChanged)
    Q_PROPERTY(bool countdownLow READ countdownLow NOTIFY countdownChanged)
    // Shown instead of the quiz when there is none to run: no students, or no questions; empty otherwise.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    using Json = nlohmann::ordered_json;
    using SoundFactory = std::function<SoundPlayer *(QObject *owner)>;
    // Where the parameters of each attempt's report go; the outbox unless a test looks at them.
    using Reporter = std::function<void(Json params)>;

    static constexpr qint64 kTickMs = TurnClock::kSecondMs;
    static constexpr qint64 kStopwatchMs = TurnClock::kStopwatchMs;
    // One tap is one answer: after a turn has passed to the next student (and after a wrong answer) taps are not
    // taken for this long, so the second half of a double tap answers nobody's question.
    static constexpr qint64 kTapGuardMs = 300;
    // A wrong answer or a timeout gives the same student this long again, whatever the question's own limit.
    static constexpr int kRetrySeconds = 15;
    static constexpr qint64 kMarkShownMs = 1000;
    static constexpr qint64 kRankingDelayMs = 500;
    // A feedback goes on without its sound when the sound has not started by then.
    static constexpr qint64 kSoundWaitMs = 1000;
    static constexpr int kMaxOptions = 26;
    // Limit, countdown and count of a lesson before any activity was entered.
    static constexpr int kInitialValue = 10;
    static inline const QString kRightSound = QStringLiteral("audio/right.mp3");
    static inline const QString kWrongSound = QStringLiteral("audio/wrong.mp3");
    static inline const QString kResultSound = QStringLiteral("audio/result.mp3");
    static inline const QString kLessonOver = QStringLiteral("当前课程已结束");
    static inline const QString kNoQuestions = QStringLiteral("本环节暂无题目");
    static inline const QString kNoStudents = QStringLiteral("本班暂无学生");

    explicit QuestionActivity(QuestionLesson &lesson, QObject *parent = nullptr);
    ~QuestionActivity() override;

    // An empty factory puts back the default, a SoundPlayer on the system's sound output.
    void setSoundFactory(SoundFactory factory);
    // An empty reporter puts back the outbox.
    void setReporter(Reporter reporter);

    // Entering an activity segment: the first student's turn on the first question of `data` (the segment's
    // "data"; null when it has none), the questions repeated or cut to one per student.
    void enter(const Json &data);
    // The segment is left: the countdown and a pending ranking stop, the questions go (the records stay).
    void leave();
    // Asks the TeX typesetter for every formula of the lesson's activities, so none is typeset on screen.
    static void prepareFormulas(const Json &segments);
    // Every caption and option line of the lesson's activities.
    static QStringList fragmentsOf(const Json &segments);
    // The questions fitted to `members` students: repeated in order or cut.
    static Json fitQuestions(const Json &questions, size_t members);

    // The question screen came up: every status back to "not yet", the countdown and the stopwatch start. Returns
    // the screen's number for `screenClosed`, so a screen going after its successor changes nothing.
    Q_INVOKABLE int screenStarted();
    Q_INVOKABLE void screenClosed(int screen);
    // A letter button: option `index` chosen for the current student and question.
    Q_INVOKABLE void tapOption(int index);
    // Advances to the next question and student, or ends the activity (the ranking, or the toast on the last
    // segment).
    Q_INVOKABLE void nextQuestion();
    // The next student's turn, wrapping; nothing with one student or none.
    Q_INVOKABLE void nextStudent();
    // Reports one attempt with "questionAnswer" through the outbox (kept until the service has answered it, sent in
    // order); the reply is only logged.
    void answerQuestion(const QString &questionId, qint64 memberId, qint64 lessonId, int status, const QString &answer);

    // The ranking came up: the records sorted by time (stable), logged before and after, and its sound.
    Q_INVOKABLE void rankingStarted();
    Q_INVOKABLE void rankingClosed();
    // The ranking's button: the records go and the lesson steps on.
    Q_INVOKABLE void nextCourse();
    // The records by answer time, smallest first, equal times in recording order.
    static Json sortedAnswers(const Json &answers);
    // mm:ss.hh of a time in milliseconds.
    Q_INVOKABLE static QString formatAnswerTime(qint64 ms);
    // The label of a status in the list, or on the current student.
    Q_INVOKABLE static QString statusLabel(int status, bool current);
    // Where the student list scrolls to show row `index` of `count` (rows `rowHeight` high) within `maxOffset`.
    Q_INVOKABLE static double scrollTarget(int index, int count, double rowHeight, double maxOffset);

    const Json &questionListJson() const { return m_questionList; }
    const Json &awswerListJson() const { return m_awswerList; }
    int memberIndex() const { return m_memberIndex; }
    int questionIndex() const { return m_questionIndex; }
    int questionCount() const { return m_questionCount; }
    int timeLimit() const { return m_timeLimit; }
    int countdown() const { return m_countdown; }
    int answerElapsed() const { return m_answerElapsed; }
    bool showAnswerResult() const { return m_showAnswerResult; }
    QVariantList statuses() const;
    int statusOf(int member) const;
    int rightOrWrong() const { return m_rightOrWrong; }
    bool showResultMark() const { return m_showResultMark; }
    int markSerial() const { return m_markSerial; }
    QString caption() const;
    QStringList optionLines() const;
    QStringList optionLetters() const;
    double countdownRatio() const;
    bool countdownLow() const;
    QString notice() const;
    bool isCountingDown() const;
    bool isTiming() const;
    bool isFinished() const { return m_finished; }
    // A tap on a letter would be taken now.
    bool takesTaps() const;

    void setMemberIndex(int v);
    void setQuestionIndex(int v);
    void setQuestionCount(int v);
    void setTimeLimit(int v);
    void setCountdown(int v);
    void setAnswerElapsed(int v);
    void setShowAnswerResult(bool v);
    void setQuestionList(const Json &list);
    void setAwswerList(const Json &list);
    // The lesson's students changed (a new record): one status per student.
    void membersChanged();
    void cancelQuestionTimer();

signals:
    void questionListChanged();
    void memberIndexChanged();
    void questionIndexChanged();
    void questionCountChanged();
    void timeLimitChanged();
    void countdownChanged();
    void answerElapsedChanged();
    void awswerListChanged();
    void showAnswerResultChanged();
    void statusesChanged();
    void rightOrWrongChanged();
    void showResultMarkChanged();
    void markSerialChanged();
    void currentQuestionChanged();
    void noticeChanged();

private:
    const Json &currentQuestion() const;
    const Json &currentMember() const;
    bool hasTurn() const;
    int limitOf(const Json &question) const;
    void setStatus(int member, int status);
    void setRightOrWrong(int v);
    void setShowResultMark(bool v);
    void showMark(int kind);
    void report(int status, const QString &answer);
    void guardTaps();
    void restartTimer();
    void countTimer();
    void stopStopwatch();
    void countdownExpired();
    void timeOut();
    void rightAnswer();
    void wrongAnswer();
    // A question whose solution names none of its letters: the answer ends the turn as a wrong one.
    void answerWithoutSolution(const QString &letter);
    void resetAnimation();
    // Plays `sound` and runs `then` once it has started, at once when it cannot play, and after kSoundWaitMs at
    // the latest: the quiz never waits for a sound that does not come.
    void playThen(const QString &sound, std::function<void()> then);
    void flushAfterSound();
    void dropAfterSound();
    void makeSound();
    void releaseSound();
    void emitNoticeIfChanged();

    QuestionLesson &m_lesson;
    TurnClock m_clock;
    Reporter m_reporter;
    SoundFactory m_soundFactory;
    SoundPlayer *m_sound = nullptr;
    std::vector<std::function<void()>> m_afterSound;
    Scheduler::TimerId m_soundGuard = 0;

    Json m_questionList = Json::array();
    Json m_awswerList = Json::array();
    std::vector<int> m_statuses;
    Scheduler::TimerId m_rankingTimer = 0;
    // The current student has answered (right, or a question without a usable solution): taps wait for the next turn.
    bool m_turnTaken = false;
    // Taps before this moment (the scheduler's monotonic clock) are not taken.
    qint64 m_tapsFrom = 0;
    int m_screen = 0;
    bool m_screenShown = false;
    bool m_finished = false;
    int m_memberIndex = 0;
    int m_questionIndex = 0;
    int m_questionCount = kInitialValue;
    int m_timeLimit = kInitialValue;
    int m_countdown = kInitialValue;
    int m_answerElapsed = 0;
    bool m_showAnswerResult = false;
    int m_rightOrWrong = 0;
    bool m_showResultMark = false;
    int m_markSerial = 0;
    QString m_notice;
};

void registerQuestionTypes();
