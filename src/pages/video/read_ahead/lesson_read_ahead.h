#pragma once

#include "utils/media_cache/media_cache.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// What of an open lesson is read ahead onto the disk, so that the lesson goes on through a network drop: the
// lesson's pictures (slide covers, question pictures; at most kMostPictures) as soon as it loads, then the video of
// the segment shown and those of the next kSegmentsAhead video segments in playing order, in the definition being
// played, one after the other and at most kBudgetBytes together. It fetches in the background and never holds the
// player up: while the player waits for data the read-ahead waits too, and once the disk is kPoliteAheadMs or more
// ahead of playback it fetches at no more than kPoliteRateFactor times the video's own rate (a school's uplink is
// shared). A whole file on disk is what the player is handed; a file still arriving is played from the network.
class LessonReadAhead : public QObject
{
    Q_OBJECT

public:
    struct Segment
    {
        QUrl hd;                // the video in high definition (empty: no video segment)
        QUrl sd;                // in standard definition
        QUrl cover;             // its slide picture (empty: none)
        qint64 durationMs = 0;  // its length as the lesson names it (0: not known)
    };

    static constexpr int kSegmentsAhead = 2;
    static constexpr qint64 kBudgetBytes = 2LL * 1024 * 1024 * 1024;
    static constexpr int kMostPictures = 60;
    static constexpr qint64 kPoliteAheadMs = 60000;
    static constexpr int kPoliteRateFactor = 2;

    explicit LessonReadAhead(MediaCache *cache, QObject *parent = nullptr);

    void setLesson(const QList<Segment> &segments, const QStringList &pictures);
    // The segment shown and the definition played.
    void setCurrent(int segment, bool hd);
    // Where playback of the segment shown is, and the length the player found for it.
    void setPlayback(qint64 positionMs, qint64 durationMs);
    void setPlayerWaiting(bool waiting);
    // The lesson has closed: nothing more is fetched for it (what is on disk stays).
    void stop();

    // The file on disk for an address when it is whole there (as a local file address), the address otherwise.
    QString source(const QString &address) const;
    MediaCache *cache() const { return m_cache; }

    // What is asked of the cache now (tests).
    QList<QUrl> wanted() const { return m_wanted; }
    qint64 rateLimit() const { return m_rate; }
    // How far the disk is ahead of playback: the rest of the segment shown and the following segments, as far as
    // they are on disk (a partial file counts by its share of the segment's length).
    qint64 aheadMs() const;

private:
    void updateWanted();
    void updateRate();
    QUrl videoOf(int segment) const;
    qint64 durationOf(int segment) const;

    QPointer<MediaCache> m_cache;
    QList<Segment> m_segments;
    QList<QUrl> m_pictures;
    QList<QUrl> m_wanted;
    int m_current = 0;
    bool m_hd = true;
    qint64 m_positionMs = 0;
    qint64 m_playerDurationMs = 0;
    qint64 m_rate = 0;
};
