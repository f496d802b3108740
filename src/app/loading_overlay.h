/*
 * Exposes a single visibility flag to QML, where bindings on the visible property refresh through
 * visibleChanged when show() or dismiss() flips it.
 */
#pragma once

#include <QObject>

// The loading indicator drawn over every page ("assets/images/gif/loading.gif").
class LoadingOverlay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
public:
    static LoadingOverlay *instance();
    bool isVisible() const { return m_visible; }
    Q_INVOKABLE void show();
    Q_INVOKABLE void dismiss();

signals:
    void visibleChanged();

private:
    using QObject::QObject;
    bool m_visible = false;
};
