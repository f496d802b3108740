#include "pages/video/questions/question_activity.h"

#include "components/solution_html/tex_service.h"
#include "components/toast.h"
#include "entity/json_convert_content.h"
#include "platform/sound_player.h"

#include <QDebug>
#include <QQmlEngine>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

const Json &nullJson()
{
    static const Json null;
    return null;
}

// A key of a map, null when it is no map or lacks the key.
const Json &field(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullJson();
    const auto it = map.find(key);
    return it == map.end() ? nullJson() : *it;
}

QString textOf(const Json &value)
{
    return value.is_null() ? QString() : QString::fromStdString(JsonConvert::textOf(value));
}

const Json &bodyOf(const Json &question)
{
    return field(field(question, "content"), "content");
}

QString letterAt(int index)
{
    return QString(QChar(u'A' + index));
}

} // namespace

QuestionActivity::QuestionActivity(QuestionLesson &lesson, QObject *parent)
    : QObject(parent), m_lesson(lesson), m_answers(new AnswerLine(this))
{
    setSoundFactory({});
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

void QuestionActivity::tapOption(int index)
{
    if (!hasTurn() || m_finished || index < 0 || index >= optionLetters().size())
        return;
    const int member = m_memberIndex;
    const QString letter = letterAt(index);
    const QString solution = textOf(field(field(currentQuestion(), "content"), "solution"));
    if (letter != solution) {
        setStatus(member, 2);
        report(2, letter);
        setRightOrWrong(2);
        wrongAnswer();
        return;
    }
    if (statusOf(member) != 2 && statusOf(member) != 3)
        setStatus(member, 1);
    report(1, letter);
    if (statusOf(member) == 1) {
        Json records = m_awswerList;
        records.push_back({{"answerTime", m_answerElapsed}, {"answerName", field(currentMember(), "name")}});
        setAwswerList(records);
    }
    setAnswerElapsed(0);
    countTimer();
    restartTimer();
    rightAnswer();
}

void QuestionActivity::report(int status, const QString &answer)
{
    const Json &question = currentQuestion();
    const Json &id = field(question, "question_id");
    if (id.is_null())
        qDebug().noquote() << "题目没有 question_id，答题以空编号上报";
    const auto memberId = JsonConvert::wholeNumber(field(currentMember(), "id"), 0, std::numeric_limits<qint64>::max(),
                                                   JsonConvert::Fraction::Refuse);
    answerQuestion(textOf(id), memberId.value_or(0), m_lesson.quizLessonId(), status, answer);
}

void QuestionActivity::answerQuestion(const QString &questionId, qint64 memberId, qint64 lessonId, int status,
                                      const QString &answer)
{
    m_answers->send({{"id", questionId.toStdString()},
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
    setCountdown(kRetrySeconds);
    playThen(kWrongSound, [this] {
        Scheduler::instance()->singleShot(kMarkShownMs, this, [this] { resetAnimation(); });
        restartTimer();
    });
}

void QuestionActivity::timeOut()
{
    // The timer that found the count at zero stops here; the one the feedback starts takes over.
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

void QuestionActivity::restartTimer()
{
    cancelQuestionTimer();
    m_questionTimer = Scheduler::instance()->periodic(kTickMs, this, [this] { tick(); });
}

void QuestionActivity::tick()
{
    if (m_countdown > 0)
        setCountdown(m_countdown - 1);
    else if (hasTurn())
        timeOut();
    else
        cancelQuestionTimer();
}

void QuestionActivity::countTimer()
{
    stopStopwatch();
    m_stopwatchTicks = 0;
    m_stopwatch = Scheduler::instance()->periodic(kStopwatchMs, this, [this] {
        ++m_stopwatchTicks;
        setAnswerElapsed(int(std::min<qint64>(m_stopwatchTicks * kStopwatchMs, std::numeric_limits<int>::max())));
    });
}

void QuestionActivity::stopStopwatch()
{
    if (m_stopwatch)
        Scheduler::instance()->cancel(m_stopwatch);
    m_stopwatch = 0;
}

void QuestionActivity::cancelQuestionTimer()
{
    if (m_questionTimer)
        Scheduler::instance()->cancel(m_questionTimer);
    m_questionTimer = 0;
}

bool QuestionActivity::isCountingDown() const
{
    return m_questionTimer && Scheduler::instance()->isActive(m_questionTimer);
}

bool QuestionActivity::isTiming() const
{
    return m_stopwatch && Scheduler::instance()->isActive(m_stopwatch);
}

// ---- turns ----

void QuestionActivity::nextQuestion()
{
    if (m_questionIndex < int(m_questionList.size()) - 1) {
        setQuestionIndex(m_questionIndex + 1);
        setTimeLimit(limitOf(currentQuestion()));
        setCountdown(m_timeLimit);
        nextStudent();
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

// ---- the ranking ----

Json QuestionActivity::sortedAnswers(const Json &answers)
{
    if (!answers.is_array())
        return Json::array();
    Json sorted = answers;
    const auto timeOf = [](const Json &record) {
        return JsonConvert::wholeNumber(field(record, "answerTime"), std::numeric_limits<qint64>::min(),
                                        std::numeric_limits<qint64>::max(), JsonConvert::Fraction::Truncate)
            .value_or(0);
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Json &a, const Json &b) { return timeOf(a) < timeOf(b); });
    return sorted;
}

void QuestionActivity::rankingStarted()
{
    qDebug().noquote() << "awswerList old order===:" << QString::fromStdString(m_awswerList.dump());
    setAwswerList(sortedAnswers(m_awswerList));
    qDebug().noquote() << "awswerList new sort===:" << QString::fromStdString(m_awswerList.dump());
    makeSound();
    if (m_sound) {
        try {
            m_sound->play(kResultSound);
        } catch (const std::exception &e) {
            qDebug().noquote() << "结果音效播放失败: " << e.what();
        }
    }
}

void QuestionActivity::rankingClosed()
{
    if (!m_screenShown)
        releaseSound();
}

void QuestionActivity::nextCourse()
{
    setAwswerList(Json::array());
    m_lesson.quizNextSegment();
}

QString QuestionActivity::formatAnswerTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
}

QString QuestionActivity::statusLabel(int status, bool current)
{
    switch (status) {
    case 0: return current ? QStringLiteral("正在答题") : QStringLiteral("准备答题");
    case 1: return QStringLiteral("回答正确");
    case 2: return QStringLiteral("回答错误");
    default: return QStringLiteral("回答超时");
    }
}

double QuestionActivity::scrollTarget(int index, int count, double rowHeight, double maxOffset)
{
    if (count <= 0)
        return 0;
    const double target = std::clamp(index, 0, count - 1) * rowHeight;
    return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

// ---- state ----

const Json &QuestionActivity::currentQuestion() const
{
    if (m_questionIndex < 0 || m_questionIndex >= int(m_questionList.size()))
        return nullJson();
    return m_questionList[size_t(m_questionIndex)];
}

const Json &QuestionActivity::currentMember() const
{
    const Json &members = m_lesson.quizMembers();
    if (!members.is_array() || m_memberIndex < 0 || m_memberIndex >= int(members.size()))
        return nullJson();
    return members[size_t(m_memberIndex)];
}

bool QuestionActivity::hasTurn() const
{
    return !currentQuestion().is_null() && !currentMember().is_null();
}

int QuestionActivity::limitOf(const Json &question) const
{
    return m_lesson.quizSecondsOf(question).value_or(m_timeLimit);
}

QVariantList QuestionActivity::statuses() const
{
    QVariantList list;
    for (int status : m_statuses)
        list << status;
    return list;
}

int QuestionActivity::statusOf(int member) const
{
    return member >= 0 && member < int(m_statuses.size()) ? m_statuses[size_t(member)] : 0;
}

void QuestionActivity::setStatus(int member, int status)
{
    if (member < 0)
        return;
    if (member >= int(m_statuses.size()))
        m_statuses.resize(size_t(member) + 1, 0);
    if (m_statuses[size_t(member)] == status)
        return;
    m_statuses[size_t(member)] = status;
    emit statusesChanged();
}

void QuestionActivity::membersChanged()
{
    m_statuses.assign(m_lesson.quizMembers().size(), 0);
    emit statusesChanged();
    emitNoticeIfChanged();
}

QString QuestionActivity::caption() const
{
    return textOf(field(bodyOf(currentQuestion()), "caption"));
}

QStringList QuestionActivity::optionLines() const
{
    QStringList lines;
    const Json &options = field(bodyOf(currentQuestion()), "options");
    if (!options.is_array())
        return lines;
    for (size_t i = 0; i < options.size() && i < size_t(kMaxOptions); ++i)
        lines << letterAt(int(i)) + QLatin1Char('.') + textOf(options[i]);
    return lines;
}

QStringList QuestionActivity::optionLetters() const
{
    QStringList letters;
    const Json &options = field(bodyOf(currentQuestion()), "options");
    if (options.is_array())
        for (size_t i = 0; i < options.size() && i < size_t(kMaxOptions); ++i)
            letters << letterAt(int(i));
    return letters;
}

double QuestionActivity::countdownRatio() const
{
    return m_timeLimit >= 1 ? double(m_countdown) / m_timeLimit : 0.0;
}

bool QuestionActivity::countdownLow() const
{
    return countdownRatio() <= 0.2;
}

QString QuestionActivity::notice() const
{
    if (m_lesson.quizMembers().empty())
        return kNoStudents;
    if (m_questionList.empty())
        return kNoQuestions;
    return {};
}

void QuestionActivity::emitNoticeIfChanged()
{
    const QString now = notice();
    if (now == m_notice)
        return;
    m_notice = now;
    emit noticeChanged();
}

template<typename T>
static bool assignField(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

void QuestionActivity::setMemberIndex(int v) { if (assignField(m_memberIndex, v)) emit memberIndexChanged(); }
void QuestionActivity::setQuestionCount(int v) { if (assignField(m_questionCount, v)) emit questionCountChanged(); }
void QuestionActivity::setTimeLimit(int v) { if (assignField(m_timeLimit, v)) emit timeLimitChanged(); }
void QuestionActivity::setCountdown(int v) { if (assignField(m_countdown, v)) emit countdownChanged(); }
void QuestionActivity::setAnswerElapsed(int v) { if (assignField(m_answerElapsed, v)) emit answerElapsedChanged(); }
void QuestionActivity::setRightOrWrong(int v) { if (assignField(m_rightOrWrong, v)) emit rightOrWrongChanged(); }
void QuestionActivity::setShowResultMark(bool v) { if (assignField(m_showResultMark, v)) emit showResultMarkChanged(); }

void QuestionActivity::setShowAnswerResult(bool v)
{
    if (assignField(m_showAnswerResult, v))
        emit showAnswerResultChanged();
}

void QuestionActivity::setQuestionIndex(int v)
{
    if (!assignField(m_questionIndex, v))
        return;
    emit questionIndexChanged();
    emit currentQuestionChanged();
}

void QuestionActivity::setQuestionList(const Json &list)
{
    const Json next = list.is_array() ? list : Json::array();
    if (next == m_questionList)
        return;
    m_questionList = next;
    emit questionListChanged();
    emit currentQuestionChanged();
}

void QuestionActivity::setAwswerList(const Json &list)
{
    const Json next = list.is_array() ? list : Json::array();
    if (next == m_awswerList)
        return;
    m_awswerList = next;
    emit awswerListChanged();
}

// ---- sounds ----

void QuestionActivity::makeSound()
{
    if (m_sound)
        return;
    try {
        m_sound = m_soundFactory(this);
    } catch (const std::exception &e) {
        qDebug().noquote() << "答题音效不可用: " << e.what();
        m_sound = nullptr;
    }
    if (m_sound && !m_sound->isValid()) {
        delete m_sound;
        m_sound = nullptr;
    }
    if (m_sound) {
        connect(m_sound, &SoundPlayer::started, this, &QuestionActivity::flushAfterSound);
        connect(m_sound, &SoundPlayer::failed, this, &QuestionActivity::flushAfterSound);
    }
}

void QuestionActivity::releaseSound()
{
    dropAfterSound();
    if (!m_sound)
        return;
    m_sound->dispose();
    m_sound->deleteLater();
    m_sound = nullptr;
}

void QuestionActivity::playThen(const QString &sound, std::function<void()> then)
{
    m_afterSound.push_back(std::move(then));
    bool playing = false;
    if (m_sound) {
        try {
            playing = m_sound->play(sound);
        } catch (const std::exception &e) {
            qDebug().noquote() << "答题音效播放失败: " << e.what();
        }
    }
    if (!playing) {
        flushAfterSound();
        return;
    }
    if (!m_afterSound.empty() && !m_soundGuard)
        m_soundGuard = Scheduler::instance()->singleShot(kSoundWaitMs, this, [this] {
            m_soundGuard = 0;
            flushAfterSound();
        });
}

// A sound that starts cuts off the one before it, whose own start may never be reported: every feedback waiting
// goes on, in the order the feedbacks came.
void QuestionActivity::flushAfterSound()
{
    if (m_soundGuard)
        Scheduler::instance()->cancel(m_soundGuard);
    m_soundGuard = 0;
    auto waiting = std::move(m_afterSound);
    m_afterSound.clear();
    for (auto &then : waiting)
        then();
}

void QuestionActivity::dropAfterSound()
{
    if (m_soundGuard)
        Scheduler::instance()->cancel(m_soundGuard);
    m_soundGuard = 0;
    m_afterSound.clear();
}

void registerQuestionTypes()
{
    qmlRegisterUncreatableType<QuestionActivity>("Quorin", 1, 0, "QuestionActivity",
                                                 QStringLiteral("owned by VideoPageController"));
}
