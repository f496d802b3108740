// The lesson's video player on libmpv.
//
// mpv is handed one entry at a time: with a whole playlist it would skip past an entry that fails to load, and
// the lesson must stay on the segment the teacher is on. Each entry stops at its end (keep-open), which is what
// "entry completed" means here. With a video output, the first entry is loaded only once a render context exists
// (`MpvVideoItem`); loading earlier makes mpv give up the video track of that entry.
#pragma once

#include "platform/player.h"

#include <QPointer>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSize>
#include <QTimer>
#include <QString>

#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_event;

// One libmpv core. Shared by the player and a render context made on it: a render context must be freed before
// its core is destroyed, and the two are released on different occasions (the player by its owner, the render
// context by the scene graph), so the core goes when the last of them lets go.
class MpvCore
{
public:
    explicit MpvCore(mpv_handle *handle)
        : m_handle(handle)
    {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;
    mpv_handle *handle() const { return m_handle; }

private:
    mpv_handle *m_handle;
};

class MpvPlayer : public Player
{
    Q_OBJECT

public:
    struct Options
    {
        bool video = true;   // draw through an MpvVideoItem (vo=libmpv); false: decode without output (vo=null)
        QString audioOutput; // mpv's "ao"; empty: mpv's default (the system's sound output)
        // A seek waiting for its place in a stream without ranges gives up when the stream has brought nothing for
        // this long.
        int seekWaitLimitMs = 15000;
    };

    // An entry that ends more than this (or a hundredth of its length, if more) before its length has failed.
    static constexpr qint64 kEarlyEndMs = 2000;
    // A seek waiting for its place in a stream without ranges looks this often.
    static constexpr int kSeekWaitPollMs = 200;

    explicit MpvPlayer(QObject *parent = nullptr);
    explicit MpvPlayer(const Options &options, QObject *parent = nullptr);
    ~MpvPlayer() override;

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
    bool isDisposed() const override { return !m_core; }

    bool hasVideoOutput() const { return m_options.video; }
    // Display size of the video (aspect applied); invalid until the first entry's video is known.
    QSize videoSize() const { return m_videoSize; }
    // The core, for a render context; null once disposed or when creating mpv failed.
    std::shared_ptr<MpvCore> core() const { return m_core; }
    // The video output tells the player when its render context exists (from the scene graph's thread).
    void renderContextAttached();
    void renderContextDetached();

signals:
    // mpv started opening the current entry / showed its first frame after opening or seeking.
    void fileStarted();
    void playbackRestarted();
    void disposed();
    void videoSizeChanged(QSize size);

private:
    struct PendingLoad
    {
        bool active = false;
        bool play = false;
        qint64 startMs = -1;
    };

    void init();
    // Makes entry `index` current and loads it, playing or paused.
    void moveTo(int index, bool play);
    void loadCurrent(bool play, qint64 startMs);
    void issuePendingLoad();
    void setPause(bool pause);
    void scheduleDrain();
    void drainEvents();
    void handleEvent(const mpv_event *event);
    void handleProperty(quint64 id, const void *data, int format);
    void updatePlaying();
    void updateBuffering();
    void setCompleted(bool completed);
    void entryReachedItsEnd();
    // Seeks now, or, in a stream that cannot seek, once the place has arrived; refuses what will not arrive.
    void seekInEntry(qint64 ms, bool resume);
    void checkWaitingSeek();
    void stopWaitingSeek();
    bool streamSeekable() const;
    struct CacheState
    {
        QList<QPair<qint64, qint64>> ranges; // what can be sought in, ms
        bool eof = false;                    // everything the stream will send has arrived
    };
    CacheState cacheState() const;
    void setPosition(qint64 ms);
    void setDuration(qint64 ms);
    void resetEntryState();

    Options m_options;
    std::shared_ptr<MpvCore> m_core;
    std::atomic<bool> m_drainQueued{false};

    QStringList m_playlist;
    int m_index = -1;
    PendingLoad m_pending; // a load waiting for the render context
    int m_renderContexts = 0;
    bool m_everRendered = false;

    quint64 m_loadSerial = 0;       // reply id of the latest loadfile
    qint64 m_currentEntryId = -1;   // mpv's id of that entry, once its reply arrived
    bool m_awaitingStart = false;   // a loadfile was issued and its entry has not started yet
    bool m_opening = false;         // from loadfile until the entry is loaded: commands wait for it
    bool m_openingPlay = false;     // whether the opening entry is to play once loaded
    bool m_openingPauseSet = false; // play/pause was asked for while opening
    bool m_fileActive = false;      // the current entry is open (start-file seen, no end-file yet)
    qint64 m_seekAfterLoadMs = -1;  // a seek asked for while the entry was still opening
    qint64 m_loadStartMs = -1;      // where the current entry was asked to start
    bool m_endHandled = false;      // the current entry's end (complete or early) has been told
    qint64 m_waitingSeekMs = -1;    // a seek waiting for its place to arrive
    bool m_resumeAfterSeek = false; // the entry was playing when the waiting seek paused it
    QTimer *m_seekWait = nullptr;
    QElapsedTimer m_waitClock;
    qint64 m_waitingSince = 0;      // when the waiting seek's stream last brought more
    qint64 m_waitingCacheEnd = -1;

    bool m_mpvPause = true;
    bool m_playing = false;
    bool m_loading = false;
    bool m_pausedForCache = false;
    bool m_buffering = false;
    bool m_completed = false;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    QSize m_videoSize;
    double m_rate = 1.0;
};
