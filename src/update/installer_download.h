#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One attempt at fetching the installer into a partial file, streamed to disk as it arrives
// (never held whole in memory). With an offset it asks for the rest ("Range: bytes=N-", with
// "If-Range" naming the file the part came from) and appends; whenever the partial file cannot
// be continued — it is shorter than the offset, the server ignores the range or the file changed
// and it sends the whole file, answers 416, or sends another range or another file — it starts
// over from byte 0 and says so (restartedFromZero), so the file never holds any part twice.
//
// The installer is asked for as it is stored ("Accept-Encoding: identity"): a compressed answer
// has no length to show progress against. An answer that is an HTML page, or whose length is not
// the offered file size, is not the installer: the attempt ends as rejected.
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
    ~InstallerDownload() override;

    // Starts the attempt; every outcome, even an immediate one, arrives later through finished.
    void start();
    // Where the current response continues the file (0 after a restart).
    qint64 offset() const { return m_offset; }
    // Bytes of the whole file on disk so far.
    qint64 onDisk() const { return m_offset + m_received; }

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
    void sendRequest();
    // Checks the answer's status and range once its headers are in; false when the reply was
    // given up (failed or restarted).
    bool acceptResponse();
    void restartFromZero();
    void onReadyRead();
    void onReplyFinished();
    bool writeAvailable();
    void fail(const QString &error, bool rejected = false);
    void dropReply();

    QNetworkAccessManager *m_network;
    QUrl m_url;
    QFile m_file;
    qint64 m_offset;
    qint64 m_knownTotal;
    QByteArray m_validator;
    qint64 m_offeredSize;
    int m_inactivityLimitMs;
    QPointer<QNetworkReply> m_reply;
    bool m_accepted = false;
    bool m_ended = false;
    bool m_restarted = false;
    qint64 m_received = 0;
    qint64 m_reported = 0;
    qint64 m_expected = -1;
    qint64 m_rangeTotal = -1; // the whole file's size from Content-Range, -1 when not given
};
