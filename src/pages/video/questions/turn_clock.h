#pragma once

#include "utils/scheduler.h"

#include <QObject>

#include <functional>

// The two clocks of a student's turn, read from the scheduler's monotonic clock rather than counted in timer ticks:
// a thread that stalls (a question with pictures on a slow classroom PC) loses ticks, never time.
//   countdown  shows `seconds` at its start and one less each whole second after; it expires a second after it
//              showed 0, so a limit of L seconds gives L + 1 seconds in all;
//   stopwatch  the time since the turn began, rounded down to 100 ms.
class TurnClock
{
public:
    static constexpr qint64 kSecondMs = 1000;
    static constexpr qint64 kStopwatchMs = 100;

    struct Listener
    {
        std::function<void(int seconds)> countdownShown;
        std::function<void()> countdownExpired;
        std::function<void(int ms)> stopwatchShown;
    };

    TurnClock(QObject *context, Listener listener);
    ~TurnClock();
    TurnClock(const TurnClock &) = delete;
    TurnClock &operator=(const TurnClock &) = delete;

    // Starts the countdown at `seconds`, in place of a running one.
    void startCountdown(int seconds);
    void stopCountdown();
    bool isCountingDown() const;
    // The whole seconds left now (0 from the last second on); the last start's value when stopped.
    int secondsLeft() const;

    void startStopwatch();
    void stopStopwatch();
    bool isTiming() const;
    // Milliseconds since the stopwatch started, in steps of 100; 0 when it is not running.
    int elapsedMs() const;

private:
    void scheduleTick();
    void tick();

    QObject *m_context;
    Listener m_listener;
    Scheduler::TimerId m_countdownTimer = 0;
    qint64 m_countdownStart = 0;
    int m_countdownSeconds = 0;
    Scheduler::TimerId m_stopwatchTimer = 0;
    qint64 m_stopwatchStart = 0;
};
