/*
 * Keeps at most one live controller per class name and runs its life cycle: a factory or caller
 * supplies the object, putController() stores and starts it, and removeByName() closes it and
 * schedules its deletion. The map holds guarded pointers, so a controller destroyed elsewhere
 * reads as null.
 */
#include "app/instance_registry.h"

#include <QDebug>
#include <QQmlEngine>

namespace {
QHash<QString, std::function<Controller *()>> &factories()
{
    static QHash<QString, std::function<Controller *()>> f;
    return f;
}
} // namespace

InstanceRegistry::InstanceRegistry(QObject *parent)
    : QObject(parent)
{
}

InstanceRegistry *InstanceRegistry::instance()
{
    static InstanceRegistry *registry = new InstanceRegistry;
    return registry;
}

void InstanceRegistry::registerFactory(const QString &typeName, std::function<Controller *()> factory)
{
    factories().insert(typeName, std::move(factory));
}

Controller *InstanceRegistry::putController(Controller *controller)
{
    if (!controller)
        return nullptr;
    // The key is the meta-object's class name, the same string the typed find() and remove() look
    // up.
    const QString name = QString::fromLatin1(controller->metaObject()->className());
    if (m_controllers.value(name))
        removeByName(name);
    // Views hold controllers but never own them.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    // Stored before onStart(), so the controller can already be found by code that onStart() runs.
    m_controllers.insert(name, controller);
    controller->onStart();
    emit changed(name);
    return controller;
}

QObject *InstanceRegistry::put(const QString &typeName)
{
    const auto factory = factories().value(typeName);
    if (!factory) {
        qWarning().noquote() << "no controller type" << typeName;
        return nullptr;
    }
    return putController(factory());
}

QObject *InstanceRegistry::findByName(const QString &typeName) const
{
    return m_controllers.value(typeName).data();
}

void InstanceRegistry::removeByName(const QString &typeName)
{
    // Taken out of the map before onClose(), so a nested removal of the same name finds nothing
    // and returns.
    QPointer<Controller> controller = m_controllers.take(typeName);
    if (!controller)
        return;
    controller->onClose();
    emit changed(typeName);
    controller->deleteLater();
}

void InstanceRegistry::clear()
{
    // The names are copied first because removeByName() changes the map.
    const auto names = m_controllers.keys();
    for (const QString &name : names)
        removeByName(name);
}
