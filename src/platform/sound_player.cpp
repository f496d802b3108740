/*
 * Plays one sound at a time through an mpv handle driven by asynchronous commands. play() has
 * fileFor() unpack the asset into a temporary folder, then loads that copy or, when it is already
 * the open sound, seeks to its start. mpv's answers come back through a wakeup callback that
 * queues drainEvents() on this object's thread, where they become started() and failed(). A null
 * m_handle makes play() and stop() return without touching mpv.
 */
#include "platform/sound_player.h"

#include "platform/mpv_library.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <mpv/client.h>

SoundPlayer::SoundPlayer(const QString &audioOutput, QObject *parent)
    : QObject(parent)
{
    const MpvLibrary::Functions *mpv = MpvLibrary::load();
    mpv_handle *handle = mpv ? mpv->create() : nullptr;
    if (!handle) {
        qWarning() << "mpv: the sound player could not be created";
        return;
    }
    const QByteArray ao = audioOutput.toUtf8();
    const std::pair<const char *, const char *> options[] = {
        {"idle", "yes"},
        {"terminal", "no"},
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"vid", "no"},
        {"vo", "null"},
        {"audio-display", "no"},
        {"keep-open", "always"}, // the sound stays open at its end: the next play is a seek
        {"input-default-bindings", "no"},
    };
    for (const auto &[name, value] : options)
        MpvLibrary::functions().set_option_string(handle, name, value);
    if (!ao.isEmpty())
        MpvLibrary::functions().set_option_string(handle, "ao", ao.constData());
    if (MpvLibrary::functions().initialize(handle) < 0) {
        qWarning() << "mpv: the sound player could not be initialised";
        MpvLibrary::functions().terminate_destroy(handle);
        return;
    }
    m_handle = handle;
    // mpv may call this from any thread and forbids calls into its API from here, so the callback
    // only posts drainEvents(). The exchange keeps at most one posted call waiting, however many
    // wakeups arrive before it runs.
    MpvLibrary::functions().set_wakeup_callback(
        m_handle,
        [](void *context) {
            auto *self = static_cast<SoundPlayer *>(context);
            if (!self->m_drainQueued.exchange(true))
                QMetaObject::invokeMethod(self, &SoundPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
}

SoundPlayer::~SoundPlayer()
{
    dispose();
}

QString SoundPlayer::fileFor(const QString &name)
{
    // Only the last path component counts: "assets/audio/right.mp3" and "right" both become
    // "right.mp3" and share one entry in m_files.
    const QString file = QFileInfo(name).fileName();
    if (file.isEmpty())
        return {};
    const QString asset = file.contains('.') ? file : file + QStringLiteral(".mp3");
    if (const auto it = m_files.constFind(asset); it != m_files.constEnd())
        return it.value();
    if (!m_dir.isValid())
        return {};
    QFile source(QStringLiteral(":/assets/audio/") + asset);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QString target = m_dir.filePath(asset);
    QFile copy(target);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) != source.size())
        return {};
    m_files.insert(asset, target);
    return target;
}

bool SoundPlayer::play(const QString &name)
{
    if (!m_handle)
        return false;
    const QString path = fileFor(name);
    if (path.isEmpty()) {
        qWarning().noquote() << "sound not found:" << name;
        return false;
    }
    const QString asset = QFileInfo(path).fileName();
    m_playing = asset;
    m_awaitingRestart = true;
    if (asset == m_loaded) {
        const char *seek[] = {"seek", "0", "absolute", nullptr};
        MpvLibrary::functions().command_async(m_handle, 0, seek);
        // A sound that ran to its end or was stopped is paused, so the seek alone would stay
        // silent.
        int play = 0;
        MpvLibrary::functions().set_property_async(m_handle, 0, "pause", MPV_FORMAT_FLAG, &play);
    } else {
        const QByteArray file = path.toUtf8();
        const char *load[] = {"loadfile", file.constData(), "replace", "pause=no", nullptr};
        MpvLibrary::functions().command_async(m_handle, 0, load);
        m_loaded = asset;
    }
    return true;
}

void SoundPlayer::stop()
{
    if (!m_handle)
        return;
    // Pausing keeps the file open and m_loaded true to it, so the next play() of the same sound is
    // still a seek.
    int pause = 1;
    MpvLibrary::functions().set_property_async(m_handle, 0, "pause", MPV_FORMAT_FLAG, &pause);
    m_awaitingRestart = false;
}

void SoundPlayer::dispose()
{
    if (!m_handle)
        return;
    // The callback holds a pointer to this object, so it is detached before the handle is
    // destroyed.
    MpvLibrary::functions().set_wakeup_callback(m_handle, nullptr, nullptr);
    MpvLibrary::functions().terminate_destroy(m_handle);
    m_handle = nullptr;
    m_loaded.clear();
}

void SoundPlayer::drainEvents()
{
    // Cleared before the queue is read: a wakeup during the loop then posts another drain instead
    // of being lost.
    m_drainQueued = false;
    // Tested on each turn because a slot connected to started() or failed() may call dispose().
    while (m_handle) {
        const mpv_event *event = MpvLibrary::functions().wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART && m_awaitingRestart) {
            m_awaitingRestart = false;
            emit started(m_playing);
        } else if (event->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // Forgetting the name makes the next play() load the file again instead of seeking
                // in one that is not open.
                m_loaded.clear();
                m_awaitingRestart = false;
                emit failed(m_playing);
            }
        }
    }
}
