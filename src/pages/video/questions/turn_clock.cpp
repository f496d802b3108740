#include "pages/video/questions/turn_clock.h"

#include <algorithm>
#include <limits>

namespace {
qint64 now()
{
    return Scheduler::instance()->monotonicMs();
}
} // namespace

TurnClock::TurnClock(QObject *context, Listener listener)
    : m_context(context), m_listener(std::move(listener))
{
}

TurnClock::~TurnClock()
{
    stopCountdown();
    stopStopwatch();
}

void TurnClock::startCountdown(int seconds)
{
    stopCountdown();
    m_countdownSeconds = std::max(0, seconds);
    m_countdownStart = now();
    scheduleTick();
}

void TurnClock::stopCountdown()
{
    if (m_countdownTimer)
        Scheduler::instance()->cancel(m_countdownTimer);
    m_countdownTimer = 0;
}

bool TurnClock::isCountingDown() const
{
    return m_countdownTimer && Scheduler::instance()->isActive(m_countdownTimer);
}

int TurnClock::secondsLeft() const
{
    if (!isCountingDown())
        return m_countdownSeconds;
    const qint64 passed = (now() - m_countdownStart) / kSecondMs;
    return int(std::max<qint64>(0, m_countdownSeconds - passed));
}

// The next whole second of the count, from its start: a late tick does not push the later ones back.
void TurnClock::scheduleTick()
{
    const qint64 passed = std::max<qint64>(0, now() - m_countdownStart) / kSecondMs;
    const qint64 due = m_countdownStart + (passed + 1) * kSecondMs;
    m_countdownTimer = Scheduler::instance()->singleShot(std::max<qint64>(0, due - now()), m_context, [this] {
        m_countdownTimer = 0;
        tick();
    });
}

void TurnClock::tick()
{
    const qint64 passed = std::max<qint64>(0, now() - m_countdownStart) / kSecondMs;
    if (passed > m_countdownSeconds) {
        if (m_listener.countdownExpired)
            m_listener.countdownExpired();
        return;
    }
    scheduleTick();
    if (m_listener.countdownShown)
        m_listener.countdownShown(int(m_countdownSeconds - passed));
}

void TurnClock::startStopwatch()
{
    stopStopwatch();
    m_stopwatchStart = now();
    m_stopwatchTimer = Scheduler::instance()->periodic(kStopwatchMs, m_context, [this] {
        if (m_listener.stopwatchShown)
            m_listener.stopwatchShown(elapsedMs());
    });
}

void TurnClock::stopStopwatch()
{
    if (m_stopwatchTimer)
        Scheduler::instance()->cancel(m_stopwatchTimer);
    m_stopwatchTimer = 0;
}

bool TurnClock::isTiming() const
{
    return m_stopwatchTimer && Scheduler::instance()->isActive(m_stopwatchTimer);
}

int TurnClock::elapsedMs() const
{
    if (!isTiming())
        return 0;
    const qint64 ms = std::max<qint64>(0, now() - m_stopwatchStart) / kStopwatchMs * kStopwatchMs;
    return int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
}
