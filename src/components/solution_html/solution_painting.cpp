#include "solution_painting.h"

#include <QDateTime>
#include <QPainterPath>

namespace solution_painting {

void drawProgress(QPainter *p, const QRectF &box, qreal fraction, const QColor &color)
{
    const qreal side = qMin<qreal>(36, qMin(box.width(), box.height()));
    if (side <= 4)
        return;
    const qreal stroke = qMax<qreal>(2, side / 9);
    QRectF r(0, 0, side - stroke, side - stroke);
    r.moveCenter(box.center());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QColor track = color;
    track.setAlphaF(0.25 * color.alphaF());
    p->setPen(QPen(track, stroke));
    p->drawEllipse(r);
    p->setPen(QPen(color, stroke, Qt::SolidLine, Qt::FlatCap));
    if (fraction >= 0) {
        p->drawArc(r, 90 * 16, -qRound(qBound<qreal>(0, fraction, 1) * 360 * 16));
    } else {
        // One turn every 1.2 s; the view repaints while something spins.
        const qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1200;
        p->drawArc(r, int(90 * 16 - ms * 360 * 16 / 1200), -90 * 16);
    }
    p->restore();
}

void drawBrokenPicture(QPainter *p, const QRectF &box, const QColor &color)
{
    // A picture frame torn along a zigzag: the lower-left and upper-right parts stay.
    const qreal s = qMin(box.width(), box.height());
    if (s <= 0)
        return;
    const QPointF o = box.topLeft();
    auto pt = [&](qreal x, qreal y) { return o + QPointF(x * s / 24, y * s / 24); };
    QPainterPath upper;
    upper.moveTo(pt(3, 3));
    upper.lineTo(pt(21, 3));
    upper.lineTo(pt(21, 11.6));
    upper.lineTo(pt(18, 8.6));
    upper.lineTo(pt(14, 12.6));
    upper.lineTo(pt(10, 8.6));
    upper.lineTo(pt(6, 12.6));
    upper.lineTo(pt(3, 9.6));
    upper.closeSubpath();
    QPainterPath lower;
    lower.moveTo(pt(3, 12.4));
    lower.lineTo(pt(6, 15.4));
    lower.lineTo(pt(10, 11.4));
    lower.lineTo(pt(14, 15.4));
    lower.lineTo(pt(18, 11.4));
    lower.lineTo(pt(21, 14.4));
    lower.lineTo(pt(21, 21));
    lower.lineTo(pt(3, 21));
    lower.closeSubpath();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(color, qMax<qreal>(1, s / 12), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(upper);
    p->drawPath(lower);
    p->restore();
}

} // namespace solution_painting
