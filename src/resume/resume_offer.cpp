#include "resume/resume_offer.h"

#include "entity/lesson_route.h"

#include <QStringList>

namespace ResumeOffer {

namespace {
QString textOf(const Json &map, const char *key)
{
    if (!map.is_object() || !map.contains(key))
        return {};
    const Json &value = map[key];
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return {};
}

bool sameLesson(const Json &entry, const Json &lesson)
{
    const Json arguments = LessonRoute::argumentsFrom(entry);
    for (const char *key : LessonRoute::kKeys)
        if (!lesson.contains(key) || arguments[key] != lesson[key])
            return false;
    return true;
}
} // namespace

Decision decide(const LessonPlace &place, qint64 teacherId, qint64 nowMs, const Json &lessonDays)
{
    if (teacherId <= 0 || place.teacherId != teacherId)
        return {Verdict::OtherTeacher, {}};
    if (nowMs - place.savedAtMs > kMaxAgeMs)
        return {Verdict::TooOld, {}};
    if (lessonDays.is_array()) {
        for (const Json &day : lessonDays) {
            if (!day.is_object() || !day.contains("lessons") || !day["lessons"].is_array())
                continue;
            for (const Json &entry : day["lessons"])
                if (entry.is_object() && sameLesson(entry, place.lesson))
                    return {Verdict::Offer, entry};
        }
    }
    return {Verdict::NotInSchedule, {}};
}

QString question(const Json &entry)
{
    QString lesson = textOf(entry, "lesson_no");
    const QString name = textOf(entry, "name");
    if (!lesson.isEmpty() && !name.isEmpty())
        lesson += QStringLiteral("：");
    lesson += name;
    QStringList parts;
    for (const QString &part : {textOf(entry, "ab"), lesson})
        if (!part.isEmpty())
            parts << part;
    return QStringLiteral("继续上次的课程？\n") + parts.join(QStringLiteral("  "));
}

} // namespace ResumeOffer
