// An item that reports every pointer (finger or mouse) pressed on it or on anything inside it, with its id and its
// position in the item's coordinates, without taking the events away from the items inside: a scrolling slide or
// a button keeps working while the gesture rules above it see the same fingers.
//
//     TouchForwardArea {
//         anchors.fill: parent
//         onPointerDown: (id, x, y) => gestures.pointerDown(id, x, y)
//         ...
//     }
//
// Nested areas each see the fingers on them. A finger and the mouse events Qt makes up from it are reported once.
//
// An item inside that handles its taps itself (a button, a letter to answer with) says so with a property
// `ownsTaps: true`; ownsTapAt() tells whether a point lies on such an item, so that the gesture rules above leave
// its taps to it.
#pragma once

#include <QHash>
#include <QPointF>
#include <QQuickItem>

class QPointerEvent;

class TouchForwardArea : public QQuickItem
{
    Q_OBJECT
    // Pointers now down, as reported.
    Q_PROPERTY(int pointerCount READ pointerCount NOTIFY pointerCountChanged)
public:
    // The id the mouse is reported with; touch points keep the ids the system gives them (never negative).
    static constexpr int kMouseId = -1;

    explicit TouchForwardArea(QQuickItem *parent = nullptr);
    ~TouchForwardArea() override;

    int pointerCount() const { return int(m_down.size()); }
    // Whether the topmost item under (x, y) (in this area's coordinates), or one of the items it lies in, has the
    // property `ownsTaps` set.
    Q_INVOKABLE bool ownsTapAt(qreal x, qreal y) const;

signals:
    void pointerDown(int id, qreal x, qreal y);
    void pointerMove(int id, qreal x, qreal y);
    void pointerUp(int id, qreal x, qreal y);
    void pointerCancel(int id);
    void pointerCountChanged();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void observe(QEvent *event);
    void press(int id, QPointF scenePos, quint64 timestamp);
    void move(int id, QPointF scenePos);
    void release(int id, QPointF scenePos);
    void cancelAll();

    // Last reported scene position of every pointer now down.
    QHash<int, QPointF> m_down;
    // When each of them was pressed: the same press seen a second time is not a new one.
    QHash<int, quint64> m_pressedAt;
};

void registerTouchForwardArea();
