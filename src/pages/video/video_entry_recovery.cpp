#include "pages/video/video_entry_recovery.h"

#include "platform/player.h"

#include <QDebug>

#include <algorithm>

VideoEntryRecovery::VideoEntryRecovery(Hooks hooks, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
}

void VideoEntryRecovery::watch(Player *player)
{
    if (!player)
        return;
    connect(player, &Player::error, this, [this](int index, const QString &) { playerFailed(index); });
    connect(player, &Player::duration, this, [this](qint64 ms) {
        if (ms > 0)
            entryOpened();
    });
}

void VideoEntryRecovery::setFailed(bool failed)
{
    if (m_failed == failed)
        return;
    m_failed = failed;
    emit failedChanged();
}

void VideoEntryRecovery::playerFailed(int index)
{
    if (index != m_hooks.currentEntry())
        return;
    // Where it stopped: every later attempt goes on from there (a failed attempt starts nowhere new).
    if (m_resumeMs < 0)
        m_resumeMs = m_hooks.position ? std::max<qint64>(0, m_hooks.position()) : 0;
    if (m_retrying && !m_triedOther && m_hooks.hasOtherQuality()) {
        // The retry in the quality in use failed as well: the other one may be served where this one is not.
        m_triedOther = true;
        qDebug().noquote() << "视频加载失败，换清晰度重试: " << index;
        m_hooks.switchQuality();
        return;
    }
    m_retrying = false;
    setFailed(true);
    scheduleAutomaticRetry();
}

void VideoEntryRecovery::retry()
{
    if (!m_failed)
        return;
    stopAutomaticRetries();
    m_retrying = true;
    m_triedOther = false;
    setFailed(false);
    m_hooks.reopen(std::max<qint64>(0, m_resumeMs));
}

void VideoEntryRecovery::scheduleAutomaticRetry()
{
    if (m_automatic)
        return;
    const qint64 wait = m_waitMs;
    m_waitMs = std::min(m_waitMs * 2, kLastWaitMs);
    m_automatic = Scheduler::instance()->singleShot(wait, this, [this] {
        m_automatic = 0;
        if (!m_failed)
            return;
        qDebug().noquote() << "视频加载失败，自动重试: " << m_hooks.currentEntry();
        // The failure stays on the screen until the entry has opened.
        m_hooks.reopen(std::max<qint64>(0, m_resumeMs));
    });
}

void VideoEntryRecovery::stopAutomaticRetries()
{
    if (m_automatic)
        Scheduler::instance()->cancel(m_automatic);
    m_automatic = 0;
    m_waitMs = kFirstWaitMs;
}

void VideoEntryRecovery::entryOpened()
{
    m_retrying = false;
    m_resumeMs = -1;
    stopAutomaticRetries();
    setFailed(false);
}

void VideoEntryRecovery::entryChanged()
{
    m_retrying = false;
    m_resumeMs = -1;
    stopAutomaticRetries();
    setFailed(false);
}
