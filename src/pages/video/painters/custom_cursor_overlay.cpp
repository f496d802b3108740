#include "pages/video/painters/custom_cursor_overlay.h"

#include <QDebug>
#include <QPainter>

namespace {

const QImage &picture(bool isBrush)
{
    static const QImage brush(CustomCursorOverlay::kBrushImage);
    static const QImage eraser(CustomCursorOverlay::kEraserImage);
    return isBrush ? brush : eraser;
}

} // namespace

CustomCursorOverlay::CustomCursorOverlay(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setSize(QSizeF(kSize, kSize));
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    setAcceptHoverEvents(false);
    setEnabled(false);
}

void CustomCursorOverlay::setIsBrush(bool isBrush)
{
    if (isBrush == m_isBrush)
        return;
    m_isBrush = isBrush;
    emit isBrushChanged();
    update();
}

void CustomCursorOverlay::setPosition(const QPointF &position)
{
    if (position == m_position)
        return;
    m_position = position;
    qDebug().noquote() << "CustomCursorOverlay: " + positionText(position);
    QQuickItem::setPosition(position);
    emit positionChanged();
}

void CustomCursorOverlay::paint(QPainter *painter)
{
    draw(*painter, m_isBrush);
}

void CustomCursorOverlay::draw(QPainter &p, bool isBrush)
{
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, kSize, kSize), picture(isBrush));
    p.restore();
}

QString CustomCursorOverlay::positionText(const QPointF &position)
{
    return QStringLiteral("Offset(%1, %2)").arg(position.x(), 0, 'f', 1).arg(position.y(), 0, 'f', 1);
}
