#pragma once

#include <QString>

#include <functional>
#include <optional>

// Usage reporting: the route ticks the page stack sends, the minute tick while signed in and
// the exit ticks of signing out.
namespace UsageTicks {

using RefusalAction = std::function<void(const QString &message)>;
using Done = std::function<void()>;

// The page on top as the ticks report it: its name (empty for a dialog) and the text form of
// its arguments (empty before any page was shown).
struct PageOnTop
{
    QString name;
    QString arguments;
};
using PageSource = std::function<PageOnTop()>;
// Who tells the ticks which page is on top (the route observer, once it exists). Without a
// source the ticks report an empty page.
void setPageSource(PageSource source);

// The installation id: read from the store, created (version-4 UUID, durable) on first use.
QString getUuidStr();

// Cuts a "…, lessonsStatus: […]}" tail off an arguments text. nullopt when the text names
// lessonsStatus but not as a later entry (the cut cannot be made).
std::optional<QString> cutLessonsStatus(const QString &text);

// Builds the "records" JSON text from the text form of a flat map. The route observer's
// copy also cuts lessonsStatus first. Never fails: "{}" when the text does not convert.
QString _simpleConvertToValidJson(const QString &text, bool cutFirst);

// Ticks go through the outbox (utils/outbox.h): written to disk, sent one at a time in the order
// they were started, tried again while the service cannot be reached. When it is full its oldest
// route ticks go first, then the oldest minute ticks.
int unansweredTicks();

// One tick as the route observer sends it. `done` runs after the first try (answered, or kept for
// a later one); not for a tick dropped from a full outbox.
void chargeTickRoute(const QString &deviceId, qint64 id, RefusalAction onRefusal, const QString &options,
                     const QString &page, const QString &type, Done done = {});
// One tick as the controllers send it (minute tick, exit ticks): options are cut as well.
// Returns false, sending nothing, when the cut cannot be made; `done` then never runs.
bool chargeTickController(const QString &deviceId, qint64 id, RefusalAction onRefusal, const QString &options,
                          const QString &page, const QString &type, Done done = {});

// Starts the minute tick after a sign-in. `onRefusal` runs when the service refuses a tick
// (the signed-in screens decide what a refusal does to the teacher).
void getChargeTick(qint64 loginId, RefusalAction onRefusal);
// The sign-in screen's exit tick, run when the refusal message is confirmed.
void loginExitTick(Done done = {});
// The home screen's exit tick, run by sign-out after the stack was replaced.
void homeExitTick(Done done = {});

} // namespace UsageTicks
