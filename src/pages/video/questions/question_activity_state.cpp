#include "pages/video/questions/question_activity.h"

#include "entity/json_convert_content.h"
#include "pages/video/questions/question_json.h"

#include <QQmlEngine>

#include <algorithm>

using namespace QuestionJson;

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

void registerQuestionTypes()
{
    qmlRegisterUncreatableType<QuestionActivity>("Quorin", 1, 0, "QuestionActivity",
                                                 QStringLiteral("owned by VideoPageController"));
}
