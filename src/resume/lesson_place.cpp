#include "resume/lesson_place.h"

#include "utils/storage_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

namespace {
bool isWhole(const nlohmann::ordered_json &json, const char *key)
{
    return json.contains(key) && json[key].is_number_integer();
}

bool isLessonKey(const nlohmann::ordered_json &value)
{
    return value.is_number_integer() || value.is_string();
}
} // namespace

LessonPlace::Json LessonPlace::toJson() const
{
    return Json{{"version", kVersion},
                {"teacher_id", teacherId},
                {"lesson", lesson},
                {"segment_index", segmentIndex},
                {"segment_id", segmentId},
                {"position_ms", positionMs},
                {"saved_at_ms", savedAtMs}};
}

std::optional<LessonPlace> LessonPlace::fromJson(const Json &json)
{
    if (!json.is_object() || !isWhole(json, "version") || json["version"].get<qint64>() != kVersion)
        return std::nullopt;
    for (const char *key : {"teacher_id", "segment_index", "position_ms", "saved_at_ms"})
        if (!isWhole(json, key))
            return std::nullopt;
    if (!json.contains("lesson") || !json["lesson"].is_object() || !json.contains("segment_id"))
        return std::nullopt;
    const Json &lesson = json["lesson"];
    for (const char *key : {"class_id", "no", "lesson_id"})
        if (!lesson.contains(key) || !isLessonKey(lesson[key]))
            return std::nullopt;
    LessonPlace place;
    place.teacherId = json["teacher_id"].get<qint64>();
    const qint64 index = json["segment_index"].get<qint64>();
    place.positionMs = json["position_ms"].get<qint64>();
    place.savedAtMs = json["saved_at_ms"].get<qint64>();
    if (place.teacherId <= 0 || index < 0 || index > std::numeric_limits<int>::max() || place.positionMs < 0)
        return std::nullopt;
    place.segmentIndex = int(index);
    place.lesson = lesson;
    place.segmentId = json["segment_id"];
    return place;
}

QString LessonPlaceFile::defaultPath()
{
    return QFileInfo(StorageService::filePath()).absoluteDir().filePath(QString::fromLatin1(kFileName));
}

LessonPlaceFile::LessonPlaceFile(QString path) : m_path(std::move(path)) {}

bool LessonPlaceFile::write(const LessonPlace &place) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = place.toJson().dump();
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        file.cancelWriting();
        return false;
    }
    // The text reaches the disk before it takes the file's name.
    return file.commit();
}

std::optional<LessonPlace> LessonPlaceFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A place is a few hundred bytes; anything much larger is not one.
    const QByteArray text = file.read(64 * 1024);
    const auto json = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return LessonPlace::fromJson(json);
}

bool LessonPlaceFile::clear() const
{
    return !QFile::exists(m_path) || QFile::remove(m_path);
}

void LessonPlaceFile::removeLeftovers() const
{
    const QFileInfo info(m_path);
    QDir dir = info.absoluteDir();
    // QSaveFile writes "<name>.XXXXXX" beside the file.
    const QStringList names = dir.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        dir.remove(name);
}
