/*
 * Remembers the last position of each pressed pointer and turns moves into deltas. While exactly
 * two pointers are down, each delta is emitted and then offered to the attached swipe, whose
 * acceptance marks the two-finger gesture active. Both gesture flags stay set until the last
 * pointer is gone, so lifting one of two fingers does not end the multi-touch state.
 */
#include "pages/video/gestures/pointer_tracker.h"

#include "pages/video/gestures/two_finger_swipe.h"

#include <QDebug>

PointerTracker::PointerTracker(QObject *parent)
    : QObject(parent)
{}

TwoFingerSwipe *PointerTracker::swipe() const
{
    return m_swipe;
}

void PointerTracker::setSwipe(TwoFingerSwipe *swipe)
{
    if (m_swipe == swipe)
        return;
    m_swipe = swipe;
    emit swipeChanged();
}

void PointerTracker::setLogPointers(bool on)
{
    if (on == m_logPointers)
        return;
    m_logPointers = on;
    emit logPointersChanged();
}

void PointerTracker::pointerDown(int id, qreal x, qreal y)
{
    // A repeated press of a known id only refreshes its position.
    const bool added = !m_pointers.contains(id);
    m_pointers.insert(id, QPointF(x, y));
    if (m_logPointers)
        qDebug().noquote() << QStringLiteral("Pointer down: %1, total pointers: %2").arg(id).arg(count());
    if (added)
        emit countChanged();
}

bool PointerTracker::pointerMove(int id, qreal x, qreal y)
{
    // Moves of pointers that were never pressed, or were forgotten by clear(), are refused.
    auto it = m_pointers.find(id);
    if (it == m_pointers.end())
        return false;
    const QPointF delta = QPointF(x, y) - *it;
    *it = QPointF(x, y);
    if (count() > 1)
        setMultiTouch(true);
    // Each finger reports its own delta: two fingers moving 10 pixels right give two calls of 10.
    // A third finger suspends this.
    if (count() == 2) {
        emit twoFingerMove(delta.x(), delta.y());
        if (m_swipe && m_swipe->move(delta.x(), delta.y()))
            setTwoFingerActive(true);
    }
    return true;
}

void PointerTracker::pointerUp(int id)
{
    remove(id);
}

void PointerTracker::pointerCancel(int id)
{
    remove(id);
    if (m_pointers.isEmpty())
        emit allCancelled();
}

void PointerTracker::clear()
{
    const bool had = !m_pointers.isEmpty();
    m_pointers.clear();
    // Here the flags fall before countChanged, and allCancelled is not emitted.
    setTwoFingerActive(false);
    setMultiTouch(false);
    if (had)
        emit countChanged();
}

void PointerTracker::remove(int id)
{
    if (!m_pointers.remove(id))
        return;
    if (m_logPointers)
        qDebug().noquote() << QStringLiteral("Pointer up: %1, remaining pointers: %2").arg(id).arg(count());
    // Handlers of this signal still see the contact's flags, even when the last pointer has just
    // left.
    emit countChanged();
    if (m_pointers.isEmpty()) {
        setTwoFingerActive(false);
        setMultiTouch(false);
    }
}

void PointerTracker::setMultiTouch(bool on)
{
    if (on == m_multiTouch)
        return;
    m_multiTouch = on;
    emit multiTouchChanged();
}

void PointerTracker::setTwoFingerActive(bool on)
{
    if (on == m_twoFingerActive)
        return;
    m_twoFingerActive = on;
    emit twoFingerActiveChanged();
}
