// Short asset sounds (answer feedback, countdown ticks) on a small libmpv core of their own, without video.
// The sound last played stays open, so playing it again is a seek to its start (about a millisecond).
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

struct mpv_handle;

class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    // audioOutput: mpv's "ao" (empty: the system's sound output; tests use "null").
    explicit SoundPlayer(const QString &audioOutput = QString(), QObject *parent = nullptr);
    ~SoundPlayer() override;

    // False when the sound core could not be created (the caller then goes on without sound).
    bool isValid() const { return m_handle != nullptr; }

    // Plays an asset sound from its start, cutting off the one playing. `name` is a file of the program's audio
    // assets in any of the forms "audio/right.mp3", "assets/audio/right.mp3", "right.mp3" or "right". Returns
    // false when there is no such sound or the player is released; `started` follows once it is audible. Virtual so
    // that a test can record the sounds asked for.
    Q_INVOKABLE virtual bool play(const QString &name);
    Q_INVOKABLE void stop();
    // Releases the player; later calls do nothing.
    Q_INVOKABLE void dispose();

    // The file the asset was copied to (mpv reads files, not Qt resources); empty when there is no such asset.
    QString fileFor(const QString &name);

signals:
    void started(const QString &name);
    void failed(const QString &name);

private:
    void drainEvents();

    mpv_handle *m_handle = nullptr;
    std::atomic<bool> m_drainQueued{false};
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files; // asset file name -> copy on disk
    QString m_loaded;                // asset file name of the open sound
    QString m_playing;               // asset file name being started
    bool m_awaitingRestart = false;
};
