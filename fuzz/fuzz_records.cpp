// Feeds arbitrary JSON to every typed reading of a service answer: the lenient converter for each target type,
// the update record and the question records (each read, written and read back), the profile as QML sees it,
// the lesson record with its catalog and students, and the schedule with every role of every row.
#include "fuzz_support.h"

#include "entity/app_version_entity.h"
#include "entity/json_convert_content.h"
#include "entity/question_list_entity.h"
#include "pages/home/schedule_model.h"
#include "pages/video/lesson_content.h"
#include "utils/json_variant.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    const auto parsed = fuzz::json(fuzz::bytes(data, size));
    if (!parsed)
        return 0;
    const JsonConvert::Json &value = *parsed;

    (void)jsonConvert.convert<int>(value);
    (void)jsonConvert.convert<long long>(value);
    (void)jsonConvert.convert<double>(value);
    (void)jsonConvert.convert<bool>(value);
    (void)jsonConvert.convert<QString>(value);
    (void)jsonConvert.convert<QDateTime>(value);
    (void)jsonConvert.convert<JsonConvert::Map>(value);
    (void)JsonConvert::wholeNumber(value, -1000, 1000, JsonConvert::Fraction::Refuse);
    // An update record written out and read again is the same record.
    if (const auto version = jsonConvert.convert<AppVersionEntity>(value)) {
        const JsonConvert::Json written = version->toJson();
        const auto again = jsonConvert.convert<AppVersionEntity>(written);
        if (!again || again->toJson() != written)
            std::abort();
    }
    if (value.is_object() && value.contains("info"))
        (void)jsonConvert.convert<AppVersionInfo>(value["info"]);

    // The teacher's profile reaches QML as a variant map: it must come back as the same JSON (maps unordered).
    if (nlohmann::json(variantToJson(jsonToVariant(value))) != nlohmann::json(value))
        std::abort();
    (void)ScheduleRules::maskPhone(ScheduleRules::text(value, "mobile"));
    // An activity's "data" is a list of questions; a question read back from its own JSON must read the same.
    for (const JsonConvert::Json &item : value.is_array() ? value : JsonConvert::Json::array({value})) {
        if (const auto question = jsonConvert.convert<QuestionListEntity>(item)) {
            const JsonConvert::Json written = question->toJson();
            const auto again = jsonConvert.convert<QuestionListEntity>(written);
            if (!again || again->toJson() != written)
                std::abort();
        }
    }

    LessonContent lesson;
    lesson.setRouteArguments(value.is_object() && value.contains("route") ? value["route"] : JsonConvert::Json());
    if (lesson.applyRecord(value, [](const JsonConvert::Json &) {})) {
        (void)lesson.catalogList();
        (void)lesson.segments();
        (void)lesson.members();
        for (int i = -1; i <= lesson.segmentCount(); ++i)
            (void)lesson.segmentAt(i);
        (void)lesson.indexOfId(value.is_object() && value.contains("id") ? value["id"] : JsonConvert::Json(1));
    }

    const JsonConvert::Json days = value.is_object() && value.contains("lesson_days") ? value["lesson_days"] : value;
    ScheduleModel schedule;
    schedule.setDays(days);
    const QHash<int, QByteArray> roles = schedule.roleNames();
    for (int row = 0; row < schedule.rowCount(); ++row)
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            (void)schedule.data(schedule.index(row), role.key());
    (void)ScheduleRules::firstOpenClass(days, QDateTime(QDate(2026, 12, 16), QTime(9, 0), QTimeZone::systemTimeZone()));
    return 0;
}
