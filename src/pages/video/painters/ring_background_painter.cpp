/*
 * Paints the ring menu from two indexes: draw lays down the sectors, tints and edges the selected
 * one, outlines the whole ring and, for two of the functions, adds a sub-ring outside it. The
 * setters store an index, signal and ask for a repaint only when the value changes; paint then
 * shifts the painter and hands both indexes to draw. The shapes come from pointAt, circleRect and
 * band, which share one fixed centre, so no step looks at the item's size.
 */
#include "pages/video/painters/ring_background_painter.h"

#include <QDebug>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

#include <array>

namespace {

const QColor kSector(0x5C, 0x6F, 0x6F);
const QColor kSubRing(0x58, 0x5B, 0x5A);
const QColor kHighlightArc(0x43, 0xF6, 0xD5);
// Centre angle of each sector by function index, in screen degrees: index 0 sits at 270, the top,
// index 1 at 315, the upper right, and so on clockwise.
const std::array<qreal, 8> kAngles = {270, 315, 0, 45, 90, 135, 180, 225};
const std::array<QColor, 4> kBrushColors = {QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0xEB, 0x3B),
                                            QColor(0x4C, 0xAF, 0x50), QColor(0x21, 0x96, 0xF3)};

QColor white(qreal opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}

QRectF circleRect(qreal radius)
{
    const qreal c = OuterFunctionRingBackgroundPainter::kCentre;
    return QRectF(c - radius, c - radius, 2 * radius, 2 * radius);
}

QPen outlinePen()
{
    QPen pen(white(0.2), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

OuterFunctionRingBackgroundPainter::OuterFunctionRingBackgroundPainter(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(kArea + 2 * kOverflow, kArea + 2 * kOverflow);
}

void OuterFunctionRingBackgroundPainter::setSelectedFunctionIndex(int index)
{
    if (index == m_function)
        return;
    m_function = index;
    emit selectedFunctionIndexChanged();
    update();
}

void OuterFunctionRingBackgroundPainter::setSelectedColorIndex(int index)
{
    if (index == m_color)
        return;
    m_color = index;
    emit selectedColorIndexChanged();
    update();
}

void OuterFunctionRingBackgroundPainter::paint(QPainter *painter)
{
    painter->translate(kOverflow, kOverflow);
    draw(*painter, m_function, m_color);
}

qreal OuterFunctionRingBackgroundPainter::functionAngle(int index)
{
    return index >= 0 && index < int(kAngles.size()) ? kAngles[size_t(index)] : 0;
}

QColor OuterFunctionRingBackgroundPainter::brushColor(int index)
{
    return index >= 0 && index < int(kBrushColors.size()) ? kBrushColors[size_t(index)] : QColor();
}

// y grows downwards on screen, so a growing angle runs clockwise: pointAt(150, 90) is (220, 370),
// straight below the centre.
QPointF OuterFunctionRingBackgroundPainter::pointAt(qreal radius, qreal deg)
{
    const qreal rad = qDegreesToRadians(deg);
    return QPointF(kCentre + radius * qCos(rad), kCentre + radius * qSin(rad));
}

// Screen angles grow clockwise while QPainterPath's grow counter-clockwise, hence the signs.
QPainterPath OuterFunctionRingBackgroundPainter::band(qreal inner, qreal outer, qreal startDeg, qreal sweepDeg)
{
    QPainterPath path;
    path.moveTo(pointAt(inner, startDeg));
    path.arcTo(circleRect(inner), -startDeg, -sweepDeg);
    // The outline runs clockwise along the inner edge, straight out, then back along the outer
    // edge; the second sweep has the opposite sign so that the path does not cross itself.
    path.lineTo(pointAt(outer, startDeg + sweepDeg));
    path.arcTo(circleRect(outer), -(startDeg + sweepDeg), sweepDeg);
    path.closeSubpath();
    return path;
}

void OuterFunctionRingBackgroundPainter::draw(QPainter &p, int selectedFunctionIndex, int selectedColorIndex)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    for (int i = 0; i < int(kAngles.size()); ++i) {
        const qreal theta = kAngles[size_t(i)];
        // Half of 45 on each side of the centre angle makes the sectors meet: index 0 covers 247.5
        // to 292.5, index 1 goes on to 337.5.
        const QPainterPath sector = band(kInner, kOuter, theta - 22.5, 45);
        p.fillPath(sector, kSector);
        if (i != selectedFunctionIndex)
            continue;
        // Radius 102 ends the fade midway across the sector: the white is about 0.36 at the inner
        // edge (54 / 102 = 0.53), reaches 0.2 at 102, and the pad spread holds 0.2 out to 150.
        QRadialGradient glow(QPointF(kCentre, kCentre), 102);
        glow.setColorAt(0, white(0.4));
        glow.setColorAt(0.4, white(0.4));
        glow.setColorAt(1, white(0.2));
        glow.setSpread(QGradient::PadSpread);
        p.fillPath(sector, glow);
        QPainterPath arc;
        // arcMoveTo begins the path on the arc; arcTo alone would draw a line from the path's
        // default start at (0, 0).
        arc.arcMoveTo(circleRect(kInner), -(theta - 22.5));
        arc.arcTo(circleRect(kInner), -(theta - 22.5), -45);
        QPen arcPen(kHighlightArc, 4);
        arcPen.setCapStyle(Qt::FlatCap);
        p.strokePath(arc, arcPen);
    }

    p.setPen(QPen(white(0.2), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circleRect(kOuter));
    p.setPen(Qt::NoPen);

    // -1 means no selection; this early exit needs its own restore to balance the save above.
    if (selectedFunctionIndex == -1) {
        p.restore();
        return;
    }
    if (selectedFunctionIndex == kBrushIndex) {
        const qreal s = functionAngle(kBrushIndex) - 30;
        const QPainterPath ring = band(kSubInner, kSubOuter, s, 60);
        p.fillPath(ring, kSubRing);
        p.strokePath(ring, outlinePen());
        for (int j = 0; j < int(kBrushColors.size()); ++j) {
            const QColor color = kBrushColors[size_t(j)];
            // Four slots of 15 degrees fill the span from 285 to 345, each dot in the middle of
            // its slot: 292.5, 307.5, 322.5 and 337.5.
            const QPointF dot = pointAt(kDotRadius, s + 15 * j + 7.5);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(dot, 10, 10);
            if (j != selectedColorIndex)
                continue;
            p.setPen(QPen(color, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(dot, 13, 13);
            p.fillPath(band(kSubInner, kSubOuter, s + 15 * j, 15), QColor(255, 255, 255, 77));
        }
    } else if (selectedFunctionIndex == kMoreIndex) {
        QPainterPath more;
        // Centred on 90, the angle of index 4: the inner edge runs from 50 to 130, the outer one
        // back to 50.
        more.moveTo(pointAt(kSubInner, 50));
        more.arcTo(circleRect(kSubInner), -50, -80);
        more.lineTo(pointAt(kSubOuter, 130));
        // arcTo joins the radius-220 point to the arc's start on radius 230 with a short line.
        more.arcTo(circleRect(kMoreOuter), -130, 80);
        more.lineTo(pointAt(kSubInner, 50));
        more.closeSubpath();
        p.fillPath(more, kSubRing);
        p.strokePath(more, outlinePen());
    } else {
        qDebug().noquote() << "不展开的索引";
    }
    p.restore();
}
