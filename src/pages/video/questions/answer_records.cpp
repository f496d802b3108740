#include "pages/video/questions/answer_records.h"

#include "entity/json_convert_content.h"
#include "pages/video/questions/question_json.h"

#include <algorithm>
#include <limits>

namespace AnswerRecords {

using namespace QuestionJson;

namespace {

// Who a record belongs to: the student's id, or the name where there is none.
Json identityOf(const Json &record)
{
    const Json &id = field(record, "memberId");
    return id.is_null() ? Json{{"name", field(record, "answerName")}} : Json{{"id", id}};
}

} // namespace

Json recordFor(const Json &member, int answerTimeMs)
{
    return {{"answerTime", answerTimeMs}, {"answerName", field(member, "name")}, {"memberId", field(member, "id")}};
}

Json withRecord(const Json &records, const Json &record)
{
    Json out = Json::array();
    const Json who = identityOf(record);
    if (records.is_array())
        for (const Json &r : records)
            if (identityOf(r) != who)
                out.push_back(r);
    out.push_back(record);
    return out;
}

Json sorted(const Json &records)
{
    if (!records.is_array())
        return Json::array();
    Json out = records;
    const auto timeOf = [](const Json &record) {
        return JsonConvert::wholeNumber(field(record, "answerTime"), std::numeric_limits<qint64>::min(),
                                        std::numeric_limits<qint64>::max(), JsonConvert::Fraction::Truncate)
            .value_or(0);
    };
    std::stable_sort(out.begin(), out.end(), [&](const Json &a, const Json &b) { return timeOf(a) < timeOf(b); });
    return out;
}

QString formatTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'));
}

} // namespace AnswerRecords
