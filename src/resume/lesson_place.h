#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Where an open lesson stood: who had it open, which lesson, which segment and how far into its video. The lesson
// screen writes it as it changes so that a crash or a power cut costs the teacher one tap at the next sign-in.
struct LessonPlace
{
    using Json = nlohmann::ordered_json;
    static constexpr int kVersion = 1;

    qint64 teacherId = 0;
    // The lesson route's arguments ("class_id", "no", "lesson_id").
    Json lesson = Json::object();
    int segmentIndex = 0;
    // The segment's own "id", to find it again should the lesson have changed.
    Json segmentId;
    qint64 positionMs = 0;
    // When it was written, in milliseconds since the epoch.
    qint64 savedAtMs = 0;

    Json toJson() const;
    // Nothing unless every field is there with its type; a file that is not whole never passes for a place.
    static std::optional<LessonPlace> fromJson(const Json &json);
    bool operator==(const LessonPlace &) const = default;
};

// The place's file in the settings folder. Every write replaces the file whole or not at all (written beside it and
// renamed over it once on the disk), so a kill or a power cut at any moment leaves the previous place or the new one.
class LessonPlaceFile
{
public:
    static constexpr const char *kFileName = "lesson_place.json";

    // Beside the settings store's own file.
    static QString defaultPath();
    explicit LessonPlaceFile(QString path = defaultPath());

    QString path() const { return m_path; }
    bool write(const LessonPlace &place) const;
    std::optional<LessonPlace> read() const;
    // No place any more; true when none is left.
    bool clear() const;
    // Removes what writes cut short left beside the file (they never take its name).
    void removeLeftovers() const;

private:
    QString m_path;
};
