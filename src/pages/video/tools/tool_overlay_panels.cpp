// Where the ring and the catalog panel sit, how they are dragged, and putting the tools away one at a time.
#include "pages/video/tools/catalog_placement.h"
#include "pages/video/tools/lesson_tool_target.h"
#include "pages/video/tools/ring_hit_test.h"
#include "pages/video/tools/tool_overlay.h"

#include <algorithm>

void ToolOverlay::dragRing(qreal dx, qreal dy)
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    l->toolRestartAutoHide(true);
    // From where the ring is seen: a ring kept on the screen moves at once, not after the drag has made up the way.
    const qreal half = RingHitTest::kCentre;
    l->toolSetRingPosition(ringOrigin(l->toolRingPosition()) + QPointF(half + dx, half + dy));
}

void ToolOverlay::dragCatalog(qreal dx, qreal dy)
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    l->toolKeepShown();
    // Kept on the screen as a whole, its buttons at the bottom included.
    const qreal height = m_panelHeight > 0 ? m_panelHeight : CatalogPlacement::kDefaultHeight;
    const QPointF to = l->toolCatalogPosition() + QPointF(dx, dy);
    auto keep = [](qreal v, qreal size, qreal screen) { return std::clamp(v, 0.0, std::max(0.0, screen - size)); };
    l->toolSetCatalogPosition(QPointF(keep(to.x(), m_panelWidth, m_screenWidth), keep(to.y(), height, m_screenHeight)));
}

void ToolOverlay::keepShown()
{
    if (LessonToolTarget *l = lesson())
        l->toolKeepShown();
}

QPointF ToolOverlay::ringOrigin(QPointF centre) const
{
    const qreal half = RingHitTest::kCentre;
    // The more sub-ring reaches this far beyond the ring area.
    const qreal overflow = RingHitTest::kMoreOuter - RingHitTest::kSubOuter;
    auto keep = [&](qreal v, qreal screen) {
        const qreal low = overflow;
        const qreal high = screen - 2 * half - overflow;
        return high < low ? (screen - 2 * half) / 2 : std::clamp(v, low, high);
    };
    return QPointF(keep(centre.x() - half, m_screenWidth), keep(centre.y() - half, m_screenHeight));
}

QPointF ToolOverlay::catalogPlacement() const
{
    LessonToolTarget *l = lesson();
    const QPointF centre = l ? l->toolRingPosition() : QPointF();
    return CatalogPlacement::place(centre, QSizeF(m_screenWidth, m_screenHeight), m_panelWidth, m_panelHeight);
}

bool ToolOverlay::closeBoard()
{
    if (m_disposed || (!m_boardOpen && m_selectedColor == -1))
        return false;
    endEraser();
    cancelBrush();
    return true;
}

bool ToolOverlay::closeRing()
{
    LessonToolTarget *l = lesson();
    if (!l || !l->toolRingVisible())
        return false;
    l->toolShowRing(false);
    return true;
}

bool ToolOverlay::closeCatalog()
{
    LessonToolTarget *l = lesson();
    if (!l || !l->toolCatalogVisible())
        return false;
    l->toolShowCatalog(false);
    return true;
}

bool ToolOverlay::closeLayer(Layer layer)
{
    switch (layer) {
    case Layer::CatalogPanel:
        return closeCatalog();
    case Layer::ToolRing:
        return closeRing();
    case Layer::TimerPanel:
        return closeTimerPanel();
    case Layer::DrawingBoard:
        return closeBoard();
    }
    return false;
}

bool ToolOverlay::closeTimerPanel()
{
    LessonToolTarget *l = lesson();
    if (!l || !l->toolTimerVisible() || !l->toolTimerClosable())
        return false;
    l->toolCloseTimer();
    return true;
}
