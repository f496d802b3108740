#include "pages/video/gestures/seek_drag.h"

#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/gestures/level_format.h"

#include <algorithm>
#include <cmath>

SeekDrag::SeekDrag(QObject *parent)
    : QObject(parent)
{}

void SeekDrag::setTarget(QObject *target)
{
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

qint64 SeekDrag::durationSeconds() const
{
    return std::max<qint64>(0, m_durationMs / 1000);
}

QString SeekDrag::targetText() const
{
    const qint64 seconds = std::clamp<qint64>(m_baseMs / 1000 + m_offset, 0, durationSeconds());
    return LevelFormat::formatDuration(seconds);
}

QString SeekDrag::durationText() const
{
    return LevelFormat::formatDuration(durationSeconds());
}

double SeekDrag::progress() const
{
    const qint64 d = durationSeconds();
    if (d <= 0)
        return 0;
    return std::clamp(double(m_baseMs / 1000 + m_offset) / double(d), 0.0, 1.0);
}

void SeekDrag::start()
{
    if (m_offset != 0) {
        m_offset = 0;
        emit overlayChanged();
    }
}

void SeekDrag::update(qreal x)
{
    LessonGestureTarget *lesson = lessonGestureTarget(m_target);
    if (!lesson || !std::isfinite(x))
        return;
    m_baseMs = std::max<qint64>(0, lesson->gesturePositionMs());
    m_durationMs = std::max<qint64>(0, lesson->gestureDurationMs());
    setSeeking(true);
    if (!m_originX) {
        m_originX = x;
        emit overlayChanged();
        return;
    }
    const qint64 d = durationSeconds();
    const qint64 p = m_baseMs / 1000;
    const qint64 a = std::llround((*m_originX - x) * double(d) / kPixelsPerLength);
    if (p - a > d || p - a < 0) {
        emit overlayChanged(); // the base may have moved
        return;
    }
    m_offset = int(-a);
    emit overlayChanged();
}

std::optional<qint64> SeekDrag::finish()
{
    setSeeking(false);
    std::optional<qint64> sought;
    LessonGestureTarget *lesson = lessonGestureTarget(m_target);
    if (m_offset != 0 && lesson) {
        const qint64 duration = std::max<qint64>(0, lesson->gestureDurationMs());
        const qint64 to = std::clamp<qint64>(lesson->gesturePositionMs() + qint64(m_offset) * 1000, 0, duration);
        lesson->gestureSeekMs(to);
        sought = to;
    }
    m_originX.reset();
    return sought;
}

void SeekDrag::abandon()
{
    setSeeking(false);
    m_originX.reset();
    if (m_offset != 0) {
        m_offset = 0;
        emit overlayChanged();
    }
}

void SeekDrag::setSeeking(bool seeking)
{
    if (seeking == m_seeking)
        return;
    m_seeking = seeking;
    emit seekingChanged();
}
