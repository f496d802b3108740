#pragma once

#include "utils/media_cache/range_fetch.h"
#include "utils/scheduler.h"

#include <QHash>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// Files of lesson media (videos, slide pictures, question pictures) kept on disk so that a lesson goes on through a
// network drop. One folder (the per-user cache folder); every address is a file named by a digest of the address,
// so no file holds the address itself nor anything else secret.
//
//   <key>.media       a whole file, checked: its announced length and, where the server named one, its digest
//   <key>.part        a file being fetched; never taken for a whole one, whatever its size
//   <key>.part.json   what the server said of it (length, version, digest), for the range request that continues it
//   <key>.lock        held while this or another program instance fetches it
//
// A file is renamed from .part to .media only once it has been checked, so a kill at any moment leaves either a
// whole checked file or a partial one. The folder is bounded (least recently used whole files go first; the files
// asked for are kept) and entries unused for kMaxAgeDays are removed. A full disk stops the fetching with a console
// line; nothing here ever fails the lesson.
//
// `setWanted` names what to fetch, in order: one file at a time, the first that is not whole yet; the rest of the
// list waits. A failed transfer (a network drop) is tried again with growing waits.
class MediaCache : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxAgeDays = 30;
    // Room kept free on the disk beside the cache's own bound.
    static constexpr qint64 kDiskReserveBytes = 256LL * 1024 * 1024;
    // Waits before another try after a failed transfer: from the first, doubling, up to the last.
    static constexpr qint64 kFirstRetryMs = 2000;
    static constexpr qint64 kLastRetryMs = 30000;

    MediaCache(const QString &folder, qint64 maxBytes, QObject *parent = nullptr);
    ~MediaCache() override;

    // The program's cache (the per-user cache folder, the configured bound), made on first use; null when the
    // configuration turns the read-ahead off.
    static MediaCache *shared();

    QString folder() const { return m_folder; }
    qint64 maxBytes() const { return m_maxBytes; }

    // The whole, checked copy of `url` on disk (it counts as used now), or empty.
    QString completeFile(const QUrl &url);
    bool isComplete(const QUrl &url) const;
    // Bytes of `url` on disk (whole or partial), and its whole length as the server announced it (-1: not known).
    qint64 bytesOnDisk(const QUrl &url) const;
    qint64 totalBytes(const QUrl &url) const;
    // Everything the folder holds (whole and partial files), as it was last counted.
    qint64 usedBytes() const { return m_usedBytes; }

    // What to fetch, in order of need. Fetching stops at the first entry that would bring the wanted files' known
    // lengths together over `budgetBytes` (-1: no budget of its own; the folder's bound still holds). An entry no
    // longer wanted is left as it is (its part stays for later).
    void setWanted(const QList<QUrl> &urls, qint64 budgetBytes = -1);
    QList<QUrl> wanted() const { return m_wanted; }
    // The fetch under way at most this many bytes a second (0: no limit); paused: nothing more read for now.
    void setRateLimit(qint64 bytesPerSecond);
    void setPaused(bool paused);
    QUrl fetching() const;
    // Removes whole and partial files unused for kMaxAgeDays (done when the cache is made).
    void removeExpired();

    // Free space of the folder's disk in bytes (tests hand in a probe of their own).
    using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
    void setFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }

    static QString keyOf(const QUrl &url);
    QString mediaPath(const QUrl &url) const;
    QString partPath(const QUrl &url) const;

signals:
    // `url` is now whole and checked on disk.
    void fetched(const QUrl &url);
    void progress(const QUrl &url, qint64 onDisk, qint64 total);
    // Fetching stopped (no room on the disk or in the bound); a later setWanted tries again.
    void stopped(const QString &why);

private:
    void next();
    void startFetch(const QUrl &url);
    void onAnswered();
    void onFinished(RangeFetch::Outcome outcome, const QString &error);
    void finishChecked(const QUrl &url, bool sound, const QString &why);
    void endFetch();
    void retryLater();
    // Makes room for `needed` more bytes by removing least recently used whole files not wanted; false when the
    // bound or the disk cannot take them.
    bool makeRoom(qint64 needed, QString *why);
    void recount();
    void saveValidators(const QUrl &url, const RangeFetch::Validators &validators) const;
    RangeFetch::Validators loadValidators(const QUrl &url) const;
    void stop(const QString &why);

    QString m_folder;
    qint64 m_maxBytes;
    QNetworkAccessManager *m_network;
    QList<QUrl> m_wanted;
    qint64 m_budget = -1;
    QSet<QString> m_refused; // keys refused for this wanted list (too large, failed their check)
    QPointer<RangeFetch> m_fetch;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_rate = 0;
    bool m_paused = false;
    bool m_checking = false;
    QString m_stoppedBecause;
    qint64 m_retryMs = kFirstRetryMs;
    Scheduler::TimerId m_retry = 0;
    qint64 m_usedBytes = 0;
    FreeSpaceProbe m_freeSpace;
};
