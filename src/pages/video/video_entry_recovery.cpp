#include "pages/video/video_entry_recovery.h"

#include "platform/player.h"

#include <QDebug>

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
    if (m_retrying && !m_triedOther && m_hooks.hasOtherQuality()) {
        // The retry in the quality in use failed as well: the other one may be served where this one is not.
        m_triedOther = true;
        qDebug().noquote() << "视频加载失败，换清晰度重试: " << index;
        m_hooks.switchQuality();
        return;
    }
    m_retrying = false;
    setFailed(true);
}

void VideoEntryRecovery::retry()
{
    if (!m_failed)
        return;
    m_retrying = true;
    m_triedOther = false;
    setFailed(false);
    m_hooks.reopen();
}

void VideoEntryRecovery::entryOpened()
{
    m_retrying = false;
    setFailed(false);
}

void VideoEntryRecovery::entryChanged()
{
    m_retrying = false;
    setFailed(false);
}
