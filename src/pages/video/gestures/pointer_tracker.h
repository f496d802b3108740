#pragma once

#include "pages/video/gestures/two_finger_swipe.h"

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>

// The pointers now down on one view, by pointer id. More than one pointer during a contact
// marks it multi-touch until every pointer is lifted; a move while exactly two are down is
// a two-finger move, handed to the swipe rule (when one is attached) with this event's delta.
class PointerTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool multiTouch READ multiTouch NOTIFY multiTouchChanged)
    Q_PROPERTY(bool twoFingerActive READ twoFingerActive NOTIFY twoFingerActiveChanged)
    Q_PROPERTY(TwoFingerSwipe *swipe READ swipe WRITE setSwipe NOTIFY swipeChanged)
    // Writes a console line for every pointer down and up.
    Q_PROPERTY(bool logPointers READ logPointers WRITE setLogPointers NOTIFY logPointersChanged)
public:
    explicit PointerTracker(QObject *parent = nullptr);

    int count() const { return int(m_pointers.size()); }
    bool multiTouch() const { return m_multiTouch; }
    bool twoFingerActive() const { return m_twoFingerActive; }
    TwoFingerSwipe *swipe() const;
    void setSwipe(TwoFingerSwipe *swipe);
    bool logPointers() const { return m_logPointers; }
    void setLogPointers(bool on);

    bool contains(int id) const { return m_pointers.contains(id); }
    QPointF position(int id) const { return m_pointers.value(id); }

    Q_INVOKABLE void pointerDown(int id, qreal x, qreal y);
    // Returns false for a pointer that is not down here.
    Q_INVOKABLE bool pointerMove(int id, qreal x, qreal y);
    Q_INVOKABLE void pointerUp(int id);
    Q_INVOKABLE void pointerCancel(int id);
    // Forgets every pointer (the view is going away).
    Q_INVOKABLE void clear();

signals:
    void countChanged();
    void multiTouchChanged();
    void twoFingerActiveChanged();
    void swipeChanged();
    void logPointersChanged();
    // A move while exactly two pointers are down, with that event's delta.
    void twoFingerMove(qreal dx, qreal dy);
    // The last pointer went away by cancellation: any drag it carried is over.
    void allCancelled();

private:
    void remove(int id);
    void setMultiTouch(bool on);
    void setTwoFingerActive(bool on);

    QMap<int, QPointF> m_pointers;
    bool m_multiTouch = false;
    bool m_twoFingerActive = false;
    bool m_logPointers = false;
    QPointer<TwoFingerSwipe> m_swipe;
};
