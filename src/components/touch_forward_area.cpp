#include "components/touch_forward_area.h"

#include <QMouseEvent>
#include <QQmlEngine>
#include <QSet>
#include <QTouchEvent>

#include <algorithm>

TouchForwardArea::TouchForwardArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFiltersChildMouseEvents(true);
    // Touch events then reach the filter as touch events, not as mouse events made up from them.
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

TouchForwardArea::~TouchForwardArea() = default;

bool TouchForwardArea::childMouseEventFilter(QQuickItem *, QEvent *event)
{
    observe(event);
    // Only watching: the item inside still gets the event.
    return false;
}

void TouchForwardArea::touchEvent(QTouchEvent *event)
{
    observe(event);
    event->accept();
}

void TouchForwardArea::mousePressEvent(QMouseEvent *event)
{
    observe(event);
    event->accept();
}

void TouchForwardArea::mouseMoveEvent(QMouseEvent *event)
{
    observe(event);
    event->accept();
}

void TouchForwardArea::mouseReleaseEvent(QMouseEvent *event)
{
    observe(event);
    event->accept();
}

void TouchForwardArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    // A hidden or removed area will never hear the fingers lifted.
    if ((change == ItemVisibleHasChanged && !value.boolValue) || (change == ItemSceneChange && !value.window))
        cancelAll();
    QQuickItem::itemChange(change, value);
}

void TouchForwardArea::observe(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(event);
        if (event->type() == QEvent::TouchBegin) {
            // A new contact: fingers still listed from an earlier one were lifted where this area could not hear.
            QSet<int> now;
            for (const QEventPoint &point : touch->points())
                now.insert(point.id() < 0 ? 0 : point.id());
            const QList<int> listed = m_down.keys();
            for (int id : listed) {
                if (id != kMouseId && !now.contains(id)) {
                    m_down.remove(id);
                    emit pointerCancel(id);
                    emit pointerCountChanged();
                }
            }
        }
        for (const QEventPoint &point : touch->points()) {
            const int id = point.id() < 0 ? 0 : point.id();
            switch (point.state()) {
            case QEventPoint::Pressed:
                press(id, point.scenePosition(), touch->timestamp());
                break;
            case QEventPoint::Updated:
                move(id, point.scenePosition());
                break;
            case QEventPoint::Released:
                release(id, point.scenePosition());
                break;
            default:
                break;
            }
        }
        break;
    }
    case QEvent::TouchCancel:
        cancelAll();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Mouse events made up from a finger were already reported as that finger.
        if (mouse->source() != Qt::MouseEventNotSynthesized || mouse->pointingDevice()->type() != QInputDevice::DeviceType::Mouse)
            break;
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            press(kMouseId, mouse->scenePosition(), mouse->timestamp());
        else if (event->type() == QEvent::MouseMove)
            move(kMouseId, mouse->scenePosition());
        else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            release(kMouseId, mouse->scenePosition());
        break;
    }
    default:
        break;
    }
}

// The same event may pass here twice (through the filter on its way to an item inside that then ignores it, and
// then to this area itself); the state per id keeps each change reported once.
void TouchForwardArea::press(int id, QPointF scenePos, quint64 timestamp)
{
    if (m_down.contains(id)) {
        if (m_pressedAt.value(id) == timestamp)
            return;
        // Still down from an earlier contact whose release never came here (the item that held the finger went
        // away with it): that contact has ended.
        m_down.remove(id);
        emit pointerCancel(id);
    }
    m_down.insert(id, scenePos);
    m_pressedAt.insert(id, timestamp);
    const QPointF p = mapFromScene(scenePos);
    emit pointerDown(id, p.x(), p.y());
    emit pointerCountChanged();
}

void TouchForwardArea::move(int id, QPointF scenePos)
{
    auto it = m_down.find(id);
    if (it == m_down.end() || *it == scenePos)
        return;
    *it = scenePos;
    const QPointF p = mapFromScene(scenePos);
    emit pointerMove(id, p.x(), p.y());
}

void TouchForwardArea::release(int id, QPointF scenePos)
{
    if (!m_down.remove(id))
        return;
    const QPointF p = mapFromScene(scenePos);
    emit pointerUp(id, p.x(), p.y());
    emit pointerCountChanged();
}

void TouchForwardArea::cancelAll()
{
    if (m_down.isEmpty())
        return;
    const QList<int> ids = m_down.keys();
    m_down.clear();
    for (int id : ids)
        emit pointerCancel(id);
    emit pointerCountChanged();
}

namespace {

enum class Hit { None, Taken, Owned };

// What is under `scenePos` inside `item`: nothing that takes pointers, the topmost item that takes them (Taken), or
// that item or one it lies in owning its taps (Owned).
Hit hitBelow(const QQuickItem *item, QPointF scenePos)
{
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const QQuickItem *child = *it;
        if (!child->isVisible() || !child->isEnabled() || qFuzzyIsNull(child->opacity()))
            continue;
        const bool inside = child->contains(child->mapFromScene(scenePos));
        // An item that does not clip may hold children outside its own bounds.
        if (!inside && child->clip())
            continue;
        const bool owns = inside && child->property("ownsTaps").toBool();
        switch (hitBelow(child, scenePos)) {
        case Hit::Owned: return Hit::Owned;
        case Hit::Taken: return owns ? Hit::Owned : Hit::Taken;
        case Hit::None: break;
        }
        if (owns)
            return Hit::Owned;
        if (inside && (child->acceptedMouseButtons() != Qt::NoButton || child->acceptTouchEvents()))
            return Hit::Taken;
    }
    return Hit::None;
}

} // namespace

bool TouchForwardArea::ownsTapAt(qreal x, qreal y) const
{
    return hitBelow(this, mapToScene(QPointF(x, y))) == Hit::Owned;
}

void registerTouchForwardArea()
{
    qmlRegisterType<TouchForwardArea>("Quorin", 1, 0, "TouchForwardArea");
}
