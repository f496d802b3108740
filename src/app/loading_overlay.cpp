#include "app/loading_overlay.h"

LoadingOverlay *LoadingOverlay::instance()
{
    static LoadingOverlay *overlay = new LoadingOverlay;
    return overlay;
}

void LoadingOverlay::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged();
}

void LoadingOverlay::show(const QString &caption)
{
    if (!caption.isEmpty() || !m_visible)
        setCaption(caption);
    if (m_visible)
        return;
    m_visible = true;
    emit visibleChanged();
}

void LoadingOverlay::dismiss()
{
    setCaption(QString());
    if (!m_visible)
        return;
    m_visible = false;
    emit visibleChanged();
}
