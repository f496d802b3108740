#pragma once

#include "utils/media_cache/range_fetch.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

// One attempt at fetching the installer into a partial file: a RangeFetch (streamed to disk,
// continued with a range request from the stored progress, started over from byte 0 whenever
// the part cannot be continued, so the file never holds any part twice), and what makes it the
// installer's. With an offset it continues the part from there (bytes past it were written after
// the progress was stored) and asks "If-Range" with the validator of the answer the part came from.
//
// An answer that is an HTML page, or whose length is not the offered file size, is not the
// installer: the attempt ends as rejected.
//
// Progress counts the bytes of the current response that are on disk, so a progress stored
// from it never runs ahead of the file. A response that ends before its announced length is
// a failure even when the network layer reports none.
class InstallerDownload : public QObject
{
    Q_OBJECT
public:
    // `knownTotal` is the installer size recorded by an earlier attempt (0 when none): a ranged
    // answer for a file of another size means the file changed, and the part on disk is stale.
    // `validator` is the ETag or Last-Modified of the answer the part came from (empty: none);
    // `offeredSize` is the size the update record gives (0: not given).
    InstallerDownload(QNetworkAccessManager *network, const QUrl &url, const QString &partPath, qint64 offset,
                      qint64 knownTotal, const QByteArray &validator, qint64 offeredSize, int inactivityLimitMs,
                      QObject *parent = nullptr);

    // Starts the attempt; every outcome, even an immediate one, arrives later through finished.
    void start();
    // Where the current response continues the file (0 after a restart).
    qint64 offset() const { return m_fetch.offset(); }
    // Bytes of the whole file on disk so far.
    qint64 onDisk() const { return m_fetch.onDisk(); }

signals:
    void restartedFromZero();
    // An answer was taken; `validator` names the file it carries (empty when the server gives none).
    void accepted(const QByteArray &validator);
    // `received` bytes of this response are on disk; `expected` is its announced length or -1.
    void progress(qint64 received, qint64 expected);
    // Empty error: the complete file is at the partial path, closed. `rejected`: the server's
    // answer was not the installer, so what is on disk is no use for a later attempt.
    void finished(const QString &error, bool rejected);

private:
    void onAnswered();
    void onProgress();
    void onFinished(RangeFetch::Outcome outcome, const QString &error);
    // Reports what is on disk and not yet reported.
    void reportRest();
    void reject(const QString &error);

    RangeFetch m_fetch;
    qint64 m_offeredSize;
    qint64 m_reported = 0;
};
