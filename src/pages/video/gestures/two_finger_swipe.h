#pragma once

#include "utils/scheduler.h"

#include <QObject>
#include <QPointer>

// Two fingers moving sideways ask the lesson for the previous (moving right) or next (moving
// left) segment; the lesson applies the step rule and tells the teacher. A swipe locks itself
// for one second, during which two-finger moves are ignored, so however long the fingers keep
// moving a swipe steps at most one segment a second; lifting them does not clear the lock.
class TwoFingerSwipe : public QObject
{
    Q_OBJECT
    // Any QObject implementing LessonGestureTarget (normally the lesson controller).
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
public:
    static constexpr qreal kThreshold = 10;
    static constexpr qint64 kLockMs = 1000;

    explicit TwoFingerSwipe(QObject *parent = nullptr);
    ~TwoFingerSwipe() override;

    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    bool locked() const { return m_locked; }

    // One two-finger move event with its delta in logical pixels. Returns false when the
    // lock swallowed it, true when the move counts as two-finger handling.
    Q_INVOKABLE bool move(qreal dx, qreal dy);
    // Drops the lock and its timer (the view is going away).
    Q_INVOKABLE void reset();

signals:
    void targetChanged();
    void lockedChanged();
    // A sideways two-finger move that the lock let through (it may or may not go far enough to step).
    void horizontalMove();
    // +1 after stepping to the next segment, -1 after stepping back.
    void stepped(int direction);

private:
    void setLocked(bool locked);

    QPointer<QObject> m_target;
    bool m_locked = false;
    Scheduler::TimerId m_lockTimer = 0;
};
