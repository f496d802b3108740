#pragma once

#include "utils/scheduler.h"

#include <QObject>

#include <functional>

class Player;

// What the lesson screen does when the video entry it shows cannot be played (a missing, corrupt or empty file, a
// network drop that outlasts what was loaded): it says so (`failed`) instead of leaving a black picture, and
// `retry()` opens the entry again. When that attempt fails too and the lesson has the entry in the other quality,
// the other quality is tried before the failure is shown again. While the failure is shown the entry is also tried
// again without a tap, after kFirstWaitMs, then waits doubling up to kLastWaitMs (the failure stays shown meanwhile).
// Every attempt goes on from where the entry stopped. An entry that reports its length has opened and clears the
// failure; so does moving to another segment. Errors of entries other than the current one are not the screen's
// concern.
class VideoEntryRecovery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)

public:
    struct Hooks
    {
        std::function<int()> currentEntry;        // the entry the screen shows
        std::function<void(qint64)> reopen;       // opens that entry again, in the quality in use, from a place (ms)
        std::function<bool()> hasOtherQuality;    // the lesson has that entry in the other quality
        std::function<void()> switchQuality;      // opens that entry in the other quality
        std::function<qint64()> position = {};    // where playback of that entry is (none: from its start)
    };

    static constexpr qint64 kFirstWaitMs = 2000;
    static constexpr qint64 kLastWaitMs = 30000;

    explicit VideoEntryRecovery(Hooks hooks, QObject *parent = nullptr);

    // Follows the player's errors and opened entries.
    void watch(Player *player);

    bool failed() const { return m_failed; }
    Q_INVOKABLE void retry();
    // The screen moved to another segment.
    void entryChanged();

    void playerFailed(int index);
    void entryOpened();

signals:
    void failedChanged();

private:
    void setFailed(bool failed);
    void scheduleAutomaticRetry();
    void stopAutomaticRetries();

    Hooks m_hooks;
    bool m_failed = false;
    bool m_retrying = false;
    bool m_triedOther = false;
    qint64 m_resumeMs = -1; // where the entry stopped, while it has not opened again
    qint64 m_waitMs = kFirstWaitMs;
    Scheduler::TimerId m_automatic = 0;
};
