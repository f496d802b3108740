#pragma once

#include "app/navigator.h"

#include <QString>

#include <functional>
#include <optional>

// Follows the page stack: keeps the name and arguments of the page on top (read by usage
// ticks and the update checker) and reports every page entered or left to the service.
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
};

namespace UsageTicks {

using RefusalAction = std::function<void(const QString &message)>;
using Done = std::function<void()>;

// The installation id: read from the store, created (version-4 UUID, durable) on first use.
QString getUuidStr();

// Cuts a "…, lessonsStatus: […]}" tail off an arguments text. nullopt when the text names
// lessonsStatus but not as a later entry (the cut cannot be made).
std::optional<QString> cutLessonsStatus(const QString &text);

// Builds the "records" JSON text from the text form of a flat map. The route observer's
// copy also cuts lessonsStatus first. Never fails: "{}" when the text does not convert.
QString _simpleConvertToValidJson(const QString &text, bool cutFirst);

// One tick as the route observer sends it. `done` runs after the call has completed.
void chargeTickRoute(const QString &deviceId, qint64 id, RefusalAction onRefusal, const QString &options,
                     const QString &page, const QString &type, Done done = {});
// One tick as the controllers send it (minute tick, exit ticks): options are cut as well.
// Returns false, sending nothing, when the cut cannot be made; `done` then never runs.
bool chargeTickController(const QString &deviceId, qint64 id, RefusalAction onRefusal, const QString &options,
                          const QString &page, const QString &type, Done done = {});

// Starts the minute tick after a sign-in.
void getChargeTick(qint64 loginId);
// The sign-in screen's exit tick, run when the refusal message is confirmed.
void loginExitTick(Done done = {});
// The home screen's exit tick, run by sign-out after the stack was replaced.
void homeExitTick(Done done = {});

} // namespace UsageTicks
