#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "utils/scheduler.h"

class QNetworkAccessManager;
class QNetworkReply;

// One attempt at fetching a file into its partial file, streamed to disk as it arrives. A partial file already on
// disk is continued with a range request ("Range: bytes=N-", with "If-Range" when the server named the file's
// version before); when the server sends the whole file instead (it ignores ranges, or the file changed), answers
// 416 or another range, the partial file starts over from byte 0, so it never holds any part twice. It can be held
// back to a byte rate (read from the network no faster than that, so the server slows down too) or paused.
//
// "Complete" means every announced byte is on disk; whether the bytes are the right ones is the caller's check (the
// whole-file digest the server named, `validators().digest`). An answer shorter than its announced length fails
// even without a network error. The installer's download (update/installer_download) does the same for one file of
// its own; the two could share this piece once that one settles.
class RangeFetch : public QObject
{
    Q_OBJECT

public:
    // What the server said about the file: its whole length, its version (ETag, Last-Modified) and its digest
    // (the "Repr-Digest" or "Digest" field as sent). Kept beside the partial file between attempts.
    struct Validators
    {
        qint64 total = -1;
        QByteArray etag;
        QByteArray lastModified;
        QByteArray digest;
    };
    enum class Outcome { Complete, Failed, WriteFailed };
    Q_ENUM(Outcome)

    // What the network may hold for a paced fetch while it waits to be read.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // Nothing received for this long fails the attempt.
    static constexpr int kInactivityMs = 30000;

    RangeFetch(QNetworkAccessManager *network, const QUrl &url, const QString &partPath, const Validators &known,
               QObject *parent = nullptr);
    ~RangeFetch() override;

    // Every outcome, even an immediate one, arrives later through finished().
    void start();
    // Gives the attempt up; what is on disk stays for the next one. No signal follows.
    void abort();
    // At most this many bytes a second from now on; 0: as fast as the link allows.
    void setRateLimit(qint64 bytesPerSecond);
    qint64 rateLimit() const { return m_rate; }
    // Paused: nothing more is read (the server is held back by the connection) until resumed.
    void setPaused(bool paused);

    QUrl url() const { return m_url; }
    qint64 onDisk() const { return m_onDisk; }
    const Validators &validators() const { return m_validators; }

signals:
    // The server's answer is in and accepted: validators() holds its length, version and digest.
    void answered();
    void progress(qint64 onDisk, qint64 total);
    void finished(RangeFetch::Outcome outcome, const QString &error);

private:
    void sendRequest(bool resume);
    bool acceptAnswer();
    void restartFromZero();
    void readAvailable();
    void onFinished();
    void fail(Outcome outcome, const QString &error);
    void dropReply();
    void scheduleRead(qint64 delayMs);

    QNetworkAccessManager *m_network;
    QUrl m_url;
    QFile m_file;
    Validators m_validators;
    QPointer<QNetworkReply> m_reply;
    bool m_accepted = false;
    bool m_ended = false;
    bool m_restarted = false;
    bool m_paused = false;
    qint64 m_offset = 0; // where this answer continues the file
    qint64 m_onDisk = 0;
    qint64 m_expected = -1; // this answer's length
    qint64 m_rate = 0;
    // The pace: bytes allowed since the clock started.
    QElapsedTimer m_paceClock;
    qint64 m_paceBytes = 0;
    Scheduler::TimerId m_readTimer = 0;
};
