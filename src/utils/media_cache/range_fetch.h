#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "utils/scheduler.h"

#include <algorithm>

class QNetworkAccessManager;
class QNetworkReply;

// One attempt at fetching a file into its partial file, streamed to disk as it arrives (never held whole in memory).
// A partial file already on disk is continued with a range request ("Range: bytes=N-", with "If-Range" when the
// server named the file's version before); whenever it cannot be continued — the server sends the whole file instead
// (it ignores ranges, or the file changed), answers 416, or sends another range or a file of another length — the
// partial file starts over from byte 0 and says so (restartedFromZero), so it never holds any part twice. The file is
// asked for as it is stored ("Accept-Encoding: identity"). It can be held back to a byte rate (read from the network
// no faster than that, so the server slows down too) or paused.
//
// "Complete" means every announced byte is on disk; whether the bytes are the right ones is the caller's check (the
// whole-file digest the server named, `validators().digest`; the installer's own digest). An answer shorter than
// its announced length fails even without a network error. Whether an answer is the file at all (not a web page in
// its place) is the caller's to judge when it is answered(): abort() refuses it.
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

        // What a range request names the version by: a strong ETag, else the modification time (a weak ETag may
        // not stand in for a range). Empty: nothing to name it by.
        QByteArray ifRange() const;
    };
    enum class Outcome { Complete, Failed, WriteFailed };
    Q_ENUM(Outcome)

    // What the network may hold for a fetch while it waits to be read (unless set otherwise).
    static constexpr qint64 kReadBufferBytes = 256 * 1024;
    // Nothing received for this long fails the attempt (unless set otherwise).
    static constexpr int kInactivityMs = 30000;

    RangeFetch(QNetworkAccessManager *network, const QUrl &url, const QString &partPath, const Validators &known,
               QObject *parent = nullptr);
    ~RangeFetch() override;

    // Before start(): where the partial file goes on, as the caller recorded it (its stored progress). Bytes past it
    // were written after that record and are cut off; a partial file shorter than it starts over. Without it the
    // fetch goes on after whatever is on disk: a part longer than the known length starts over, and one of exactly
    // that length is complete without a request.
    void setResumePoint(qint64 offset) { m_resumeAt = std::max<qint64>(0, offset); }
    void setInactivityLimit(int ms) { m_inactivityMs = ms; }
    void setReadBufferSize(qint64 bytes) { m_readBufferBytes = bytes; }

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
    // Where the current answer continues the file (0 after a restart).
    qint64 offset() const { return m_offset; }
    // The current answer's own length ("Content-Length"), -1 when not announced.
    qint64 answerLength() const { return m_expected; }
    // The current answer's "Content-Type" as sent.
    QString contentType() const { return m_contentType; }
    const Validators &validators() const { return m_validators; }

signals:
    // What was on disk is dropped: the file comes again from its first byte.
    void restartedFromZero();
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
    qint64 m_resumeAt = -1;
    int m_inactivityMs = kInactivityMs;
    qint64 m_readBufferBytes = kReadBufferBytes;
    QPointer<QNetworkReply> m_reply;
    bool m_accepted = false;
    bool m_ended = false;
    bool m_restarted = false;
    bool m_paused = false;
    qint64 m_offset = 0; // where this answer continues the file
    qint64 m_onDisk = 0;
    qint64 m_expected = -1; // this answer's length
    QString m_contentType;
    qint64 m_rate = 0;
    // The pace: bytes allowed since the clock started.
    QElapsedTimer m_paceClock;
    qint64 m_paceBytes = 0;
    Scheduler::TimerId m_readTimer = 0;
};
