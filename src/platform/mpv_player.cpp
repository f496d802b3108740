#include "platform/mpv_player.h"

#include "platform/mpv_library.h"

#include <QDebug>
#include <QMetaObject>
#include <QThread>

#include <mpv/client.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

enum PropertyId : quint64 {
    PropPause = 1,
    PropTimePos,
    PropDuration,
    PropEofReached,
    PropPausedForCache,
    PropDisplayWidth,
    PropDisplayHeight,
};

const char *kFirstTrack = "1";

// The decoder's own default is a thread per processor plus one, up to 16. Every frame thread keeps
// its own decoding state and pictures in flight, and delays an entry's first picture by one more;
// a lesson's videos (720p, at most 1080p) decode at their rate with a few. Machines with up to four
// processors keep the default.
constexpr int kMostDecoderThreads = 5;

QByteArray decoderThreads()
{
    return QByteArray::number(std::min(QThread::idealThreadCount() + 1, kMostDecoderThreads));
}

qint64 secondsToMs(double seconds)
{
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1000.0)) : 0;
}

QByteArray secondsText(qint64 ms)
{
    return QByteArray::number(double(ms) / 1000.0, 'f', 3);
}

void commandAsync(mpv_handle *handle, std::initializer_list<const char *> args)
{
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    MpvLibrary::functions().command_async(handle, 0, argv.data());
}

} // namespace

MpvCore::~MpvCore()
{
    MpvLibrary::functions().terminate_destroy(m_handle);
}

MpvPlayer::MpvPlayer(QObject *parent)
    : MpvPlayer(Options(), parent)
{}

MpvPlayer::MpvPlayer(const Options &options, QObject *parent)
    : Player(parent)
    , m_options(options)
{
    init();
}

MpvPlayer::~MpvPlayer()
{
    dispose();
}

