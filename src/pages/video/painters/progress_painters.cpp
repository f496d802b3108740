/*
 * Paints a progress ring, a gradient progress bar and a column of short horizontal lines. Both
 * progress items keep the value exactly as given and limit it only while drawing, so their getters
 * can return a number outside 0 to 1. Each paint() hands the item's state to a static draw(),
 * which restores the painter when done.
 */
#include "pages/video/painters/progress_painters.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

// Progress outside [0, 1] (or not a number) is drawn as its nearest end.
double clampProgress(double progress)
{
    // The finite test comes first because std::clamp would return NaN unchanged.
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

} // namespace

ProgressPainter::ProgressPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The stroke is centred on the circle, so half its width lies outside on each side; adding one
    // full stroke keeps the ring from being cut off.
    setImplicitSize(kDiameter + kStroke, kDiameter + kStroke);
}

void ProgressPainter::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
    update();
}

void ProgressPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void ProgressPainter::paint(QPainter *painter)
{
    draw(*painter, size(), m_progress, m_color);
}

void ProgressPainter::draw(QPainter &p, const QSizeF &size, double progress, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(size.width() / 2 - kDiameter / 2, size.height() / 2 - kDiameter / 2, kDiameter, kDiameter);
    QPen pen(white(0.4), kStroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);
    // The faint track is a full turn, drawn first so that the coloured arc lies over it.
    p.drawArc(rect, 90 * 16, -360 * 16);
    const double value = clampProgress(progress);
    // At 0 only the track shows. At 0.25 the span is -1440 sixteenths, a quarter turn from the top
    // to three o'clock.
    if (value > 0) {
        pen.setColor(color);
        p.setPen(pen);
        // QPainter counts sixteenths of a degree counter-clockwise: clockwise from the top.
        p.drawArc(rect, 90 * 16, -int(std::lround(360.0 * 16.0 * value)));
    }
    p.restore();
}

GradientProgressPainter::GradientProgressPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientProgressPainter::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
    update();
}

void GradientProgressPainter::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void GradientProgressPainter::paint(QPainter *painter)
{
    draw(*painter, size(), m_progress, m_radius);
}

void GradientProgressPainter::draw(QPainter &p, const QSizeF &size, double progress, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal w = size.width();
    const qreal h = size.height();
    // Radii beyond half the bar's height would be clamped by QPainter one axis at a time;
    // clamp both so the ends stay round caps.
    const qreal r = std::min({radius, w / 2, h / 2});
    p.setBrush(white(0.4));
    p.drawRoundedRect(QRectF(0, 0, w, h), r, r);
    const double value = clampProgress(progress);
    if (value > 0) {
        // The gradient spans the whole bar, not the filled part, so a colour keeps its place as
        // progress grows: at 0.5 the fill ends in the middle colour.
        QLinearGradient gradient(0, 0, w, 0);
        gradient.setColorAt(0, QColor(0x2E, 0xF1, 0xE8));
        gradient.setColorAt(0.5, QColor(0x43, 0xF6, 0xD5));
        gradient.setColorAt(1, QColor(0x72, 0xFF, 0xA9));
        p.setBrush(gradient);
        const qreal filled = w * value;
        // A short fill gets a smaller horizontal radius: with width 200, height 10, radius 5 and
        // progress 0.02 it is 4 wide, so the radii are 2 across and 5 down.
        p.drawRoundedRect(QRectF(0, 0, filled, h), std::min(r, filled / 2), r);
    }
    p.restore();
}

DashedLinePainter::DashedLinePainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{}

void DashedLinePainter::paint(QPainter *painter)
{
    draw(*painter, size());
}

void DashedLinePainter::draw(QPainter &p, const QSizeF &size)
{
    p.save();
    QPen pen(white(0.38), 2);
    // Flat caps end each line exactly at the item's sides; round ones would reach 1 unit past
    // them.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // Lines start at the top and repeat every kGap, so their number follows the item's height, and
    // a height of 0 draws none.
    for (qreal y = 0; y < size.height(); y += kGap)
        p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    p.restore();
}
