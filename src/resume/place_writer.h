#pragma once

#include "resume/lesson_place.h"

#include <QMutex>
#include <QThreadPool>

#include <optional>

// Writes a lesson's place off the UI thread: a write reaches the disk before it counts (tens of milliseconds on a
// busy disk), and playback must not stutter for it. Only the newest request matters, so requests that arrive while
// one is being written are folded into the next: a place, or no place at all.
class PlaceWriter
{
public:
    explicit PlaceWriter(LessonPlaceFile file = LessonPlaceFile());
    // Waits until the last request has been carried out.
    ~PlaceWriter();
    PlaceWriter(const PlaceWriter &) = delete;
    PlaceWriter &operator=(const PlaceWriter &) = delete;

    const LessonPlaceFile &file() const { return m_file; }
    void setFile(LessonPlaceFile file);

    void save(const LessonPlace &place);
    void clear();
    // Blocks until every request so far is on the disk.
    void waitForDone();

private:
    struct Request
    {
        std::optional<LessonPlace> place; // none: remove the file
    };
    void post(Request request);
    void drain();

    LessonPlaceFile m_file;
    QThreadPool m_pool;
    QMutex m_mutex;
    std::optional<Request> m_pending;
    bool m_running = false;
};