void MpvPlayer::init()
{
    const MpvLibrary::Functions *mpv = MpvLibrary::load();
    mpv_handle *handle = mpv ? mpv->create() : nullptr;
    if (!handle) {
        qWarning() << "mpv: the player could not be created";
        return;
    }
    auto set = [handle](const char *name, const QByteArray &value) {
        if (MpvLibrary::functions().set_option_string(handle, name, value.constData()) < 0)
            qWarning() << "mpv: option" << name << "=" << value << "refused";
    };
    set("idle", "yes");
    set("terminal", "no");
    set("config", "no");
    set("load-scripts", "no");
    set("ytdl", "no");
    set("osc", "no");
    set("input-default-bindings", "no");
    set("hwdec", "no");
    set("vd-lavc-threads", decoderThreads());
    // The network layer tries a broken transfer again by itself for a few seconds only (at once, after 1 s and 3 s):
    // a short blip passes as buffering, a longer drop ends the entry early, which the lesson tells as a failure and
    // retries itself (its own waits grow to 30 s) instead of a frozen picture for minutes.
    set("stream-lavf-o", "reconnect_delay_max=3");
    // Every entry stops on its last frame; the end shows as eof-reached instead of a move to the next entry.
    set("keep-open", "always");
    // The pause that keep-open sets at an entry's end must not carry into the next entry.
    set("reset-on-next-file", "pause");
    set("vo", m_options.video ? "libmpv" : "null");
    if (!m_options.audioOutput.isEmpty())
        set("ao", m_options.audioOutput.toUtf8());
    if (MpvLibrary::functions().initialize(handle) < 0) {
        qWarning() << "mpv: the player could not be initialised";
        MpvLibrary::functions().terminate_destroy(handle);
        return;
    }
    m_core = std::make_shared<MpvCore>(handle);
    m_seekWait = new QTimer(this);
    m_seekWait->setInterval(kSeekWaitPollMs);
    connect(m_seekWait, &QTimer::timeout, this, &MpvPlayer::checkWaitingSeek);
    m_waitClock.start();
    MpvLibrary::functions().observe_property(handle, PropPause, "pause", MPV_FORMAT_FLAG);
    MpvLibrary::functions().observe_property(handle, PropTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    MpvLibrary::functions().observe_property(handle, PropDuration, "duration", MPV_FORMAT_DOUBLE);
    MpvLibrary::functions().observe_property(handle, PropEofReached, "eof-reached", MPV_FORMAT_FLAG);
    MpvLibrary::functions().observe_property(handle, PropPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    MpvLibrary::functions().observe_property(handle, PropDisplayWidth, "dwidth", MPV_FORMAT_INT64);
    MpvLibrary::functions().observe_property(handle, PropDisplayHeight, "dheight", MPV_FORMAT_INT64);
    // Called on one of mpv's threads: it only hands over to the player's own thread.
    MpvLibrary::functions().set_wakeup_callback(
        handle, [](void *context) { static_cast<MpvPlayer *>(context)->scheduleDrain(); }, this);
}

void MpvPlayer::scheduleDrain()
{
    // mpv wakes us for every event; one queued drain at a time is enough.
    if (m_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::open(const QStringList &playlist, bool play)
{
    if (!m_core)
        return;
    m_playlist = playlist;
    if (m_playlist.isEmpty()) {
        m_pending = {};
        m_opening = false;
        commandAsync(m_core->handle(), {"stop"});
        m_index = -1;
        resetEntryState();
        emit currentIndexChanged(m_index);
        updatePlaying();
        return;
    }
    const bool changed = m_index != 0;
    m_index = 0;
    if (changed)
        emit currentIndexChanged(m_index);
    loadCurrent(play, -1);
}

void MpvPlayer::jump(int index)
{
    moveTo(index, true);
}

void MpvPlayer::cue(int index)
{
    moveTo(index, false);
}

void MpvPlayer::moveTo(int index, bool play)
{
    if (!m_core || index < 0 || index >= m_playlist.size())
        return;
    const bool changed = m_index != index;
    m_index = index;
    if (changed)
        emit currentIndexChanged(m_index);
    loadCurrent(play, -1);
}

void MpvPlayer::loadCurrent(bool play, qint64 startMs)
{
    resetEntryState();
    m_pending = {true, play, startMs};
    if (m_options.video && !m_everRendered) {
        // Loading before the render context exists would cost the entry its video track.
        updatePlaying();
        return;
    }
    issuePendingLoad();
}

void MpvPlayer::issuePendingLoad()
{
    if (!m_core || !m_pending.active || m_index < 0 || m_index >= m_playlist.size())
        return;
    const PendingLoad load = m_pending;
    m_pending = {};

    // The pause state goes with the entry: set on the player beforehand, it would be undone when the
    // previous entry ends (reset-on-next-file).
    QByteArray options = load.play ? "pause=no" : "pause=yes";
    if (load.startMs > 0)
        options += ",start=" + secondsText(load.startMs);
    const QString source = sourceFor(m_playlist.at(m_index));
    if (source != m_playlist.at(m_index))
        qDebug().noquote() << "mpv: entry" << m_index << "from the disk";
    const QByteArray url = source.toUtf8();

    mpv_node_list map{};
    const char *keys[] = {"name", "url", "flags", "options"};
    mpv_node values[4];
    const char *texts[] = {"loadfile", url.constData(), "replace", options.constData()};
    for (int i = 0; i < 4; ++i) {
        values[i].format = MPV_FORMAT_STRING;
        values[i].u.string = const_cast<char *>(texts[i]);
    }
    map.num = 4;
    map.keys = const_cast<char **>(keys);
    map.values = values;
    mpv_node command;
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &map;

    m_loadStartMs = load.startMs;
    m_endHandled = false;
    stopWaitingSeek();
    m_loadSerial += 1;
    m_currentEntryId = -1;
    m_awaitingStart = true;
    m_opening = true;
    m_openingPlay = load.play;
    m_openingPauseSet = false;
    m_seekAfterLoadMs = -1;
    MpvLibrary::functions().command_node_async(m_core->handle(), m_loadSerial, &command);
    updatePlaying();
}

void MpvPlayer::play()
{
    if (!m_core)
        return;
    if (m_pending.active) {
        m_pending.play = true;
    } else if (m_opening) {
        m_openingPlay = true;
        m_openingPauseSet = true;
    } else if (m_waitingSeekMs >= 0) {
        m_resumeAfterSeek = true; // once the place has arrived
    } else {
        // Play at the end of an entry means play it again.
        if (m_completed)
            commandAsync(m_core->handle(), {"seek", "0", "absolute"});
        setPause(false);
    }
    updatePlaying();
}

void MpvPlayer::pause()
{
    if (!m_core)
        return;
    if (m_pending.active) {
        m_pending.play = false;
    } else if (m_opening) {
        m_openingPlay = false;
        m_openingPauseSet = true;
    } else if (m_waitingSeekMs >= 0) {
        m_resumeAfterSeek = false;
    } else {
        setPause(true);
    }
    updatePlaying();
}

void MpvPlayer::playOrPause()
{
    if (m_playing)
        pause();
    else
        play();
}

void MpvPlayer::seek(qint64 ms)
{
    if (!m_core)
        return;
    ms = qMax<qint64>(0, ms);
    if (m_pending.active) {
        m_pending.startMs = ms;
        return;
    }
    if (m_opening) {
        m_seekAfterLoadMs = ms;
        return;
    }
    seekInEntry(ms, m_playing);
    if (m_completed && ms < m_durationMs)
        setCompleted(false);
}

bool MpvPlayer::streamSeekable() const
{
    int seekable = 0;
    MpvLibrary::functions().get_property(m_core->handle(), "seekable", MPV_FORMAT_FLAG, &seekable);
    return seekable != 0;
}

MpvPlayer::CacheState MpvPlayer::cacheState() const
{
    CacheState state;
    mpv_node node;
    if (MpvLibrary::functions().get_property(m_core->handle(), "demuxer-cache-state", MPV_FORMAT_NODE, &node) < 0)
        return state;
    const auto member = [](const mpv_node &map, const char *key) -> const mpv_node * {
        if (map.format != MPV_FORMAT_NODE_MAP)
            return nullptr;
        for (int i = 0; i < map.u.list->num; ++i)
            if (qstrcmp(map.u.list->keys[i], key) == 0)
                return &map.u.list->values[i];
        return nullptr;
    };
    const auto seconds = [](const mpv_node *value) {
        return value && value->format == MPV_FORMAT_DOUBLE ? secondsToMs(value->u.double_)
               : value && value->format == MPV_FORMAT_INT64 ? value->u.int64 * 1000
                                                            : -1;
    };
    if (const mpv_node *eof = member(node, "eof"))
        state.eof = eof->format == MPV_FORMAT_FLAG && eof->u.flag != 0;
    if (const mpv_node *ranges = member(node, "seekable-ranges"); ranges && ranges->format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < ranges->u.list->num; ++i) {
            const mpv_node &range = ranges->u.list->values[i];
            state.ranges.append({seconds(member(range, "start")), seconds(member(range, "end"))});
        }
    }
    MpvLibrary::functions().free_node_contents(&node);
    return state;
}

namespace {
bool covers(const QList<QPair<qint64, qint64>> &ranges, qint64 ms)
{
    // The cache's ranges start at the first packet, a little before 0 or after it.
    return std::any_of(ranges.begin(), ranges.end(), [ms](const QPair<qint64, qint64> &range) {
        return ms >= range.first - 250 && ms <= range.second;
    });
}
} // namespace

void MpvPlayer::seekInEntry(qint64 ms, bool resume)
{
    if (!m_core)
        return;
    stopWaitingSeek();
    const QByteArray target = secondsText(ms);
    if (!streamSeekable()) {
        const CacheState cache = cacheState();
        if (!covers(cache.ranges, ms)) {
            if (cache.eof) {
                qWarning().noquote() << "mpv: entry" << m_index << "cannot seek to" << target << "s";
                emit seekRefused(ms);
                return;
            }
            // The server sends the file only from its start: the place is sought once it has arrived, and the
            // entry waits for it where it is, paused.
            m_waitingSeekMs = ms;
            m_resumeAfterSeek = resume;
            m_waitingSince = m_waitClock.elapsed();
            m_waitingCacheEnd = cache.ranges.isEmpty() ? -1 : cache.ranges.last().second;
            setPause(true);
            m_seekWait->start();
            updatePlaying();
            updateBuffering();
            return;
        }
    }
    commandAsync(m_core->handle(), {"seek", target.constData(), "absolute"});
}

void MpvPlayer::checkWaitingSeek()
{
    if (m_waitingSeekMs < 0)
        return;
    if (!m_core || !m_fileActive) {
        stopWaitingSeek();
        return;
    }
    const qint64 ms = m_waitingSeekMs;
    const bool resume = m_resumeAfterSeek;
    const CacheState cache = cacheState();
    const qint64 cacheEnd = cache.ranges.isEmpty() ? -1 : cache.ranges.last().second;
    if (cacheEnd != m_waitingCacheEnd) {
        m_waitingCacheEnd = cacheEnd;
        m_waitingSince = m_waitClock.elapsed();
    }
    const bool arrived = covers(cache.ranges, ms);
    // Nothing more comes (the whole stream is in, or it has stopped arriving): the place is not there.
    const bool hopeless = !arrived && (cache.eof || m_waitClock.elapsed() - m_waitingSince > m_options.seekWaitLimitMs);
    if (!arrived && !hopeless)
        return;
    stopWaitingSeek();
    if (arrived) {
        const QByteArray target = secondsText(ms);
        commandAsync(m_core->handle(), {"seek", target.constData(), "absolute"});
    }
    if (resume)
        setPause(false);
    updatePlaying();
    if (!arrived) {
        qWarning().noquote() << "mpv: entry" << m_index << "cannot seek to" << secondsText(ms) << "s";
        emit seekRefused(ms);
    }
}

void MpvPlayer::stopWaitingSeek()
{
    if (m_waitingSeekMs < 0)
        return;
    m_waitingSeekMs = -1;
    if (m_seekWait)
        m_seekWait->stop();
    updateBuffering();
}

void MpvPlayer::entryReachedItsEnd()
{
    if (m_endHandled || !m_core)
        return;
    double seconds = 0;
    MpvLibrary::functions().get_property(m_core->handle(), "time-pos", MPV_FORMAT_DOUBLE, &seconds);
    const qint64 at = secondsToMs(seconds);
    // An entry whose stream ended well before its length did not play: its transfer was cut short, or the file
    // could not be read while it arrived. So did one that ended without ever moving from its start.
    const bool early = m_durationMs > 0 ? m_durationMs - at > std::max<qint64>(kEarlyEndMs, m_durationMs / 100)
                                        : at <= 0;
    if (!early) {
        setCompleted(true);
        return;
    }
    m_endHandled = true;
    const QString message = QStringLiteral("the entry ended at %1 s of %2 s")
                                .arg(double(at) / 1000.0, 0, 'f', 1)
                                .arg(double(m_durationMs) / 1000.0, 0, 'f', 1);
    qWarning().noquote() << "mpv: entry" << m_index << "failed:" << message;
    updatePlaying();
    emit error(m_index, message);
}

void MpvPlayer::setRate(double rate)
{
    if (!m_core || !(rate > 0))
        return;
    double value = rate;
    MpvLibrary::functions().set_property_async(m_core->handle(), 0, "speed", MPV_FORMAT_DOUBLE, &value);
    if (!qFuzzyCompare(m_rate, rate)) {
        m_rate = rate;
        emit rateChanged(m_rate);
    }
}

void MpvPlayer::dispose()
{
    if (!m_core)
        return;
    mpv_handle *handle = m_core->handle();
    MpvLibrary::functions().set_wakeup_callback(handle, nullptr, nullptr);
    // Silence at once; a render context may keep the core itself alive a little longer.
    commandAsync(handle, {"stop"});
    stopWaitingSeek();
    m_core.reset();
    m_pending = {};
    emit disposed();
}

void MpvPlayer::renderContextAttached()
{
    if (!m_core)
        return;
    ++m_renderContexts;
    const bool first = !m_everRendered;
    m_everRendered = true;
    if (first) {
        issuePendingLoad();
    } else if (m_fileActive) {
        // A render context that went away took the entry's video with it ("vid" became "no"); select the video
        // track again ("auto" would only deselect within a running entry). Track ids count per type from 1.
        char *vid = MpvLibrary::functions().get_property_string(m_core->handle(), "vid");
        if (vid && qstrcmp(vid, "no") == 0)
            MpvLibrary::functions().set_property_async(m_core->handle(), 0, "vid", MPV_FORMAT_STRING, &kFirstTrack);
        MpvLibrary::functions().free(vid);
    }
}

void MpvPlayer::renderContextDetached()
{
    m_renderContexts = qMax(0, m_renderContexts - 1);
}

void MpvPlayer::setPause(bool pause)
{
    if (!m_core)
        return;
    int flag = pause ? 1 : 0;
    MpvLibrary::functions().set_property_async(m_core->handle(), 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::drainEvents()
{
    m_drainQueued = false;
    while (m_core) {
        mpv_event *event = MpvLibrary::functions().wait_event(m_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
}

void MpvPlayer::handleEvent(const mpv_event *event)
{
    switch (event->event_id) {
    case MPV_EVENT_COMMAND_REPLY: {
        if (event->reply_userdata != m_loadSerial || m_loadSerial == 0)
            break;
        const auto *reply = static_cast<const mpv_event_command *>(event->data);
        if (event->error < 0) {
            m_awaitingStart = m_opening = false;
            updatePlaying();
            emit error(m_index, QString::fromUtf8(MpvLibrary::functions().error_string(event->error)));
            break;
        }
        if (reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
            const mpv_node_list *map = reply->result.u.list;
            for (int i = 0; i < map->num; ++i) {
                if (qstrcmp(map->keys[i], "playlist_entry_id") == 0 && map->values[i].format == MPV_FORMAT_INT64)
                    m_currentEntryId = map->values[i].u.int64;
            }
        }
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event->data);
        const bool current = m_currentEntryId >= 0 ? start->playlist_entry_id == m_currentEntryId : m_awaitingStart;
        if (!current)
            break;
        m_awaitingStart = false;
        m_fileActive = true;
        m_loading = true;
        updateBuffering();
        emit fileStarted();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (!m_fileActive || !m_opening)
            break;
        m_opening = false;
        if (m_openingPauseSet)
            setPause(!m_openingPlay);
        if (m_seekAfterLoadMs >= 0) {
            const qint64 ms = m_seekAfterLoadMs;
            m_seekAfterLoadMs = -1;
            seekInEntry(ms, m_openingPlay);
        } else if (m_loadStartMs > 0 && !streamSeekable()) {
            // The start asked for could not be taken: the stream plays from its start only.
            seekInEntry(m_loadStartMs, m_openingPlay);
        }
        updatePlaying();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (!m_fileActive)
            break;
        m_loading = false;
        updateBuffering();
        emit playbackRestarted();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event->data);
        if (m_currentEntryId < 0 || end->playlist_entry_id != m_currentEntryId)
            break;
        m_fileActive = false;
        m_opening = false;
        m_awaitingStart = false;
        m_loading = false;
        updateBuffering();
        updatePlaying();
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            qWarning().noquote() << "mpv: entry" << m_index << "failed:" << MpvLibrary::functions().error_string(end->error);
            emit error(m_index, QString::fromUtf8(MpvLibrary::functions().error_string(end->error)));
        }
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event->data);
        handleProperty(event->reply_userdata, property->data, property->format);
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::handleProperty(quint64 id, const void *data, int format)
{
    const bool flag = format == MPV_FORMAT_FLAG && *static_cast<const int *>(data) != 0;
    const bool hasDouble = format == MPV_FORMAT_DOUBLE;
    const double number = hasDouble ? *static_cast<const double *>(data) : 0.0;
    switch (id) {
    case PropPause:
        m_mpvPause = flag;
        updatePlaying();
        break;
    case PropPausedForCache:
        m_pausedForCache = flag;
        updateBuffering();
        break;
    case PropTimePos:
        // Until the new entry starts these still describe the one before it.
        if (!m_awaitingStart && hasDouble)
            setPosition(secondsToMs(number));
        break;
    case PropDuration:
        if (!m_awaitingStart)
            setDuration(hasDouble ? secondsToMs(number) : 0);
        break;
    case PropEofReached:
        if (m_awaitingStart)
            break;
        if (flag)
            entryReachedItsEnd();
        else
            setCompleted(false);
        break;
    case PropDisplayWidth:
    case PropDisplayHeight: {
        // Kept across entries: the output keeps its size while the next entry opens.
        if (format != MPV_FORMAT_INT64)
            break;
        const int value = int(*static_cast<const int64_t *>(data));
        QSize size = m_videoSize;
        if (id == PropDisplayWidth)
            size.setWidth(value);
        else
            size.setHeight(value);
        if (size != m_videoSize) {
            m_videoSize = size;
            emit videoSizeChanged(m_videoSize);
        }
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::updatePlaying()
{
    bool playing = false;
    if (m_core) {
        if (m_pending.active)
            playing = false;
        else if (m_opening)
            playing = m_openingPlay;
        else if (m_waitingSeekMs >= 0)
            playing = m_resumeAfterSeek;
        else
            playing = m_fileActive && !m_mpvPause;
    }
    if (playing != m_playing) {
        m_playing = playing;
        emit this->playing(m_playing);
    }
}

void MpvPlayer::updateBuffering()
{
    // A seek waiting for its place to arrive waits for data as well.
    const bool buffering = m_loading || m_pausedForCache || m_waitingSeekMs >= 0;
    if (buffering != m_buffering) {
        m_buffering = buffering;
        emit this->buffering(m_buffering);
    }
}

void MpvPlayer::setCompleted(bool completed)
{
    if (completed != m_completed) {
        m_completed = completed;
        emit this->completed(m_completed);
    }
}

void MpvPlayer::setPosition(qint64 ms)
{
    if (ms != m_positionMs) {
        m_positionMs = ms;
        emit position(m_positionMs);
    }
}

void MpvPlayer::setDuration(qint64 ms)
{
    if (ms != m_durationMs) {
        m_durationMs = ms;
        emit duration(m_durationMs);
    }
}

void MpvPlayer::resetEntryState()
{
    setCompleted(false);
    setPosition(0);
    setDuration(0);
}
