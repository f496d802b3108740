#pragma once

#include "app/navigator.h"

#include <QString>

#include <optional>

// Follows the page stack: keeps the name and arguments of the page on top (read by usage
// ticks and the update checker) and reports every page entered or left to the service.
// Creating it makes it the page source of the usage ticks.
class MyNavigatorObserver : public NavigatorObserver
{
public:
    static MyNavigatorObserver &instance();

    // Empty for a route without a name (dialogs).
    QString currentPage;
    // Text form of the top route's arguments; "null" when it has none; absent before any page.
    std::optional<QString> currentArguments;

    void didPush(const Route *route, const Route *previousRoute) override;
    void didPop(const Route *route, const Route *previousRoute) override;
    void didReplace(const Route *newRoute, const Route *oldRoute) override;
    void didChangeTop(const Route *topRoute, const Route *previousTopRoute) override;

    void _updateCurrentPage(const Route *route);
    // Assembles and sends a route tick ("enter" or "exit").
    void getChargeTickPush(const QString &type, const QString &page);

private:
    MyNavigatorObserver();
};
