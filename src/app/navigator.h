#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "components/custom_dialog.h"
#include "utils/json_variant.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One entry of the page stack. Named routes are screens; dialogs are routes without a name.
struct Route
{
    quint64 id = 0;
    std::optional<QString> name;   // absent for dialogs
    OrderedJson arguments;         // null when the route has none; maps keep insertion order
    QUrl view;                     // the QML file that draws it
    QPointer<QObject> dialog;      // the dialog's own object, for unnamed routes
    std::function<void()> onRemoved; // runs once the route has left the stack, however it left

    bool isDialog() const { return !name.has_value(); }
    QString nameOrEmpty() const { return name.value_or(QString()); }
};

// The text form of route arguments used by usage reporting: maps in insertion order as
// "{key: value, ...}", lists as "[a, b]", texts without quotes, reals with at least one
// decimal, "null" for none.
QString routeArgumentsText(const OrderedJson &value);

// Receives every change of the page stack.
class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const Route *route, const Route *previousRoute) { (void)route, (void)previousRoute; }
    virtual void didPop(const Route *route, const Route *previousRoute) { (void)route, (void)previousRoute; }
    virtual void didReplace(const Route *newRoute, const Route *oldRoute) { (void)newRoute, (void)oldRoute; }
    virtual void didRemove(const Route *route, const Route *previousRoute) { (void)route, (void)previousRoute; }
    virtual void didChangeTop(const Route *topRoute, const Route *previousTopRoute)
    {
        (void)topRoute, (void)previousTopRoute;
    }
};

// The program's page stack (the process-wide navigator key). The root view follows its
// signals; controllers and the usage-tick observer use it from C++.
class Navigator : public QObject, public DialogHost
{
    Q_OBJECT
    Q_PROPERTY(QString topName READ topName NOTIFY topChanged)
    Q_PROPERTY(int depth READ depth NOTIFY topChanged)

public:
    static Navigator *instance();

    // Route table: name -> view. The shell knows only "/" (an empty page); each screen's
    // library adds its own routes when the program registers its screens.
    // `prepare`, when given, starts work the route's screen wants begun before its first push
    // (decoding its first picture on a pool thread, say); prepareRoute runs it.
    static void registerRoute(const QString &name, const QUrl &view, std::function<void()> prepare = {});
    static void prepareRoute(const QString &name);
    static QUrl viewFor(const QString &name);
    static bool isKnownRoute(const QString &name);

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    // Returns the new route's id, or 0 for an unknown route name.
    quint64 pushNamed(const QString &name, const OrderedJson &arguments = nullptr);
    // Replaces the whole stack with one named route (sign-in and sign-out do this).
    quint64 replaceAll(const QString &name, const OrderedJson &arguments = nullptr);
    quint64 pushDialog(QObject *dialog, const QUrl &view, std::function<void()> onRemoved = {});
    // Removes the top route; false on a stack of one (the last page is never popped).
    Q_INVOKABLE bool pop();
    // Removes a route wherever it is: from the top as a pop, from below silently.
    bool removeRoute(quint64 id);

    bool contains(quint64 id) const;
    const Route *top() const;
    const Route *route(quint64 id) const;
    int depth() const { return int(m_stack.size()); }
    QString topName() const;

    // For screens: the arguments their route was pushed with.
    Q_INVOKABLE QVariantMap argumentsFor(quint64 routeId) const;
    OrderedJson jsonArgumentsFor(quint64 routeId) const;
    Q_INVOKABLE void pushNamedFromView(const QString &name, const QVariantMap &arguments);

    // Dialogs opened by the components layer are unnamed routes on this stack.
    quint64 showDialog(QObject *dialog, const QUrl &view, std::function<void()> onRemoved) override;
    void removeDialog(quint64 id) override;

    // Empties the stack without telling observers (tests and shutdown).
    void reset();

signals:
    // For the root view: show a route. `replaceAll` means every earlier route is gone.
    void routeShown(quint64 id, const QUrl &view, bool isDialog, QObject *dialog, bool replaceAll);
    void routeHidden(quint64 id, bool isDialog);
    void topChanged();

private:
    explicit Navigator(QObject *parent = nullptr);
    std::shared_ptr<Route> makeRoute(const QString &name, const OrderedJson &arguments);
    quint64 pushRoute(const std::shared_ptr<Route> &route);
    void finishRemoval(const std::shared_ptr<Route> &route);

    std::vector<std::shared_ptr<Route>> m_stack;
    std::vector<NavigatorObserver *> m_observers;
    quint64 m_nextId = 1;
};
