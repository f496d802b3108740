/*
 * Tracks the name and arguments of the page on top and sends an "enter" tick for each push and an
 * "exit" tick for each pop. Both handlers update the page first, because getChargeTickPush() takes
 * its options from currentArguments. A replacement updates the page without a tick, and a change
 * of top is only logged.
 */
#include "routes/my_navigator_observer.h"

#include "utils/storage_service.h"
#include "utils/usage_ticks.h"

#include <QDebug>

namespace {

QString nameForLine(const Route *route)
{
    return route && route->name ? *route->name : QStringLiteral("null");
}

qint64 storedLoginId()
{
    return StorageService::getInt(QStringLiteral("loginId")).value_or(0);
}

} // namespace

MyNavigatorObserver::MyNavigatorObserver()
{
    // The function reads the fields when it is called, so a tick gets the page on top at that
    // moment, not the one at registration.
    UsageTicks::setPageSource([this]() {
        return UsageTicks::PageOnTop{currentPage, currentArguments.value_or(QString())};
    });
}

MyNavigatorObserver &MyNavigatorObserver::instance()
{
    static MyNavigatorObserver observer;
    return observer;
}

void MyNavigatorObserver::_updateCurrentPage(const Route *route)
{
    currentPage = route ? route->nameOrEmpty() : QString();
    currentArguments = route ? routeArgumentsText(route->arguments) : QStringLiteral("null");
}

void MyNavigatorObserver::didPush(const Route *route, const Route *previousRoute)
{
    _updateCurrentPage(route);
    QString name = route->nameOrEmpty();
    const bool belowNamed = previousRoute && previousRoute->name;
    qDebug().noquote() << "页面跳转：" + nameForLine(previousRoute) + " -> " + name;
    // A nameless route pushed over "home" is reported as "home-dialog", while currentPage stays
    // empty.
    if (belowNamed && name.isEmpty())
        name = *previousRoute->name + QStringLiteral("-dialog");
    getChargeTickPush(QStringLiteral("enter"), name);
}

void MyNavigatorObserver::didPop(const Route *route, const Route *previousRoute)
{
    // The exit tick therefore pairs the name of the route left with the arguments of the page
    // returned to. With nothing below, the previous values stay.
    if (previousRoute)
        _updateCurrentPage(previousRoute);
    const QString belowName = previousRoute ? previousRoute->nameOrEmpty() : QString();
    QString name = route->nameOrEmpty();
    if (route->isDialog() && !belowName.isEmpty())
        name = belowName + QStringLiteral("-dialog");
    getChargeTickPush(QStringLiteral("exit"), name);
}

void MyNavigatorObserver::didReplace(const Route *newRoute, const Route *)
{
    _updateCurrentPage(newRoute);
}

void MyNavigatorObserver::didChangeTop(const Route *topRoute, const Route *previousTopRoute)
{
    qDebug().noquote() << "页面置顶：" + nameForLine(previousTopRoute) + " -> " + nameForLine(topRoute);
}

void MyNavigatorObserver::getChargeTickPush(const QString &type, const QString &page)
{
    qDebug().noquote() << "tick-跳转==" + type;
    qDebug().noquote() << "tick-跳转page==" + page;
    const qint64 id = storedLoginId();
    const QString deviceId = UsageTicks::getUuidStr();
    const QString options = currentArguments.value_or(QString());
    UsageTicks::chargeTickRoute(deviceId, id, {}, options, page, type);
}

