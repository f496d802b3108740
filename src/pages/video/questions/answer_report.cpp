#include "pages/video/questions/answer_report.h"

#include "entity/json_convert_content.h"
#include "pages/video/questions/question_json.h"
#include "utils/agent.h"
#include "utils/outbox.h"

#include <QDebug>

#include <limits>

namespace AnswerReport {

using namespace QuestionJson;

namespace {

QString described(const Json &value)
{
    return QString::fromStdString(JsonConvert::describe(value));
}

} // namespace

std::optional<qint64> usableId(const Json &value)
{
    if (value.is_boolean())
        return std::nullopt;
    const auto id =
        JsonConvert::wholeNumber(value, 1, std::numeric_limits<qint64>::max(), JsonConvert::Fraction::Refuse);
    return id ? std::optional<qint64>(qint64(*id)) : std::nullopt;
}

std::optional<Json> params(const Json &question, const Json &member, const Json &lessonId, int status,
                           const QString &answer)
{
    const Json &questionId = field(question, "question_id");
    if (questionId.is_null())
        qDebug().noquote() << "题目没有 question_id，答题以空编号上报";
    const auto memberId = usableId(field(member, "id"));
    const auto lesson = usableId(lessonId);
    if (!memberId || !lesson) {
        qDebug().noquote() << "答题数据异常: " + QString(!lesson ? QStringLiteral("课程编号不可用 ") + described(lessonId)
                                                                  : QStringLiteral("学生编号不可用 ")
                                                                        + described(field(member, "id")))
                                  + "，本次作答不上报";
        return std::nullopt;
    }
    return Json{{"id", textOf(questionId).toStdString()},
                {"member_id", *memberId},
                {"lesson_id", *lesson},
                {"status", status},
                {"answer", answer.toStdString()}};
}

void send(Json params)
{
    Outbox::instance().post(Outbox::Kind::Answer, QStringLiteral("questionAnswer"), std::move(params),
                            [](Outbox::Outcome outcome, const Json &result) {
                                try {
                                    if (outcome == Outbox::Outcome::Kept)
                                        qDebug().noquote() << "答题数据异常: " + QString::fromStdString(result.dump())
                                                                  + "（已保存，稍后重发）";
                                    else
                                        qDebug().noquote() << logLineFor(result);
                                } catch (const std::exception &e) {
                                    qDebug().noquote() << "答题数据异常: " << e.what();
                                }
                            });
}

QString logLineFor(const Json &result)
{
    const QString text = QString::fromStdString(result.dump());
    if (Agent::isRefusal(result))
        return QStringLiteral("答题===") + text;
    if (result.is_object() && result.contains("errno"))
        return QStringLiteral("答题数据异常: ") + text;
    return QStringLiteral("答题结果正常===") + text;
}

std::optional<int> solutionIndex(const Json &question, int optionCount)
{
    const QString solution = textOf(field(field(question, "content"), "solution")).trimmed().toUpper();
    if (solution.size() != 1)
        return std::nullopt;
    const int index = solution.at(0).unicode() - u'A';
    if (index < 0 || index >= optionCount)
        return std::nullopt;
    return index;
}

} // namespace AnswerReport
