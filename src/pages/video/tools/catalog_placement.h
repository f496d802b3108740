#pragma once

#include <QPointF>
#include <QSizeF>

// Where the catalog panel opens from the tool ring (its "学习模块" function, or a long press on the drawing board
// held a second more): beside the ring's centre without covering it, inside the screen. Logical pixels.
namespace CatalogPlacement {

// The panel's height before it has been laid out once.
inline constexpr qreal kDefaultHeight = 600;
// The panel opens this far above the ring's centre.
inline constexpr qreal kRaise = 200;

// Left of the ring's centre x when the panel fits there, else right of it; clamped to the screen.
qreal left(qreal x, qreal screenWidth, qreal panelWidth);
// 200 above the centre y, kept on the screen for a panel `panelHeight` high.
qreal top(qreal y, qreal screenHeight, qreal panelHeight);
// Both, with the console lines.
QPointF place(QPointF ringCentre, QSizeF screen, qreal panelWidth, qreal panelHeight);

} // namespace CatalogPlacement
