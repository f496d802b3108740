/*
 * Paints a volume or brightness symbol chosen by name, in one colour. The setters store a changed
 * value and request a repaint, and paint() passes the stored state to the static draw(), which
 * works in 24-unit coordinates. A name with neither known prefix leaves the item empty.
 */
#include "pages/video/painters/level_icon_painter.h"

#include "pages/video/gestures/level_format.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

LevelIconPainter::LevelIconPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

void LevelIconPainter::setIcon(const QString &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    emit iconChanged();
    update();
}

void LevelIconPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void LevelIconPainter::paint(QPainter *painter)
{
    draw(*painter, size(), m_icon, m_color);
}

void LevelIconPainter::draw(QPainter &p, const QSizeF &size, const QString &icon, const QColor &color)
{
    // The shorter side sets the scale and the grid is centred: a 48 × 36 item gets unit 1.5 and is
    // shifted 6 to the right. An empty item stops at the check below.
    const qreal unit = std::min(size.width(), size.height()) / 24.0;
    if (unit <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate((size.width() - 24 * unit) / 2, (size.height() - 24 * unit) / 2);
    p.scale(unit, unit);
    QPen line(color, 2);
    line.setCapStyle(Qt::RoundCap);

    if (icon.startsWith(QLatin1String("volume"))) {
        QPainterPath speaker;
        speaker.moveTo(3, 9);
        speaker.lineTo(7, 9);
        speaker.lineTo(12, 4);
        speaker.lineTo(12, 20);
        speaker.lineTo(7, 15);
        speaker.lineTo(3, 15);
        speaker.closeSubpath();
        p.fillPath(speaker, color);
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        if (icon == LevelFormat::kVolumeOff) {
            p.drawLine(QPointF(15, 9), QPointF(21, 15));
            p.drawLine(QPointF(21, 9), QPointF(15, 15));
        } else {
            // Angles are in sixteenths of a degree with 0 at three o'clock, so this runs from -60
            // to +60 degrees and bulges away from the speaker. Any volume name but "off" gets this
            // inner wave; only "up" adds the outer one.
            p.drawArc(QRectF(10, 8, 6, 8), -60 * 16, 120 * 16);
            if (icon == LevelFormat::kVolumeUp)
                p.drawArc(QRectF(8, 4, 12, 16), -60 * 16, 120 * 16);
        }
    } else if (icon.startsWith(QLatin1String("brightness"))) {
        const bool high = icon == LevelFormat::kBrightnessHigh;
        const bool low = icon == LevelFormat::kBrightnessLow;
        const QPointF c(12, 12);
        const qreal rayIn = 7.5;
        // Rays start at 7.5, so their length grows with the level: 1.5 for low, 2.5 for medium and
        // 3.5 for high.
        const qreal rayOut = low ? 9 : (high ? 11 : 10);
        p.setPen(line);
        for (int i = 0; i < 8; ++i) {
            const qreal a = qDegreesToRadians(45.0 * i);
            p.drawLine(c + QPointF(qCos(a), qSin(a)) * rayIn, c + QPointF(qCos(a), qSin(a)) * rayOut);
        }
        QPen ring(color, 1.5);
        p.setPen(ring);
        p.setBrush(high ? QBrush(color) : QBrush(Qt::NoBrush));
        p.drawEllipse(c, 4.5, 4.5);
        // Any other brightness name counts as medium: the arc goes from the top clockwise through
        // the right to the bottom, and closing it fills the right half of the ring.
        if (!high && !low) {
            QPainterPath half;
            half.moveTo(12, 7.5);
            half.arcTo(QRectF(7.5, 7.5, 9, 9), 90, -180);
            half.closeSubpath();
            p.fillPath(half, color);
        }
    }
    p.restore();
}
