#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// The stand-ins drawn in place of a picture.
namespace solution_painting {

// A circular progress indicator centred in `box`: an arc for `fraction` in [0, 1], or a
// turning arc when the fraction is unknown (negative).
void drawProgress(QPainter *p, const QRectF &box, qreal fraction, const QColor &color);

// The broken-picture icon filling `box`.
void drawBrokenPicture(QPainter *p, const QRectF &box, const QColor &color);

} // namespace solution_painting
