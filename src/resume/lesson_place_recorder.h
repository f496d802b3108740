#pragma once

#include "resume/lesson_place.h"

#include <QObject>
#include <QPointer>

class PlaceWriter;
class VideoPageController;

// Follows an open lesson and has its place written as it changes: at every segment change, when the video pauses,
// and every kPositionStepMs of playback, so that a crash costs at most that much of the video.
class LessonPlaceRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kPositionStepMs = 5000;

    LessonPlaceRecorder(VideoPageController *lesson, PlaceWriter &writer, QObject *parent = nullptr);

    // The lesson has loaded (and gone back to its place, if it was to): from now on its place is written.
    void start();

    // Where the lesson stands now, for the teacher signed in (none without one, or before the lesson has loaded).
    static std::optional<LessonPlace> placeOf(const VideoPageController &lesson);

private:
    // `fromStart`: a segment has just been entered; its video starts from its start, whatever position the player
    // still reports for the entry left.
    void record(bool fromStart = false);
    void onPosition();

    QPointer<VideoPageController> m_lesson;
    PlaceWriter &m_writer;
    bool m_started = false;
    qint64 m_recordedPositionMs = 0;
};

// Takes a lesson that has just loaded back to `place`: its segment (by index, or by the segment's id should the
// lesson have changed; the first segment when neither is there) and, for a video, its position, paused there for
// the teacher to play on. False when the place belongs to another lesson.
bool returnToPlace(VideoPageController &lesson, const LessonPlace &place);
