#include "pages/video/lesson_playback.h"

#include "app/loading_overlay.h"
#include "components/toast.h"
#include "pages/video/lesson_content.h"
#include "platform/mpv_player.h"
#include "platform/player.h"
#include "utils/config.h"
#include "utils/scheduler.h"

#include <algorithm>

LessonPlayback::LessonPlayback(PlayerFactory playerFactory, QObject *parent)
    : QObject(parent), m_playerFactory(std::move(playerFactory))
{
    if (!m_playerFactory)
        m_playerFactory = [](QObject *owner) -> Player * {
            return new MpvPlayer({true, AppConfig::current().audioOutput}, owner);
        };
    connect(this, &LessonPlayback::positionChanged, this, &LessonPlayback::playbackProgressChanged);
    connect(this, &LessonPlayback::durationChanged, this, &LessonPlayback::playbackProgressChanged);
}

Player *LessonPlayback::player()
{
    if (m_closed)
        return nullptr;
    if (!m_player)
        m_player = m_playerFactory(this);
    return m_player;
}

void LessonPlayback::close()
{
    if (m_closed)
        return;
    if (m_player) {
        m_player->pause();
        m_player->dispose();
    }
    m_closed = true;
}

void LessonPlayback::withPlayer(const std::function<void(Player *)> &command)
{
    if (Player *p = player())
        command(p);
}

QStringList LessonPlayback::playlistFor(const QString &host, const Json &segments)
{
    QStringList entries;
    const QString site = AppConfig::current().siteUrl;
    for (const Json &segment : segments)
        entries.append(LessonContent::segmentType(segment) == QLatin1String("video")
                           ? host + LessonContent::dataString(segment, "src")
                           : site);
    return entries;
}

void LessonPlayback::setVideoUrls(const QStringList &entries)
{
    m_videoUrls = entries;
    emit videoUrlsChanged();
}

void LessonPlayback::setSdVideoUrls(const QStringList &entries)
{
    m_sdVideoUrls = entries;
    emit sdVideoUrlsChanged();
}

void LessonPlayback::open()
{
    // A lesson without segments has nothing to open.
    if (m_videoUrls.isEmpty())
        return;
    m_seekRefusalTold = false;
    withPlayer([this](Player *p) { p->open(m_videoUrls, false); });
    listen();
    // The player reports changes only; a lesson opened paused has to show its play button from the start.
    if (Player *p = player()) {
        setPlaying(p->isPlaying());
        setShowPlayButton(!m_isPlaying);
    }
}

void LessonPlayback::listen()
{
    Player *p = player();
    if (!p || m_listening)
        return;
    m_listening = true;
    connect(p, &Player::playing, this, [this](bool playing) {
        setPlaying(playing);
        setShowPlayButton(!playing);
    });
    connect(p, &Player::position, this, [this](qint64 ms) {
        if (m_position == ms)
            return;
        m_position = ms;
        emit positionChanged();
    });
    connect(p, &Player::completed, this, [this](bool completed) {
        if (completed && !m_closed)
            emit entryCompleted();
    });
    connect(p, &Player::seekRefused, this, [this](qint64) {
        // A drag that cannot land is said once; the teacher's next drags on the same entry would only repeat it.
        if (m_seekRefusalTold || m_closed)
            return;
        m_seekRefusalTold = true;
        Toast::show(kSeekRefused);
    });
    connect(p, &Player::duration, this, [this](qint64 ms) {
        // An entry being opened reports 0; the length shown stays until the new one is known.
        if (ms == 0 || m_duration == ms)
            return;
        m_duration = ms;
        emit durationChanged();
    });
}

void LessonPlayback::watchBuffering()
{
    Player *p = player();
    if (!p)
        return;
    connect(p, &Player::buffering, this, [this](bool buffering) {
        if (buffering) {
            m_bufferingSeen = true;
        } else if (m_bufferingSeen) {
            Scheduler::instance()->singleShot(kIndicatorDelayMs, this, [] { LoadingOverlay::instance()->dismiss(); });
        }
    });
}

void LessonPlayback::changeQuality(int index, EntryUse use)
{
    // Switched again before the last switch has sought: the entry has not got back to its position yet, so that
    // switch's position is the one to come back to.
    const qint64 remembered = m_qualitySeek ? m_qualitySeekMs : m_position;
    cancelQualitySeek();
    const QStringList entries = m_isHD ? m_sdVideoUrls : m_videoUrls;
    m_isHD = !m_isHD;
    emit isHDChanged();
    Player *p = player();
    if (!p)
        return;
    // In slide mode the player may still hold the entry where slide mode began: its position says nothing about
    // the segment now current.
    const bool positionOfThisEntry = p->currentIndex() == index;
    m_seekRefusalTold = false;
    p->open(entries, use == EntryUse::Shown);
    if (use == EntryUse::Shown)
        p->jump(index);
    else if (use == EntryUse::Hidden)
        p->cue(index); // the slide stays on screen without the video's sound behind it
    if (use == EntryUse::None || !positionOfThisEntry)
        return;
    m_qualitySeekMs = remembered;
    m_qualitySeek = Scheduler::instance()->singleShot(kQualitySeekDelayMs, this, [this, remembered] {
        m_qualitySeek = 0;
        withPlayer([remembered](Player *p) { p->seek(remembered); });
    });
}

void LessonPlayback::cancelQualitySeek()
{
    if (m_qualitySeek)
        Scheduler::instance()->cancel(m_qualitySeek);
    m_qualitySeek = 0;
}

void LessonPlayback::changeVideoSpeed()
{
    double next = 1.0;
    if (qFuzzyCompare(m_speed, 1.0))
        next = 1.25;
    else if (qFuzzyCompare(m_speed, 1.25))
        next = 1.5;
    else if (qFuzzyCompare(m_speed, 1.5))
        next = 0.75;
    if (!qFuzzyCompare(m_speed, next)) {
        m_speed = next;
        emit speedChanged();
    }
    withPlayer([next](Player *p) { p->setRate(next); });
}

void LessonPlayback::playOrPause()
{
    withPlayer([](Player *p) { p->playOrPause(); });
}

void LessonPlayback::play()
{
    withPlayer([](Player *p) { p->play(); });
}

void LessonPlayback::pause()
{
    withPlayer([](Player *p) { p->pause(); });
}

void LessonPlayback::jump(int index)
{
    m_seekRefusalTold = false;
    withPlayer([index](Player *p) { p->jump(index); });
}

void LessonPlayback::seek(qint64 ms)
{
    withPlayer([ms](Player *p) { p->seek(ms); });
}

bool LessonPlayback::playerIsPlaying() const
{
    return m_player && !m_closed ? m_player->isPlaying() : false;
}

qint64 LessonPlayback::playerPositionMs() const
{
    return m_player && !m_closed ? m_player->positionMs() : 0;
}

qint64 LessonPlayback::playerDurationMs() const
{
    return m_player && !m_closed ? m_player->durationMs() : 0;
}

void LessonPlayback::setShowPlayButton(bool show)
{
    if (m_showPlayButton == show)
        return;
    m_showPlayButton = show;
    emit showPlayButtonChanged();
}

void LessonPlayback::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    emit isPlayingChanged();
}

double LessonPlayback::playbackProgress() const
{
    const qint64 total = m_duration / 1000;
    return total > 0 ? std::min(1.0, double(m_position / 1000) / double(total)) : 0.0;
}
