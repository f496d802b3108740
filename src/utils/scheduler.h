#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

// Every timer of the program goes through one Scheduler so that tests can run minutes of
// classroom time instantly. Production uses QtScheduler; tests install a ManualScheduler.
class Scheduler
{
public:
    using TimerId = quint64; // 0 never names a timer

    virtual ~Scheduler() = default;

    // Milliseconds since the Unix epoch: the program's notion of "now".
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    // Milliseconds on a clock that only runs forward at the real pace, whatever the wall clock does: what durations
    // are measured with (a student's answer time, a countdown), as timer ticks get lost when the thread stalls.
    virtual qint64 monotonicMs() const = 0;

    // The callback does not run once `context` (if given) has been destroyed.
    virtual TimerId singleShot(qint64 delayMs, QObject *context, std::function<void()> fn) = 0;
    virtual TimerId periodic(qint64 periodMs, QObject *context, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual bool isActive(TimerId id) const = 0;

    // Process-wide instance; a QtScheduler unless a test installed another one.
    static Scheduler *instance();
    // Does not take ownership; pass nullptr to go back to the default.
    static void setInstance(Scheduler *scheduler);
};

class QTimer;

class QtScheduler final : public Scheduler
{
public:
    QtScheduler();
    ~QtScheduler() override;

    // The clock reads `when` now and runs on from there at the real pace; the timers are unchanged.
    // For a classroom week of a known shape (the window tests, a demonstration against the demo service
    // started with the same time).
    void startClockAt(const QDateTime &when);

    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    TimerId singleShot(qint64 delayMs, QObject *context, std::function<void()> fn) override;
    TimerId periodic(qint64 periodMs, QObject *context, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

private:
    TimerId start(qint64 ms, bool repeat, QObject *context, std::function<void()> fn);

    std::map<TimerId, QTimer *> m_timers;
    TimerId m_next = 1;
    qint64 m_offsetMs = 0;
    QElapsedTimer m_monotonic;
};

// Virtual time for tests: nothing fires until advance() moves the clock.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(qint64 startMs = QDateTime(QDate(2026, 12, 14), QTime(9, 0)).toMSecsSinceEpoch());

    qint64 nowMs() const override { return m_now; }
    qint64 monotonicMs() const override { return m_now; }
    TimerId singleShot(qint64 delayMs, QObject *context, std::function<void()> fn) override;
    TimerId periodic(qint64 periodMs, QObject *context, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

    // Runs every timer that falls due within the next `ms`, in due order, with the clock
    // set to each timer's due time while it runs; timers started by callbacks also count.
    void advance(qint64 ms);
    // The thread is busy for `ms` (a heavy picture on a slow PC): the clock moves on with nothing run meanwhile, then
    // each timer that fell due runs once, late, as Qt's do: a periodic timer's missed ticks are lost and it goes on
    // a period after the stall.
    void stall(qint64 ms);
    void setNow(const QDateTime &when) { m_now = when.toMSecsSinceEpoch(); }
    int pendingCount() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        qint64 due;
        qint64 period; // 0 = single shot
        quint64 order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    TimerId add(qint64 delay, qint64 period, QObject *context, std::function<void()> fn);

    qint64 m_now;
    quint64 m_order = 0;
    TimerId m_next = 1;
    std::map<TimerId, Entry> m_entries;
};

// Makes a ManualScheduler the process-wide scheduler for a test's lifetime.
class ScopedManualScheduler
{
public:
    ScopedManualScheduler() { Scheduler::setInstance(&scheduler); }
    ~ScopedManualScheduler() { Scheduler::setInstance(nullptr); }
    ManualScheduler scheduler;
};
