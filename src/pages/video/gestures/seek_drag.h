#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// A horizontal drag that seeks within the video: 1000 logical pixels to the right move
// forward by the whole length of the video. The first update only records where the drag
// starts; an update that would move before 0 or past the end is ignored and the last
// accepted offset stays; the seek happens when the drag ends.
class SeekDrag : public QObject
{
    Q_OBJECT
    // Any QObject implementing LessonGestureTarget (normally the lesson controller).
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY seekingChanged)
    Q_PROPERTY(int seekOffset READ seekOffset NOTIFY overlayChanged)
    // The seek overlay: target time text, "/ " is the view's, the duration text, the bar value.
    Q_PROPERTY(QString targetText READ targetText NOTIFY overlayChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY overlayChanged)
    Q_PROPERTY(double progress READ progress NOTIFY overlayChanged)
public:
    static constexpr double kPixelsPerLength = 1000;

    explicit SeekDrag(QObject *parent = nullptr);

    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    bool seeking() const { return m_seeking; }
    int seekOffset() const { return m_offset; }
    qint64 seekBaseMs() const { return m_baseMs; }
    QString targetText() const;
    QString durationText() const;
    double progress() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void update(qreal x);
    // Seeks when the drag moved the offset away from 0; returns the position sought (ms).
    std::optional<qint64> finish();
    Q_INVOKABLE void end() { finish(); }
    // Drops the drag without seeking (its pointer was cancelled).
    Q_INVOKABLE void abandon();

signals:
    void targetChanged();
    void seekingChanged();
    void overlayChanged();

private:
    void setSeeking(bool seeking);
    qint64 durationSeconds() const;

    QPointer<QObject> m_target;
    bool m_seeking = false;
    std::optional<qreal> m_originX;
    qint64 m_baseMs = 0;
    int m_offset = 0;
    qint64 m_durationMs = 0;
};
