#pragma once

#include "utils/outbox/outbox_store.h"
#include "utils/scheduler.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>

// Everything the program owes the service — the answers of the question activities and the usage ticks — on its way
// there. An entry is written to the store in the settings folder before it is first sent; the entries go out one at
// a time, in the order they were posted, and one is removed only once the service has answered it (with its result
// or a refusal: a refusal is the service's answer and is not asked again). While the service cannot be reached (the
// client's transport failure: no connection, an error page, an unreadable reply) the entry is tried again after a
// wait that grows from 2 s to a minute. So nothing owed is lost to a network drop, to the lesson or the teacher
// going, or to the program being killed: what was not answered is sent after the next start.
class Outbox : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    // What an entry is for: it decides what goes first when the outbox is full, and whether it needs a signed-in
    // client (an answer does; the service refuses it otherwise, and a refusal is final).
    enum class Kind { Answer, RouteTick, MinuteTick, ExitTick };
    enum class Outcome {
        Answered, // the service answered: `result` is its result or its refusal
        Kept,     // the service could not be reached: the entry waits for a later try (`result`: the failure)
    };
    // Runs with Kept at most once (when a try, its own or one before it, could not reach the service, or at the post
    // while the outbox waits for the service) and with Answered once the service has answered.
    // Only for entries posted by this run of the program.
    using Handler = std::function<void(Outcome outcome, const Json &result)>;

    // Bounds: the oldest route ticks go first when there are more entries than this, then the oldest minute ticks,
    // then the oldest of any kind; entries older than the age bound are dropped. Each drop writes a console line.
    static constexpr int kMaxEntries = 5000;
    static constexpr qint64 kMaxAgeMs = 30LL * 24 * 60 * 60 * 1000;
    static constexpr qint64 kFirstWaitMs = 2000;
    static constexpr qint64 kLongestWaitMs = 60000;

    static Outbox &instance();
    // The store beside the settings file.
    static QString defaultPath();

    // Opens the store at `path` (the default when empty), takes up what it holds and starts sending. The outbox
    // opens the default itself on the first post when nobody opened it.
    bool open(const QString &path = {});
    // Stops sending and forgets the entries in memory; the store keeps them.
    void close();
    bool isOpen() const { return m_opened; }
    QString path() const { return m_store.path(); }

    void post(Kind kind, const QString &func, Json params, Handler handler = {});

    // Entries not answered yet, the one on its way included.
    int pending() const { return int(m_items.size()); }
    int pending(Kind kind) const;
    // The entries in sending order: their kinds and parameters.
    std::vector<std::pair<Kind, Json>> pendingEntries() const;
    // A try is due later (the service could not be reached).
    bool isWaiting() const { return m_retryTimer != 0; }
    // The next try now, whatever wait is running (the service is known to be back).
    void retryNow();

    // For tests: other bounds.
    void setLimits(int maxEntries, qint64 maxAgeMs);

    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString &name);

private:
    explicit Outbox(QObject *parent = nullptr);

    struct Item
    {
        qint64 id = 0;
        Kind kind = Kind::RouteTick;
        QString func;
        Json params;
        qint64 postedMs = 0;
        Handler handler;
        bool triedOnce = false;
    };

    bool canGo(const Item &item) const;
    void sendNext();
    void finished(qint64 id, const Json &result);
    void makeRoom();
    void dropExpired();
    void drop(std::deque<Item>::iterator it, const QString &why);

    OutboxStore m_store;
    bool m_opened = false;
    bool m_storeWarned = false;
    std::deque<Item> m_items;
    qint64 m_nextMemoryId = -1; // entries the store could not take: negative ids
    qint64 m_inFlight = 0;
    quint64 m_generation = 0;
    Scheduler::TimerId m_retryTimer = 0;
    qint64 m_waitMs = kFirstWaitMs;
    Json m_lastFailure;
    int m_maxEntries = kMaxEntries;
    qint64 m_maxAgeMs = kMaxAgeMs;
};
