#include "pages/video/questions/question_activity.h"

#include "components/solution_html/tex_service.h"
#include "components/toast.h"
#include "entity/json_convert_content.h"
#include "pages/video/questions/question_json.h"
#include "pages/video/questions/answer_records.h"
#include "pages/video/questions/answer_report.h"
#include "platform/sound_player.h"

#include <QDebug>

#include <exception>
#include <set>

using namespace QuestionJson;

QuestionActivity::QuestionActivity(QuestionLesson &lesson, QObject *parent)
    : QObject(parent),
      m_lesson(lesson),
      m_clock(this, {[this](int seconds) { setCountdown(seconds); }, [this] { countdownExpired(); },
                     [this](int ms) { setAnswerElapsed(ms); }})
{
    setSoundFactory({});
    setReporter({});
    connect(this, &QuestionActivity::questionListChanged, this, &QuestionActivity::emitNoticeIfChanged);
}

QuestionActivity::~QuestionActivity()
{
    cancelQuestionTimer();
    stopStopwatch();
    if (m_rankingTimer)
        Scheduler::instance()->cancel(m_rankingTimer);
    if (m_soundGuard)
        Scheduler::instance()->cancel(m_soundGuard);
}

void QuestionActivity::setSoundFactory(SoundFactory factory)
{
    if (!factory)
        factory = [](QObject *owner) { return new SoundPlayer(QString(), owner); };
    m_soundFactory = std::move(factory);
}

void QuestionActivity::setReporter(Reporter reporter)
{
    if (!reporter)
        reporter = [](Json params) { AnswerReport::send(std::move(params)); };
    m_reporter = std::move(reporter);
}

// ---- preparing ----

Json QuestionActivity::fitQuestions(const Json &questions, size_t members)
{
    if (!questions.is_array() || questions.empty())
        return Json::array();
    Json fitted = Json::array();
    while (fitted.size() < members)
        for (size_t i = 0; i < questions.size() && fitted.size() < members; ++i)
            fitted.push_back(questions[i]);
    return fitted;
}

void QuestionActivity::enter(const Json &data)
{
    m_finished = false;
    m_turnTaken = false;
    m_tapsFrom = 0;
    setMemberIndex(0);
    setQuestionIndex(0);
    if (data.is_null()) {
        setQuestionList(Json::array());
        return;
    }
    if (data.is_array())
        for (const Json &question : data) {
            const Json &options = field(bodyOf(question), "options");
            if (options.is_array() && options.size() > size_t(kMaxOptions))
                qDebug().noquote() << "题目选项超过 26 个，只显示前 26 个: " << textOf(field(question, "question_id"));
            const int count = options.is_array() ? int(std::min(options.size(), size_t(kMaxOptions))) : 0;
            if (!AnswerReport::solutionIndex(question, count))
                qDebug().noquote() << "题目答案不是它的选项字母，任何作答都记为错误并换下一位: "
                                          + textOf(field(question, "question_id")) + " "
                                          + QString::fromStdString(JsonConvert::describe(field(field(question, "content"), "solution")));
        }
    const Json fitted = fitQuestions(data, m_lesson.quizMembers().size());
    setQuestionList(fitted);
    setQuestionIndex(0);
    setQuestionCount(int(fitted.size()));
    int limit = m_timeLimit;
    if (data.is_array() && !data.empty())
        limit = limitOf(data[0]);
    setTimeLimit(limit);
    setCountdown(limit);
}

void QuestionActivity::leave()
{
    cancelQuestionTimer();
    if (m_rankingTimer)
        Scheduler::instance()->cancel(m_rankingTimer);
    m_rankingTimer = 0;
    // A feedback still waiting for its sound belongs to the segment being left.
    dropAfterSound();
    // A segment that is no activity shows the question screen without a quiz, not the last activity's questions.
    setQuestionList(Json::array());
    m_finished = false;
    m_turnTaken = false;
}

