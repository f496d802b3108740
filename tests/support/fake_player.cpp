#include "fake_player.h"

bool FakePlayer::record(const QString &call)
{
    if (m_disposed) {
        m_calls << QStringLiteral("late:") + call;
        return false;
    }
    m_calls << call;
    return true;
}

int FakePlayer::openCount() const
{
    int n = 0;
    for (const QString &call : m_calls)
        n += call.startsWith(QLatin1String("open(")) ? 1 : 0;
    return n;
}

void FakePlayer::open(const QStringList &playlist, bool play)
{
    if (!record(QStringLiteral("open(%1,%2)").arg(playlist.size()).arg(play ? "true" : "false")))
        return;
    m_playlist = playlist;
    const int index = playlist.isEmpty() ? -1 : 0;
    enter(index, play && index >= 0);
}

void FakePlayer::enter(int index, bool playing)
{
    if (index >= 0 && index < m_playlist.size())
        m_sources << sourceFor(m_playlist.at(index));
    if (index != m_index) {
        m_index = index;
        emit currentIndexChanged(m_index);
    }
    m_positionMs = 0;
    m_completed = false;
    m_playing = playing;
}

void FakePlayer::jump(int index)
{
    if (record(QStringLiteral("jump(%1)").arg(index)) && index >= 0 && index < m_playlist.size())
        enter(index, true);
}

void FakePlayer::cue(int index)
{
    if (record(QStringLiteral("cue(%1)").arg(index)) && index >= 0 && index < m_playlist.size())
        enter(index, false);
}

void FakePlayer::play()
{
    if (record(QStringLiteral("play")))
        m_playing = true;
}

void FakePlayer::pause()
{
    if (record(QStringLiteral("pause")))
        m_playing = false;
}

void FakePlayer::playOrPause()
{
    if (record(QStringLiteral("playOrPause")))
        m_playing = !m_playing;
}

void FakePlayer::seek(qint64 ms)
{
    if (record(QStringLiteral("seek(%1)").arg(ms)))
        m_positionMs = ms;
}

void FakePlayer::setRate(double rate)
{
    if (!record(QStringLiteral("setRate(%1)").arg(rate)))
        return;
    if (rate != m_rate) {
        m_rate = rate;
        emit rateChanged(m_rate);
    }
}

void FakePlayer::dispose()
{
    if (record(QStringLiteral("dispose")))
        m_disposed = true;
}

void FakePlayer::emitPlaying(bool playing)
{
    m_playing = playing;
    emit this->playing(playing);
}

void FakePlayer::emitPosition(qint64 ms)
{
    m_positionMs = ms;
    emit position(ms);
}

void FakePlayer::emitDuration(qint64 ms)
{
    m_durationMs = ms;
    emit duration(ms);
}

void FakePlayer::emitCompleted(bool completed)
{
    m_completed = completed;
    emit this->completed(completed);
}

void FakePlayer::emitBuffering(bool buffering)
{
    m_buffering = buffering;
    emit this->buffering(buffering);
}

void FakePlayer::emitError(int index, const QString &message)
{
    emit error(index, message);
}

void FakePlayer::emitSeekRefused(qint64 ms)
{
    emit seekRefused(ms);
}
