#include "update/installer_download.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

// What the network layer may hold for us while the disk catches up.
constexpr qint64 kReadBufferBytes = 8 * 1024 * 1024;
// Progress is reported (and so stored) after at least this much more has reached the disk, and
// at the end of every answer: stored per network packet, it rewrote the settings file thousands
// of times per download.
constexpr qint64 kReportBytes = 256 * 1024;

} // namespace

InstallerDownload::InstallerDownload(QNetworkAccessManager *network, const QUrl &url, const QString &partPath,
                                     qint64 offset, qint64 knownTotal, const QByteArray &validator,
                                     qint64 offeredSize, int inactivityLimitMs, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_url(url)
    , m_file(partPath)
    , m_offset(std::max<qint64>(0, offset))
    , m_knownTotal(offeredSize > 0 ? offeredSize : knownTotal)
    , m_validator(validator)
    , m_offeredSize(std::max<qint64>(0, offeredSize))
    , m_inactivityLimitMs(inactivityLimitMs)
{
}

InstallerDownload::~InstallerDownload()
{
    dropReply();
}

void InstallerDownload::start()
{
    const QString scheme = m_url.scheme().toLower();
    if (!m_url.isValid() || m_url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported from the event loop like every other outcome.
        const QString error = QStringLiteral("unsupported download address: \"") + m_url.toString() + '"';
        QMetaObject::invokeMethod(this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    const QFileInfo place(m_file.fileName());
    if (!place.isAbsolute() || !place.dir().exists()) {
        const QString error = QStringLiteral("no folder to download into: \"") + m_file.fileName() + '"';
        QMetaObject::invokeMethod(this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    // A partial file shorter than the stored progress (deleted or cut meanwhile) cannot be continued.
    if (m_offset > 0 && QFileInfo(m_file.fileName()).size() < m_offset) {
        m_offset = 0;
        emit restartedFromZero();
    }
    const bool opened = m_offset > 0 ? m_file.open(QIODevice::ReadWrite)
                                     : m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Bytes past the offset were written after the progress was last stored: drop them.
    if (!opened || (m_file.size() != m_offset && !m_file.resize(m_offset)) || !m_file.seek(m_offset)) {
        const QString error = QStringLiteral("cannot write ") + m_file.fileName() + ": " + m_file.errorString();
        QMetaObject::invokeMethod(this, [this, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    sendRequest();
}

void InstallerDownload::sendRequest()
{
    QNetworkRequest request(m_url);
    // Stored bytes, not a compressed stream: only they have a length to count progress against.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_offset > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
        // The rest of the same file, or the whole of the file that replaced it.
        if (!m_validator.isEmpty())
            request.setRawHeader("If-Range", m_validator);
    }
    request.setTransferTimeout(m_inactivityLimitMs);
    m_accepted = false;
    m_received = 0;
    m_reported = 0;
    m_expected = -1;
    m_rangeTotal = -1;
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &InstallerDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &InstallerDownload::onReplyFinished);
}

void InstallerDownload::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void InstallerDownload::restartFromZero()
{
    dropReply();
    if (m_restarted) {
        // The server keeps contradicting itself; a later attempt starts over.
        fail(QStringLiteral("the server's answer does not continue the partial file"));
        return;
    }
    m_restarted = true;
    m_offset = 0;
    m_validator.clear();
    if (!m_file.resize(0) || !m_file.seek(0)) {
        fail(QStringLiteral("cannot write ") + m_file.fileName() + ": " + m_file.errorString());
        return;
    }
    emit restartedFromZero();
    sendRequest();
}

bool InstallerDownload::acceptResponse()
{
    if (m_accepted)
        return true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        return true; // no answer yet (the connection failed): finished reports the error
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 expected = length.isValid() ? length.toLongLong() : -1;

    if (status == 416 && m_offset > 0) {
        // Nothing left to send from that offset: the part on disk is not a prefix of this file.
        restartFromZero();
        return false;
    }
    if (status == 206) {
        static const QRegularExpression rangePattern(QStringLiteral("^bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)$"));
        const auto match = rangePattern.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")).trimmed());
        const qint64 start = match.hasMatch() ? match.captured(1).toLongLong() : -1;
        const qint64 whole = match.hasMatch() && match.captured(3) != QLatin1String("*") ? match.captured(3).toLongLong()
                                                                                        : -1;
        const bool sameFile = m_knownTotal <= 0 || whole < 0 || whole == m_knownTotal;
        // Some servers answer a range past the end with an empty 206 instead of 416.
        const bool pastTheEnd = whole >= 0 && whole <= m_offset;
        if (start != m_offset || !sameFile || pastTheEnd) {
            if (m_offset > 0) {
                restartFromZero();
            } else {
                fail(QStringLiteral("unexpected partial answer ") + QString::fromLatin1(m_reply->rawHeader("Content-Range")));
            }
            return false;
        }
        m_rangeTotal = whole;
    } else if (status >= 200 && status < 300) {
        if (m_offset > 0) {
            // The range was ignored: the whole file follows, so the part on disk goes.
            m_offset = 0;
            if (!m_file.resize(0) || !m_file.seek(0)) {
                fail(QStringLiteral("cannot write ") + m_file.fileName() + ": " + m_file.errorString());
                return false;
            }
            emit restartedFromZero();
        }
    } else {
        fail(QStringLiteral("HTTP status ") + QString::number(status) + ' ' +
             m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return false;
    }
    // What a web server sends in the installer's place (a maintenance page, a log-in page) is no installer.
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().toLower();
    if (type.startsWith(QLatin1String("text/html"))) {
        fail(QStringLiteral("not an installer: the server sent an HTML page (") + type + ')', true);
        return false;
    }
    if (m_offeredSize > 0) {
        const qint64 whole = status == 206 ? m_rangeTotal : expected;
        if (whole >= 0 && whole != m_offeredSize) {
            fail(QStringLiteral("not an installer: the server's file has ") + QString::number(whole) +
                     " bytes, the update record says " + QString::number(m_offeredSize),
                 true);
            return false;
        }
    }
    m_expected = expected;
    m_accepted = true;
    // A strong ETag names this very file; otherwise its modification time does (a weak one may not stand in
    // for a range).
    const QByteArray etag = m_reply->rawHeader("ETag").trimmed();
    const QByteArray modified = m_reply->rawHeader("Last-Modified").trimmed();
    m_validator = !etag.isEmpty() && !etag.startsWith("W/") ? etag : modified;
    emit accepted(m_validator);
    return true;
}

bool InstallerDownload::writeAvailable()
{
    QPointer<InstallerDownload> self(this);
    bool wrote = false;
    while (m_reply && m_reply->bytesAvailable() > 0) {
        // The reply hands over its buffered blocks without copying them.
        const QByteArray chunk = m_reply->readAll();
        if (chunk.isEmpty())
            break;
        if (m_file.write(chunk) != chunk.size()) {
            fail(QStringLiteral("cannot write ") + m_file.fileName() + ": " + m_file.errorString());
            return false;
        }
        m_received += chunk.size();
        wrote = true;
    }
    // On disk (in the system's hands) before the progress that counts it is stored.
    if (wrote && !m_file.flush()) {
        fail(QStringLiteral("cannot write ") + m_file.fileName() + ": " + m_file.errorString());
        return false;
    }
    const bool ending = !m_reply || m_reply->isFinished();
    if (m_received != m_reported && (ending || m_received - m_reported >= kReportBytes)) {
        m_reported = m_received;
        emit progress(m_received, m_expected);
    }
    return self && !m_ended;
}

void InstallerDownload::onReadyRead()
{
    if (!m_reply || m_ended || !acceptResponse())
        return;
    writeAvailable();
}

void InstallerDownload::onReplyFinished()
{
    if (!m_reply || m_ended)
        return;
    // What arrived before a failure is a sound prefix: keep it for the next attempt.
    if (!acceptResponse() || !writeAvailable())
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(m_reply->errorString());
        return;
    }
    if (m_expected >= 0 && m_received != m_expected) {
        fail(QStringLiteral("the download ended after ") + QString::number(m_received) + " of " +
             QString::number(m_expected) + " bytes");
        return;
    }
    if (m_rangeTotal >= 0 && m_offset + m_received != m_rangeTotal) {
        fail(QStringLiteral("the download ended at byte ") + QString::number(m_offset + m_received) + " of " +
             QString::number(m_rangeTotal));
        return;
    }
    if (m_offeredSize > 0 && m_offset + m_received != m_offeredSize) {
        fail(QStringLiteral("not an installer: the server sent ") + QString::number(m_offset + m_received) +
                 " bytes, the update record says " + QString::number(m_offeredSize),
             true);
        return;
    }
    dropReply();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("cannot write ") + m_file.fileName() + ": " + m_file.errorString());
        return;
    }
    m_ended = true;
    emit finished(QString(), false);
}

void InstallerDownload::fail(const QString &error, bool rejected)
{
    if (m_ended)
        return;
    m_ended = true;
    dropReply();
    m_file.close();
    emit finished(error, rejected);
}