QStringList QuestionActivity::fragmentsOf(const Json &segments)
{
    QStringList fragments;
    if (!segments.is_array())
        return fragments;
    for (const Json &segment : segments) {
        if (textOf(field(segment, "type")) != QLatin1String("activity") || !field(segment, "data").is_array())
            continue;
        for (const Json &question : field(segment, "data")) {
            const Json &body = bodyOf(question);
            const QString caption = textOf(field(body, "caption"));
            if (!caption.isEmpty())
                fragments << caption;
            const Json &options = field(body, "options");
            if (!options.is_array())
                continue;
            for (size_t i = 0; i < options.size() && i < size_t(kMaxOptions); ++i)
                fragments << letterAt(int(i)) + QLatin1Char('.') + textOf(options[i]);
        }
    }
    return fragments;
}

void QuestionActivity::prepareFormulas(const Json &segments)
{
    const QStringList fragments = fragmentsOf(segments);
    if (!fragments.isEmpty())
        TexService::instance()->prepare(fragments);
}

// ---- the screen ----

int QuestionActivity::screenStarted()
{
    ++m_screen;
    m_screenShown = true;
    m_statuses.assign(m_lesson.quizMembers().size(), 0);
    emit statusesChanged();
    setShowResultMark(false);
    setRightOrWrong(0);
    emitNoticeIfChanged();
    // Without a student or a question there is nobody to time and nothing to time out.
    if (hasTurn() && !m_finished) {
        makeSound();
        restartTimer();
        countTimer();
    }
    return m_screen;
}

void QuestionActivity::screenClosed(int screen)
{
    if (screen != m_screen)
        return;
    m_screenShown = false;
    stopStopwatch();
    releaseSound();
}

// ---- answers ----

bool QuestionActivity::takesTaps() const
{
    return hasTurn() && !m_finished && !m_turnTaken && Scheduler::instance()->monotonicMs() >= m_tapsFrom;
}

void QuestionActivity::guardTaps()
{
    m_tapsFrom = Scheduler::instance()->monotonicMs() + kTapGuardMs;
}

void QuestionActivity::tapOption(int index)
{
    if (!takesTaps() || index < 0 || index >= optionLetters().size())
        return;
    const int member = m_memberIndex;
    const QString letter = letterAt(index);
    const auto solution = AnswerReport::solutionIndex(currentQuestion(), int(optionLetters().size()));
    if (!solution) {
        answerWithoutSolution(letter);
        return;
    }
    if (index != *solution) {
        setStatus(member, 2);
        report(2, letter);
        setRightOrWrong(2);
        guardTaps();
        wrongAnswer();
        return;
    }
    // The student has answered: nothing more is taken from this turn.
    m_turnTaken = true;
    if (statusOf(member) != 2 && statusOf(member) != 3)
        setStatus(member, 1);
    report(1, letter);
    if (statusOf(member) == 1)
        setAwswerList(AnswerRecords::withRecord(m_awswerList, AnswerRecords::recordFor(currentMember(), m_clock.elapsedMs())));
    setAnswerElapsed(0);
    countTimer();
    // A right answer ends this student's countdown: the next one starts with the next turn.
    cancelQuestionTimer();
    rightAnswer();
}

void QuestionActivity::answerWithoutSolution(const QString &letter)
{
    qDebug().noquote() << "题目没有可用的答案，本次作答记为错误: " + textOf(field(currentQuestion(), "question_id"));
    m_turnTaken = true;
    setStatus(m_memberIndex, 2);
    report(2, letter);
    setAnswerElapsed(0);
    countTimer();
    cancelQuestionTimer();
    showMark(2);
    playThen(kWrongSound, [this] {
        Scheduler::instance()->singleShot(kMarkShownMs, this, [this] { resetAnimation(); });
        nextQuestion();
    });
}

