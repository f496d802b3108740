#include "utils/media_cache/range_fetch.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A paced fetch reads in pieces of about this size, and never lets more than this build up as credit.
constexpr qint64 kPaceChunkBytes = 64 * 1024;

QString cannotWrite(const QFile &file)
{
    return QStringLiteral("cannot write ") + file.fileName() + ": " + file.errorString();
}

} // namespace

QByteArray RangeFetch::Validators::ifRange() const
{
    return !etag.isEmpty() && !etag.startsWith("W/") ? etag : lastModified;
}

RangeFetch::RangeFetch(QNetworkAccessManager *network, const QUrl &url, const QString &partPath,
                       const Validators &known, QObject *parent)
    : QObject(parent), m_network(network), m_url(url), m_file(partPath), m_validators(known)
{
}

RangeFetch::~RangeFetch()
{
    abort();
}

void RangeFetch::start()
{
    const QString scheme = m_url.scheme().toLower();
    const auto failLater = [this](Outcome outcome, const QString &error) {
        QMetaObject::invokeMethod(this, [this, outcome, error] { fail(outcome, error); }, Qt::QueuedConnection);
    };
    if (!m_url.isValid() || m_url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failLater(Outcome::Failed, QStringLiteral("unsupported download address: \"") + m_url.toString() + '"');
        return;
    }
    const QFileInfo place(m_file.fileName());
    if (!place.isAbsolute() || !place.dir().exists()) {
        failLater(Outcome::WriteFailed, QStringLiteral("no folder to download into: \"") + m_file.fileName() + '"');
        return;
    }
    m_onDisk = place.size();
    bool startOver = false;
    if (m_resumeAt >= 0) {
        // A part shorter than its record was cut or deleted meanwhile; bytes past it are dropped.
        startOver = m_onDisk < m_resumeAt;
        m_onDisk = startOver ? 0 : m_resumeAt;
    } else if (m_validators.total >= 0 && m_onDisk > m_validators.total) {
        // Longer than the file the server announced: not a prefix of it.
        startOver = true;
        m_onDisk = 0;
    }
    m_offset = m_onDisk;
    if (startOver)
        emit restartedFromZero();
    if (!m_file.open(QIODevice::ReadWrite)) {
        failLater(Outcome::WriteFailed, cannotWrite(m_file));
        return;
    }
    if ((m_file.size() != m_onDisk && !m_file.resize(m_onDisk)) || !m_file.seek(m_onDisk)) {
        failLater(Outcome::WriteFailed, cannotWrite(m_file));
        return;
    }
    // Every byte is there already (the last attempt ended before the file was checked): the caller checks it.
    if (m_resumeAt < 0 && m_validators.total > 0 && m_onDisk == m_validators.total) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_ended = true;
                m_file.close();
                emit finished(Outcome::Complete, QString());
            },
            Qt::QueuedConnection);
        return;
    }
    sendRequest(m_onDisk > 0);
}

void RangeFetch::sendRequest(bool resume)
{
    QNetworkRequest request(m_url);
    request.setPriority(QNetworkRequest::LowPriority);
    request.setTransferTimeout(m_inactivityMs);
    // The bytes as the server keeps them: a compressed answer would be decoded on the way, and its length and
    // digest would no longer describe what reaches the disk (nor show progress against).
    request.setRawHeader("Accept-Encoding", "identity");
    m_offset = resume ? m_onDisk : 0;
    if (resume) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        // Only the same version of the file continues; another one is sent whole.
        const QByteArray version = m_validators.ifRange();
        if (!version.isEmpty())
            request.setRawHeader("If-Range", version);
    }
    m_accepted = false;
    m_expected = -1;
    m_contentType.clear();
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(m_readBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &RangeFetch::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &RangeFetch::onFinished);
}

void RangeFetch::abort()
{
    if (m_ended)
        return;
    m_ended = true;
    dropReply();
    m_file.close();
}

void RangeFetch::dropReply()
{
    if (m_readTimer)
        Scheduler::instance()->cancel(m_readTimer);
    m_readTimer = 0;
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void RangeFetch::setRateLimit(qint64 bytesPerSecond)
{
    const qint64 rate = std::max<qint64>(0, bytesPerSecond);
    if (rate == m_rate)
        return;
    m_rate = rate;
    m_paceClock.restart();
    m_paceBytes = 0;
    scheduleRead(0);
}

void RangeFetch::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    m_paceClock.restart();
    m_paceBytes = 0;
    if (!paused)
        scheduleRead(0);
}

void RangeFetch::scheduleRead(qint64 delayMs)
{
    if (m_readTimer || !m_reply || m_ended)
        return;
    m_readTimer = Scheduler::instance()->singleShot(delayMs, this, [this] {
        m_readTimer = 0;
        readAvailable();
    });
}

void RangeFetch::restartFromZero()
{
    dropReply();
    if (m_restarted) {
        // The server keeps contradicting itself; a later attempt starts over.
        fail(Outcome::Failed, QStringLiteral("the server's answer does not continue the partial file"));
        return;
    }
    m_restarted = true;
    if (!m_file.resize(0) || !m_file.seek(0)) {
        fail(Outcome::WriteFailed, cannotWrite(m_file));
        return;
    }
    m_onDisk = 0;
    // What the server said of the file the part came from no longer holds.
    m_validators = {};
    emit restartedFromZero();
    sendRequest(false);
}

