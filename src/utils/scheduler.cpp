#include "utils/scheduler.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
Scheduler *g_override = nullptr;
}

Scheduler *Scheduler::instance()
{
    if (g_override)
        return g_override;
    static QtScheduler defaultScheduler;
    return &defaultScheduler;
}

void Scheduler::setInstance(Scheduler *scheduler)
{
    g_override = scheduler;
}

QtScheduler::QtScheduler()
{
    m_monotonic.start();
}

qint64 QtScheduler::monotonicMs() const
{
    return m_monotonic.elapsed();
}

QtScheduler::~QtScheduler()
{
    for (auto &[id, timer] : m_timers)
        delete timer;
}

void QtScheduler::startClockAt(const QDateTime &when)
{
    m_offsetMs = when.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
}

qint64 QtScheduler::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_offsetMs;
}

Scheduler::TimerId QtScheduler::singleShot(qint64 delayMs, QObject *context, std::function<void()> fn)
{
    return start(delayMs, false, context, std::move(fn));
}

Scheduler::TimerId QtScheduler::periodic(qint64 periodMs, QObject *context, std::function<void()> fn)
{
    return start(periodMs, true, context, std::move(fn));
}

Scheduler::TimerId QtScheduler::start(qint64 ms, bool repeat, QObject *context, std::function<void()> fn)
{
    const TimerId id = m_next++;
    auto *timer = new QTimer;
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    timer->setInterval(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, hasContext, guard, fn = std::move(fn)]() {
        if (hasContext && !guard) {
            cancel(id);
            return;
        }
        // A single shot is finished before its callback runs, so the callback may start
        // a new timer or ask isActive() and get a truthful answer.
        std::function<void()> call = fn;
        if (!repeat)
            cancel(id);
        call();
    });
    if (context)
        QObject::connect(context, &QObject::destroyed, timer, [this, id]() { cancel(id); });
    m_timers.emplace(id, timer);
    timer->start();
    return id;
}

void QtScheduler::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    QTimer *timer = it->second;
    m_timers.erase(it);
    timer->stop();
    timer->deleteLater();
}

bool QtScheduler::isActive(TimerId id) const
{
    return m_timers.count(id) != 0;
}

ManualScheduler::ManualScheduler(qint64 startMs)
    : m_now(startMs)
{
}

Scheduler::TimerId ManualScheduler::add(qint64 delay, qint64 period, QObject *context, std::function<void()> fn)
{
    const TimerId id = m_next++;
    m_entries.emplace(id, Entry{m_now + qMax<qint64>(0, delay), period, m_order++, context != nullptr,
                                QPointer<QObject>(context), std::move(fn)});
    return id;
}

Scheduler::TimerId ManualScheduler::singleShot(qint64 delayMs, QObject *context, std::function<void()> fn)
{
    return add(delayMs, 0, context, std::move(fn));
}

Scheduler::TimerId ManualScheduler::periodic(qint64 periodMs, QObject *context, std::function<void()> fn)
{
    return add(periodMs, qMax<qint64>(1, periodMs), context, std::move(fn));
}

void ManualScheduler::cancel(TimerId id)
{
    m_entries.erase(id);
}

bool ManualScheduler::isActive(TimerId id) const
{
    return m_entries.count(id) != 0;
}

void ManualScheduler::advance(qint64 ms)
{
    const qint64 end = m_now + qMax<qint64>(0, ms);
    for (;;) {
        auto next = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.due > end)
                continue;
            if (next == m_entries.end() || it->second.due < next->second.due
                || (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == m_entries.end())
            break;
        const TimerId id = next->first;
        Entry &entry = next->second;
        m_now = qMax(m_now, entry.due);
        if (entry.hasContext && !entry.context) {
            m_entries.erase(next);
            continue;
        }
        std::function<void()> fn = entry.fn;
        if (entry.period > 0) {
            entry.due += entry.period;
            // Late after a stall: the ticks missed meanwhile are not made up.
            if (entry.due <= m_now)
                entry.due = m_now + entry.period;
            entry.order = m_order++;
        } else {
            m_entries.erase(next);
        }
        fn();
        (void)id;
    }
    m_now = end;
}

void ManualScheduler::stall(qint64 ms)
{
    m_now += qMax<qint64>(0, ms);
    advance(0);
}
