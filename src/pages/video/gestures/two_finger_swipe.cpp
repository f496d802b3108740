#include "pages/video/gestures/two_finger_swipe.h"

#include "pages/video/gestures/lesson_gesture_target.h"

#include <QtMath>

TwoFingerSwipe::TwoFingerSwipe(QObject *parent)
    : QObject(parent)
{}

TwoFingerSwipe::~TwoFingerSwipe()
{
    if (m_lockTimer)
        Scheduler::instance()->cancel(m_lockTimer);
}

void TwoFingerSwipe::setTarget(QObject *target)
{
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

bool TwoFingerSwipe::move(qreal dx, qreal dy)
{
    if (m_locked)
        return false;
    if (qAbs(dx) <= qAbs(dy))
        return true;
    emit horizontalMove();

    Scheduler::instance()->cancel(m_lockTimer);
    m_lockTimer = 0;
    LessonGestureTarget *lesson = lessonGestureTarget(m_target);
    if (dx > kThreshold || dx < -kThreshold) {
        const int direction = dx > 0 ? -1 : 1;
        if (lesson && lesson->gestureStep(direction))
            emit stepped(direction);
        setLocked(true);
    }
    m_lockTimer = Scheduler::instance()->singleShot(kLockMs, this, [this]() {
        m_lockTimer = 0;
        setLocked(false);
    });
    return true;
}

void TwoFingerSwipe::reset()
{
    if (m_lockTimer)
        Scheduler::instance()->cancel(m_lockTimer);
    m_lockTimer = 0;
    setLocked(false);
}

void TwoFingerSwipe::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    emit lockedChanged();
}
