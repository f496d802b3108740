#include "resume/lesson_place_recorder.h"

#include "entity/lesson_route.h"
#include "pages/video/lesson_content.h"
#include "pages/video/video_controller.h"
#include "resume/place_writer.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

namespace {
bool isVideo(const nlohmann::ordered_json &segment)
{
    return LessonContent::segmentType(segment) == QLatin1String("video");
}
} // namespace

LessonPlaceRecorder::LessonPlaceRecorder(VideoPageController *lesson, PlaceWriter &writer, QObject *parent)
    : QObject(parent), m_lesson(lesson), m_writer(writer)
{
    connect(lesson, &VideoPageController::seekIndexChanged, this, [this] { record(true); });
    connect(lesson, &VideoPageController::positionChanged, this, &LessonPlaceRecorder::onPosition);
    connect(lesson, &VideoPageController::isPlayingChanged, this, [this] {
        if (m_lesson && !m_lesson->isPlaying())
            record();
    });
}

void LessonPlaceRecorder::start()
{
    m_started = true;
    record();
}

std::optional<LessonPlace> LessonPlaceRecorder::placeOf(const VideoPageController &lesson)
{
    const qint64 teacher = StorageService::getInt(QStringLiteral("loginId")).value_or(0);
    const auto &segments = lesson.segmentsJson();
    const int index = lesson.seekIndex();
    if (teacher <= 0 || lesson.isClosed() || lesson.loadState() != LessonContent::Loaded || index < 0
        || index >= int(segments.size()))
        return std::nullopt;
    LessonPlace place;
    place.teacherId = teacher;
    place.lesson = LessonRoute::argumentsFrom(lesson.routeArguments());
    place.segmentIndex = index;
    const auto &segment = segments[size_t(index)];
    place.segmentId = segment.contains("id") ? segment["id"] : nlohmann::ordered_json();
    place.positionMs = isVideo(segment) ? qMax<qint64>(0, lesson.position()) : 0;
    place.savedAtMs = Scheduler::instance()->now().toMSecsSinceEpoch();
    return place;
}

void LessonPlaceRecorder::record(bool fromStart)
{
    if (!m_started || !m_lesson)
        return;
    auto place = placeOf(*m_lesson);
    if (!place)
        return;
    if (fromStart)
        place->positionMs = 0;
    m_recordedPositionMs = place->positionMs;
    m_writer.save(*place);
}

void LessonPlaceRecorder::onPosition()
{
    if (!m_started || !m_lesson)
        return;
    if (qAbs(m_lesson->position() - m_recordedPositionMs) >= kPositionStepMs)
        record();
}

bool returnToPlace(VideoPageController &lesson, const LessonPlace &place)
{
    if (LessonRoute::argumentsFrom(lesson.routeArguments()) != place.lesson)
        return false;
    const auto &segments = lesson.segmentsJson();
    int index = -1;
    auto idAt = [&](int i) { return segments[size_t(i)].contains("id") ? segments[size_t(i)]["id"] : nlohmann::ordered_json(); };
    if (place.segmentIndex < int(segments.size()) && idAt(place.segmentIndex) == place.segmentId)
        index = place.segmentIndex;
    for (int i = 0; index < 0 && i < int(segments.size()); ++i)
        if (!place.segmentId.is_null() && idAt(i) == place.segmentId)
            index = i;
    if (index < 0)
        return true;
    if (index != lesson.seekIndex())
        lesson.changeCatalogSubItemJson(segments[size_t(index)]);
    if (isVideo(segments[size_t(index)])) {
        // Paused where it was: the class may not be ready yet, and a double tap plays on.
        lesson.gesturePause();
        if (place.positionMs > 0)
            lesson.gestureSeekMs(place.positionMs);
    }
    return true;
}