bool RangeFetch::acceptAnswer()
{
    if (m_accepted)
        return true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        return false; // no answer yet, or none at all: finished tells which
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 expected = length.isValid() ? length.toLongLong() : -1;
    qint64 total = -1;
    if (status == 416 && m_offset > 0) {
        // Nothing left to send from that offset: the part on disk is not a prefix of this file.
        restartFromZero();
        return false;
    }
    if (status == 206) {
        static const QRegularExpression rangePattern(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
        const auto match = rangePattern.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")).trimmed());
        const qint64 start = match.hasMatch() ? match.captured(1).toLongLong() : -1;
        total = match.hasMatch() && match.captured(3) != QLatin1String("*") ? match.captured(3).toLongLong() : -1;
        const bool sameFile = m_validators.total < 0 || total < 0 || total == m_validators.total;
        // Some servers answer a range past the end with an empty 206 instead of 416.
        const bool pastTheEnd = total >= 0 && total <= m_offset;
        if (start != m_offset || !sameFile || pastTheEnd) {
            if (m_offset > 0)
                restartFromZero();
            else
                fail(Outcome::Failed, QStringLiteral("unexpected partial answer ") +
                                          QString::fromLatin1(m_reply->rawHeader("Content-Range")));
            return false;
        }
    } else if (status >= 200 && status < 300) {
        if (m_offset > 0) {
            // The whole file follows (ranges ignored, or another version): the part on disk goes.
            if (!m_file.resize(0) || !m_file.seek(0)) {
                fail(Outcome::WriteFailed, cannotWrite(m_file));
                return false;
            }
            m_offset = 0;
            m_onDisk = 0;
            emit restartedFromZero();
        }
        total = expected;
    } else {
        fail(Outcome::Failed, QStringLiteral("HTTP status ") + QString::number(status) + ' ' +
                                  m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return false;
    }
    m_expected = expected;
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    m_validators.total = total;
    m_validators.etag = m_reply->rawHeader("ETag").trimmed();
    m_validators.lastModified = m_reply->rawHeader("Last-Modified").trimmed();
    m_validators.digest = m_reply->rawHeader("Repr-Digest");
    if (m_validators.digest.isEmpty())
        m_validators.digest = m_reply->rawHeader("Digest");
    m_accepted = true;
    QPointer<RangeFetch> self(this);
    emit answered();
    // The answer may have been refused (no room for it, not the file).
    return self && !m_ended;
}

void RangeFetch::readAvailable()
{
    if (!m_reply || m_ended || !acceptAnswer() || m_paused)
        return;
    qint64 allowed = m_reply->bytesAvailable();
    if (m_rate > 0) {
        // Credit for the time since the pace began, less what was read in it; after a long wait only a short burst.
        qint64 credit = m_rate * m_paceClock.elapsed() / 1000 - m_paceBytes;
        const qint64 burst = std::max(kPaceChunkBytes, m_rate / 4);
        if (credit > burst) {
            m_paceClock.restart();
            m_paceBytes = -burst;
            credit = burst;
        }
        allowed = std::min(allowed, std::max<qint64>(0, credit));
    }
    bool wrote = false;
    while (allowed > 0) {
        const QByteArray chunk = m_reply->read(std::min(allowed, m_readBufferBytes));
        if (chunk.isEmpty())
            break;
        if (m_file.write(chunk) != chunk.size()) {
            fail(Outcome::WriteFailed, cannotWrite(m_file));
            return;
        }
        allowed -= chunk.size();
        m_paceBytes += chunk.size();
        m_onDisk += chunk.size();
        wrote = true;
    }
    // In the system's hands before anything counts on it: a kill leaves a sound prefix.
    if (wrote && !m_file.flush()) {
        fail(Outcome::WriteFailed, cannotWrite(m_file));
        return;
    }
    QPointer<RangeFetch> self(this);
    if (wrote)
        emit progress(m_onDisk, m_validators.total);
    if (!self || !m_reply || m_ended)
        return;
    if (m_reply->bytesAvailable() > 0) {
        // Held back by the pace: the next piece when its time has come.
        const qint64 piece = std::min(kPaceChunkBytes, m_reply->bytesAvailable());
        scheduleRead(m_rate > 0 ? std::max<qint64>(10, piece * 1000 / m_rate) : 0);
        return;
    }
    if (m_reply->isFinished())
        onFinished();
}

void RangeFetch::onFinished()
{
    if (!m_reply || m_ended)
        return;
    QNetworkReply *const reply = m_reply;
    if (!acceptAnswer()) {
        // No answer at all (the connection failed). An answer given up for a fresh start has made way for the
        // next request, whose own end counts.
        if (m_reply == reply && !m_ended)
            fail(Outcome::Failed, reply->errorString());
        return;
    }
    // What is still buffered is read (at the pace) first.
    if (m_reply->bytesAvailable() > 0) {
        readAvailable();
        return;
    }
    // What arrived before a failure is a sound prefix: it stays for the next attempt.
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(Outcome::Failed, m_reply->errorString());
        return;
    }
    const qint64 received = m_onDisk - m_offset;
    if (m_expected >= 0 && received != m_expected) {
        fail(Outcome::Failed, QStringLiteral("the download ended after %1 of %2 bytes").arg(received).arg(m_expected));
        return;
    }
    if (m_validators.total >= 0 && m_onDisk != m_validators.total) {
        fail(Outcome::Failed, QStringLiteral("the download ended at byte %1 of %2").arg(m_onDisk).arg(m_validators.total));
        return;
    }
    dropReply();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        fail(Outcome::WriteFailed, cannotWrite(m_file));
        return;
    }
    m_ended = true;
    emit finished(Outcome::Complete, QString());
}

void RangeFetch::fail(Outcome outcome, const QString &error)
{
    if (m_ended)
        return;
    m_ended = true;
    dropReply();
    m_file.close();
    emit finished(outcome, error);
}
