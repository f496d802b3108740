#include "pages/video/tools/catalog_placement.h"

#include <QDebug>

#include <algorithm>

namespace CatalogPlacement {

qreal left(qreal x, qreal screenWidth, qreal panelWidth)
{
    const qreal w = panelWidth;
    qreal value;
    if (x - w >= 0)
        value = x - w;
    else
        value = x + w > screenWidth ? screenWidth - w : x;
    if (value < x && value + w > x)
        value = x >= w ? x - w : x;
    // On a screen narrower than the panel its left edge stays on the screen.
    return std::max<qreal>(0, std::min(value, screenWidth - w));
}

qreal top(qreal y, qreal screenHeight, qreal panelHeight)
{
    qreal value = std::max<qreal>(0, y - kRaise);
    if (value + panelHeight > screenHeight)
        value = screenHeight - panelHeight;
    return std::max<qreal>(0, value);
}

QPointF place(QPointF ringCentre, QSizeF screen, qreal panelWidth, qreal panelHeight)
{
    const qreal l = left(ringCentre.x(), screen.width(), panelWidth);
    qDebug().noquote() << QStringLiteral("菜单位置: left=") + QString::number(l);
    const qreal t = top(ringCentre.y(), screen.height(), panelHeight > 0 ? panelHeight : kDefaultHeight);
    qDebug().noquote() << QStringLiteral("菜单位置: top=") + QString::number(t);
    return QPointF(l, t);
}

} // namespace CatalogPlacement
