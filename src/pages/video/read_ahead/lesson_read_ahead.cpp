#include "pages/video/read_ahead/lesson_read_ahead.h"

#include <algorithm>

LessonReadAhead::LessonReadAhead(MediaCache *cache, QObject *parent) : QObject(parent), m_cache(cache)
{
    if (!m_cache)
        return;
    // Each piece that arrives moves the disk further ahead of playback; the pace follows.
    connect(m_cache, &MediaCache::progress, this, [this] { updateRate(); });
    connect(m_cache, &MediaCache::fetched, this, [this] { updateRate(); });
}

void LessonReadAhead::setLesson(const QList<Segment> &segments, const QStringList &pictures)
{
    m_segments = segments;
    m_pictures.clear();
    for (const Segment &segment : segments) {
        if (!segment.cover.isEmpty() && !m_pictures.contains(segment.cover))
            m_pictures << segment.cover;
    }
    for (const QString &picture : pictures) {
        const QUrl url(picture);
        if (url.isValid() && !m_pictures.contains(url))
            m_pictures << url;
    }
    if (m_pictures.size() > kMostPictures)
        m_pictures.resize(kMostPictures);
    updateWanted();
}

void LessonReadAhead::setCurrent(int segment, bool hd)
{
    if (segment == m_current && hd == m_hd && !m_wanted.isEmpty())
        return;
    m_current = segment;
    m_hd = hd;
    m_positionMs = 0;
    m_playerDurationMs = 0;
    updateWanted();
}

void LessonReadAhead::setPlayback(qint64 positionMs, qint64 durationMs)
{
    // The pace needs no finer steps than a second of playback.
    const bool moved = std::abs(positionMs - m_positionMs) >= 1000 || durationMs != m_playerDurationMs;
    m_positionMs = positionMs;
    m_playerDurationMs = durationMs;
    if (moved)
        updateRate();
}

void LessonReadAhead::setPlayerWaiting(bool waiting)
{
    if (m_cache)
        m_cache->setPaused(waiting);
}

void LessonReadAhead::stop()
{
    m_segments.clear();
    m_pictures.clear();
    m_wanted.clear();
    if (m_cache) {
        m_cache->setWanted({});
        m_cache->setRateLimit(0);
        m_cache->setPaused(false);
    }
}

QString LessonReadAhead::source(const QString &address) const
{
    if (!m_cache)
        return address;
    const QString path = m_cache->completeFile(QUrl(address));
    return path.isEmpty() ? address : QUrl::fromLocalFile(path).toString();
}

QUrl LessonReadAhead::videoOf(int segment) const
{
    if (segment < 0 || segment >= m_segments.size())
        return {};
    const Segment &s = m_segments.at(segment);
    return m_hd || s.sd.isEmpty() ? s.hd : s.sd;
}

qint64 LessonReadAhead::durationOf(int segment) const
{
    if (segment == m_current && m_playerDurationMs > 0)
        return m_playerDurationMs;
    return segment >= 0 && segment < m_segments.size() ? m_segments.at(segment).durationMs : 0;
}

void LessonReadAhead::updateWanted()
{
    if (!m_cache)
        return;
    QList<QUrl> urls = m_pictures;
    int videos = 0;
    for (int i = std::max(0, m_current); i < m_segments.size() && videos <= kSegmentsAhead; ++i) {
        const QUrl video = videoOf(i);
        if (video.isEmpty())
            continue;
        urls << video;
        ++videos;
    }
    m_wanted = urls;
    m_cache->setWanted(urls, kBudgetBytes);
    updateRate();
}

qint64 LessonReadAhead::aheadMs() const
{
    if (!m_cache)
        return 0;
    qint64 ahead = 0;
    for (int i = std::max(0, m_current); i < m_segments.size(); ++i) {
        const QUrl video = videoOf(i);
        if (video.isEmpty())
            continue;
        const qint64 duration = durationOf(i);
        const qint64 total = m_cache->totalBytes(video);
        const qint64 onDisk = m_cache->bytesOnDisk(video);
        const bool whole = m_cache->isComplete(video);
        const double share = whole ? 1.0 : total > 0 ? double(onDisk) / double(total) : 0.0;
        qint64 cached = qint64(share * double(duration));
        if (i == m_current)
            cached = std::max<qint64>(0, cached - m_positionMs);
        ahead += cached;
        if (!whole)
            break;
    }
    return ahead;
}

void LessonReadAhead::updateRate()
{
    if (!m_cache)
        return;
    qint64 rate = 0;
    const QUrl fetching = m_cache->fetching();
    if (!fetching.isEmpty() && aheadMs() >= kPoliteAheadMs) {
        for (int i = 0; i < m_segments.size(); ++i) {
            if (videoOf(i) != fetching)
                continue;
            const qint64 total = m_cache->totalBytes(fetching);
            const qint64 duration = durationOf(i);
            if (total > 0 && duration > 0)
                rate = kPoliteRateFactor * total * 1000 / duration;
            break;
        }
    }
    m_rate = rate;
    m_cache->setRateLimit(rate);
}
