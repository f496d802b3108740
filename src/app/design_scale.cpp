#include "app/design_scale.h"

DesignScale::DesignScale(QObject *parent)
    : QObject(parent)
{
}

DesignScale *DesignScale::instance()
{
    static DesignScale *scale = new DesignScale;
    return scale;
}

void DesignScale::setWindowSize(qreal width, qreal height)
{
    // A minimised or not-yet-laid-out window reports 0; keep the last real size so that
    // nothing divides by zero or collapses to nothing.
    if (width <= 0 || height <= 0)
        return;
    const QSizeF size(width, height);
    if (size == m_size)
        return;
    m_size = size;
    emit changed();
}
