// The lesson's video player as the lesson controller sees it: a playlist of URLs played one entry at a time,
// commands that are never awaited, and events delivered on the UI thread.
//
// The player owns its playlist; only `open` replaces it and only `open`, `jump` and `cue` move between entries (an
// entry that fails to load is reported through `error` and the player stays on it). After `dispose` every call is a
// no-op and no further event is emitted, so a controller that is being torn down may still call it safely.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class Player : public QObject
{
    Q_OBJECT
    // Current values for views that read them synchronously (the video surface).
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playing)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY position)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY duration)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY buffering)
    Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY completed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)

public:
    using QObject::QObject;
    ~Player() override = default;

    // Replaces the playlist and makes entry 0 current; it starts playing only when `play` is true, otherwise it
    // stays paused at its start.
    Q_INVOKABLE virtual void open(const QStringList &playlist, bool play) = 0;
    // Makes entry `index` current and plays it from its start. An index outside the playlist is ignored.
    Q_INVOKABLE virtual void jump(int index) = 0;
    // Makes entry `index` current and leaves it paused at its start. An index outside the playlist is ignored.
    Q_INVOKABLE virtual void cue(int index) = 0;
    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    Q_INVOKABLE virtual void playOrPause() = 0;
    // Moves the current entry to `ms` from its start. Where the entry's server sends the file only from its start,
    // the place is sought once it has arrived (the entry waits paused meanwhile), or refused (seekRefused).
    Q_INVOKABLE virtual void seek(qint64 ms) = 0;
    // Playback rate, 1.0 normal. It stays when entries change.
    Q_INVOKABLE virtual void setRate(double rate) = 0;
    // Releases the player. Later calls do nothing.
    Q_INVOKABLE virtual void dispose() = 0;

    virtual bool isPlaying() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual bool isBuffering() const = 0;
    virtual bool isCompleted() const = 0;
    virtual int currentIndex() const = 0; // -1 while no playlist is open
    virtual double rate() const = 0;
    virtual QStringList playlist() const = 0;
    virtual bool isDisposed() const = 0;

    // Where an entry is read from when it is loaded: a whole copy on the disk in place of its address when there is
    // one (the lesson's read-ahead), the address itself otherwise.
    using SourceResolver = std::function<QString(const QString &address)>;
    void setSourceResolver(SourceResolver resolver) { m_resolver = std::move(resolver); }

signals:
    void playing(bool playing);                    // each change of the playing state
    void position(qint64 ms);                      // playback position of the current entry, while it moves
    void duration(qint64 ms);                      // length of the current entry; 0 while an entry is being opened
    void completed(bool completed);                // true when the current entry has played to its end
    void buffering(bool buffering);                // true while the player waits for data
    // Entry `index` could not be played — it did not load, or it ended well before its length (a transfer cut
    // short, a file the server could only send whole with its index at the end); the player stays on it.
    void error(int index, const QString &message);
    // A seek that the current entry cannot make: its server sends the file only from the start, and the place asked
    // for is beyond what has arrived (and will not arrive). The entry goes on where it was.
    void seekRefused(qint64 ms);
    void currentIndexChanged(int index);
    void rateChanged(double rate);

protected:
    QString sourceFor(const QString &address) const { return m_resolver ? m_resolver(address) : address; }

private:
    SourceResolver m_resolver;
};
