#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

// Base of every screen controller: the registry runs onStart when the controller is put
// and onClose when it is removed.
class Controller : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void onStart() {}
    virtual void onClose() {}
};

// One controller per type, found by type from any view or C++ class.
class InstanceRegistry : public QObject
{
    Q_OBJECT
public:
    static InstanceRegistry *instance();

    // Lets views create a controller by its class name.
    static void registerFactory(const QString &typeName, std::function<Controller *()> factory);

    template<typename T>
    T *put(T *controller)
    {
        return static_cast<T *>(putController(controller));
    }
    template<typename T>
    T *find() const
    {
        return qobject_cast<T *>(findByName(QString::fromLatin1(T::staticMetaObject.className())));
    }
    template<typename T>
    void remove()
    {
        removeByName(QString::fromLatin1(T::staticMetaObject.className()));
    }

    // Putting a type that is already registered closes and replaces the older controller.
    Controller *putController(Controller *controller);
    Q_INVOKABLE QObject *put(const QString &typeName);
    Q_INVOKABLE QObject *find(const QString &typeName) const { return findByName(typeName); }
    Q_INVOKABLE void remove(const QString &typeName) { removeByName(typeName); }

    QObject *findByName(const QString &typeName) const;
    void removeByName(const QString &typeName);
    // Closes every controller (end of the process, tests).
    void clear();

signals:
    void changed(const QString &typeName);

private:
    explicit InstanceRegistry(QObject *parent = nullptr);
    QHash<QString, QPointer<Controller>> m_controllers;
};
