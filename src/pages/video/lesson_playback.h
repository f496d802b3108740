#pragma once

#include "utils/scheduler.h"

#include <QObject>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>

class Player;

// The lesson's two playlists (high and standard definition, one entry per segment, so a segment index is also a
// playlist index) and its player: opening, the player's events turned into observable values, the definition and
// speed switches, and the first picture that takes the loading indicator away.
class LessonPlayback : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;
    using PlayerFactory = std::function<Player *(QObject *parent)>;

    // After the player stops waiting for data the picture still has to reach the screen; the loading indicator stays
    // this much longer so that it does not uncover a black frame.
    static constexpr qint64 kIndicatorDelayMs = 500;
    // A definition switch reopens the playlist; the entry must have started loading before the remembered position
    // can be sought, and the player gives no event for that moment.
    static constexpr qint64 kQualitySeekDelayMs = 1200;
    // Said once per entry when a seek cannot be made (a server without range requests, the place not arrived).
    static inline const QString kSeekRefused = QStringLiteral("该视频暂不支持跳转到这里，请稍后再试");

    // An empty factory plays through libmpv; tests hand in one that makes a fake player.
    explicit LessonPlayback(PlayerFactory playerFactory, QObject *parent = nullptr);

    // The player, created on first use; null once closed.
    Player *player();
    bool isClosed() const { return m_closed; }
    // Pauses and releases the player; every later command is dropped.
    void close();

    // One entry per segment: a video segment's "src" on `host`, the site's page for any other kind.
    static QStringList playlistFor(const QString &host, const Json &segments);
    void setVideoUrls(const QStringList &entries);
    void setSdVideoUrls(const QStringList &entries);
    // Opens the high-definition playlist, paused on entry 0, and follows the player's events.
    void open();
    // From the first buffering on, every end of buffering takes the loading indicator away.
    void watchBuffering();

    // What the current segment does with its entry while the definition changes: its video is on screen and
    // plays; it is shown as its slide, so the entry is only made ready, paused; or it is no video at all and its
    // entry is a placeholder never to be loaded.
    enum class EntryUse { Shown, Hidden, None };
    // Reopens the playlist in the other definition on entry `index` and, kQualitySeekDelayMs later, seeks the
    // position it had (not for EntryUse::None).
    void changeQuality(int index, EntryUse use);
    // The segment changed: a remembered position belongs to the entry that was left.
    void cancelQualitySeek();
    void changeVideoSpeed();
    void playOrPause();
    void play();
    void pause();
    void jump(int index);
    void seek(qint64 ms);

    // The player as it reports itself now (false / 0 without one).
    bool playerIsPlaying() const;
    qint64 playerPositionMs() const;
    qint64 playerDurationMs() const;

    const QStringList &videoUrls() const { return m_videoUrls; }
    const QStringList &sdVideoUrls() const { return m_sdVideoUrls; }
    int entryCount() const { return int(m_videoUrls.size()); }
    bool isHD() const { return m_isHD; }
    double speed() const { return m_speed; }
    bool isPlaying() const { return m_isPlaying; }
    bool showPlayButton() const { return m_showPlayButton; }
    void setShowPlayButton(bool show);
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    // Played share of the entry in whole seconds (position ÷ duration), 0 while the duration is 0.
    double playbackProgress() const;

signals:
    void videoUrlsChanged();
    void sdVideoUrlsChanged();
    void isHDChanged();
    void speedChanged();
    void isPlayingChanged();
    void showPlayButtonChanged();
    void positionChanged();
    void durationChanged();
    void playbackProgressChanged();
    // The current entry has played to its end.
    void entryCompleted();

private:
    void withPlayer(const std::function<void(Player *)> &command);
    void listen();
    void setPlaying(bool playing);

    PlayerFactory m_playerFactory;
    Player *m_player = nullptr;
    bool m_closed = false;
    bool m_listening = false;
    bool m_bufferingSeen = false;
    Scheduler::TimerId m_qualitySeek = 0;
    qint64 m_qualitySeekMs = 0;
    bool m_seekRefusalTold = false; // for the entry now loaded

    QStringList m_videoUrls;
    QStringList m_sdVideoUrls;
    bool m_isHD = true;
    double m_speed = 1.0;
    bool m_isPlaying = true;
    bool m_showPlayButton = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
};