void QuestionActivity::report(int status, const QString &answer)
{
    if (auto params = AnswerReport::params(currentQuestion(), currentMember(), m_lesson.quizLessonId(), status, answer))
        m_reporter(std::move(*params));
}

void QuestionActivity::answerQuestion(const QString &questionId, qint64 memberId, qint64 lessonId, int status,
                                      const QString &answer)
{
    m_reporter({{"id", questionId.toStdString()},
                {"member_id", memberId},
                {"lesson_id", lessonId},
                {"status", status},
                {"answer", answer.toStdString()}});
}

void QuestionActivity::rightAnswer()
{
    qDebug().noquote() << "正确作答 ";
    showMark(1);
    playThen(kRightSound, [this] {
        Scheduler::instance()->singleShot(kMarkShownMs, this, [this] { resetAnimation(); });
        nextQuestion();
    });
}

void QuestionActivity::wrongAnswer()
{
    qDebug().noquote() << "错误作答 或者超时";
    if (m_screenShown)
        showMark(2);
    // The old count stops here: the new one starts from 15 once the sound has.
    cancelQuestionTimer();
    setCountdown(kRetrySeconds);
    playThen(kWrongSound, [this] {
        Scheduler::instance()->singleShot(kMarkShownMs, this, [this] { resetAnimation(); });
        restartTimer();
    });
}

void QuestionActivity::timeOut()
{
    // The count that ran out stops here; the one the feedback starts takes over.
    cancelQuestionTimer();
    showMark(3);
    setCountdown(kRetrySeconds);
    // The mark stays until a later answer's feedback hides it.
    playThen(kWrongSound, [this] { restartTimer(); });
    setStatus(m_memberIndex, 3);
    report(2, QString());
}

void QuestionActivity::showMark(int kind)
{
    setShowResultMark(true);
    setRightOrWrong(kind);
    ++m_markSerial;
    emit markSerialChanged();
}

void QuestionActivity::resetAnimation()
{
    setShowResultMark(false);
    setRightOrWrong(0);
}

// ---- timing ----

void QuestionActivity::restartTimer()
{
    m_clock.startCountdown(m_countdown);
}

void QuestionActivity::countdownExpired()
{
    if (hasTurn() && !m_turnTaken && !m_finished)
        timeOut();
    else
        cancelQuestionTimer();
}

void QuestionActivity::countTimer()
{
    m_clock.startStopwatch();
}

void QuestionActivity::stopStopwatch()
{
    m_clock.stopStopwatch();
}

void QuestionActivity::cancelQuestionTimer()
{
    m_clock.stopCountdown();
}

bool QuestionActivity::isCountingDown() const
{
    return m_clock.isCountingDown();
}

bool QuestionActivity::isTiming() const
{
    return m_clock.isTiming();
}

// ---- turns ----

void QuestionActivity::nextQuestion()
{
    m_turnTaken = false;
    guardTaps();
    if (m_questionIndex < int(m_questionList.size()) - 1) {
        setQuestionIndex(m_questionIndex + 1);
        setTimeLimit(limitOf(currentQuestion()));
        setCountdown(m_timeLimit);
        nextStudent();
        if (m_screenShown)
            restartTimer();
        return;
    }
    // Over: a further tap would record the last student a second time.
    m_finished = true;
    cancelQuestionTimer();
    if (m_lesson.quizHasNextSegment()) {
        if (m_rankingTimer)
            Scheduler::instance()->cancel(m_rankingTimer);
        m_rankingTimer = Scheduler::instance()->singleShot(kRankingDelayMs, this, [this] {
            m_rankingTimer = 0;
            setShowAnswerResult(true);
        });
    } else {
        Toast::show(kLessonOver);
    }
}

void QuestionActivity::nextStudent()
{
    const int count = int(m_lesson.quizMembers().size());
    if (count <= 1)
        return;
    setMemberIndex(m_memberIndex >= count - 1 ? 0 : m_memberIndex + 1);
}
