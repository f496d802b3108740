#include "app/loading_overlay.h"

LoadingOverlay *LoadingOverlay::instance()
{
    static LoadingOverlay *overlay = new LoadingOverlay;
    return overlay;
}

void LoadingOverlay::show()
{
    if (m_visible)
        return;
    m_visible = true;
    emit visibleChanged();
}

void LoadingOverlay::dismiss()
{
    if (!m_visible)
        return;
    m_visible = false;
    emit visibleChanged();
}
