#include "pages/video/painters/custom_cursor_overlay.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>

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
    place();
    emit isBrushChanged();
    update();
}

void CustomCursorOverlay::setPosition(const QPointF &position)
{
    if (position == m_position)
        return;
    m_position = position;
    qDebug().noquote() << "CustomCursorOverlay: " + positionText(position);
    place();
    emit positionChanged();
}

void CustomCursorOverlay::setEraserSize(qreal size)
{
    if (qFuzzyCompare(size + 1, m_eraserSize + 1))
        return;
    m_eraserSize = size;
    place();
    emit eraserSizeChanged();
    update();
}

void CustomCursorOverlay::place()
{
    if (m_isBrush) {
        setSize(QSizeF(kSize, kSize));
        QQuickItem::setPosition(m_position);
        return;
    }
    const qreal d = std::max(kSize, m_eraserSize);
    setSize(QSizeF(d, d));
    QQuickItem::setPosition(m_position - QPointF(d / 2, d / 2));
}

void CustomCursorOverlay::paint(QPainter *painter)
{
    draw(*painter, m_isBrush, width());
}

void CustomCursorOverlay::draw(QPainter &p, bool isBrush, qreal size)
{
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (isBrush) {
        p.drawImage(QRectF(0, 0, kSize, kSize), picture(true));
    } else {
        // The circle that is cleared, seen on light and dark pictures alike: white over a dark edge.
        const QRectF ring(1.5, 1.5, size - 3, size - 3);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 140), 3));
        p.drawEllipse(ring);
        p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
        p.drawEllipse(ring);
        const qreal at = (size - kSize) / 2;
        p.drawImage(QRectF(at, at, kSize, kSize), picture(false));
    }
    p.restore();
}

QString CustomCursorOverlay::positionText(const QPointF &position)
{
    return QStringLiteral("Offset(%1, %2)").arg(position.x(), 0, 'f', 1).arg(position.y(), 0, 'f', 1);
}
