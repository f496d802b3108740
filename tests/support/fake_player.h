// A player for controller tests: records every command in order and lets the test raise each event. State
// follows the commands the way a real player's would once it has caught up (play sets playing, jump moves the
// index), so a controller that reads the state back sees what it asked for.
#pragma once

#include "platform/player.h"

#include <QString>
#include <QStringList>

class FakePlayer : public Player
{
    Q_OBJECT

public:
    using Player::Player;

    void open(const QStringList &playlist, bool play) override;
    void jump(int index) override;
    void cue(int index) override;
    void play() override;
    void pause() override;
    void playOrPause() override;
    void seek(qint64 ms) override;
    void setRate(double rate) override;
    void dispose() override;

    bool isPlaying() const override { return m_playing; }
    qint64 positionMs() const override { return m_positionMs; }
    qint64 durationMs() const override { return m_durationMs; }
    bool isBuffering() const override { return m_buffering; }
    bool isCompleted() const override { return m_completed; }
    int currentIndex() const override { return m_index; }
    double rate() const override { return m_rate; }
    QStringList playlist() const override { return m_playlist; }
    bool isDisposed() const override { return m_disposed; }

    // Commands received, oldest first, e.g. "open(2,false)", "jump(1)", "cue(1)", "play", "pause", "playOrPause",
    // "seek(1500)", "setRate(1.25)", "dispose". Calls after dispose are recorded with the prefix "late:".
    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    int count(const QString &call) const { return int(m_calls.count(call)); }
    QString lastCall() const { return m_calls.isEmpty() ? QString() : m_calls.last(); }
    int openCount() const;
    // Where each entry made current was read from (its address, or what the source resolver gave), oldest first.
    QStringList sources() const { return m_sources; }

    // Events as the real player would raise them; each also updates the matching state.
    void emitPlaying(bool playing);
    void emitPosition(qint64 ms);
    void emitDuration(qint64 ms);
    void emitCompleted(bool completed);
    void emitBuffering(bool buffering);
    void emitError(int index, const QString &message = QStringLiteral("loading failed"));
    void emitSeekRefused(qint64 ms);

private:
    bool record(const QString &call); // false once disposed
    // Onto an entry from its start, as the real player is once it has loaded it.
    void enter(int index, bool playing);

    QStringList m_calls;
    QStringList m_sources;
    QStringList m_playlist;
    int m_index = -1;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_completed = false;
    bool m_disposed = false;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    double m_rate = 1.0;
};
