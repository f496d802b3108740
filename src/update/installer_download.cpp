#include "update/installer_download.h"

namespace {

// What the network layer may hold for us while the disk catches up.
constexpr qint64 kReadBufferBytes = 8 * 1024 * 1024;
// Progress is reported (and so stored) after at least this much more has reached the disk, and
// at the end of every answer: stored per network packet, it rewrote the settings file thousands
// of times per download.
constexpr qint64 kReportBytes = 256 * 1024;

// What the updater kept of an earlier answer, as the fetch keeps it: the size (the offered one
// first, it is the installer's) and the one validator, an ETag (always quoted) or a date.
RangeFetch::Validators knownOf(qint64 knownTotal, const QByteArray &validator, qint64 offeredSize)
{
    RangeFetch::Validators known;
    const qint64 total = offeredSize > 0 ? offeredSize : knownTotal;
    known.total = total > 0 ? total : -1;
    (validator.startsWith('"') ? known.etag : known.lastModified) = validator;
    return known;
}

} // namespace

InstallerDownload::InstallerDownload(QNetworkAccessManager *network, const QUrl &url, const QString &partPath,
                                     qint64 offset, qint64 knownTotal, const QByteArray &validator,
                                     qint64 offeredSize, int inactivityLimitMs, QObject *parent)
    : QObject(parent)
    , m_fetch(network, url, partPath, knownOf(knownTotal, validator, offeredSize))
    , m_offeredSize(std::max<qint64>(0, offeredSize))
{
    m_fetch.setResumePoint(offset);
    m_fetch.setInactivityLimit(inactivityLimitMs);
    m_fetch.setReadBufferSize(kReadBufferBytes);
    connect(&m_fetch, &RangeFetch::restartedFromZero, this, [this] {
        m_reported = 0;
        emit restartedFromZero();
    });
    connect(&m_fetch, &RangeFetch::answered, this, &InstallerDownload::onAnswered);
    connect(&m_fetch, &RangeFetch::progress, this, &InstallerDownload::onProgress);
    connect(&m_fetch, &RangeFetch::finished, this, &InstallerDownload::onFinished);
}

void InstallerDownload::start()
{
    m_fetch.start();
}

void InstallerDownload::onAnswered()
{
    // What a web server sends in the installer's place (a maintenance page, a log-in page) is no installer.
    const QString type = m_fetch.contentType().trimmed().toLower();
    if (type.startsWith(QLatin1String("text/html"))) {
        reject(QStringLiteral("not an installer: the server sent an HTML page (") + type + ')');
        return;
    }
    const qint64 whole = m_fetch.validators().total;
    if (m_offeredSize > 0 && whole >= 0 && whole != m_offeredSize) {
        reject(QStringLiteral("not an installer: the server's file has ") + QString::number(whole) +
               " bytes, the update record says " + QString::number(m_offeredSize));
        return;
    }
    emit accepted(m_fetch.validators().ifRange());
}

void InstallerDownload::onProgress()
{
    if (m_fetch.onDisk() - m_fetch.offset() - m_reported >= kReportBytes)
        reportRest();
}

void InstallerDownload::reportRest()
{
    const qint64 received = m_fetch.onDisk() - m_fetch.offset();
    if (received == m_reported)
        return;
    m_reported = received;
    emit progress(received, m_fetch.answerLength());
}

void InstallerDownload::onFinished(RangeFetch::Outcome outcome, const QString &error)
{
    // What arrived before a failure is a sound prefix: counted, the next attempt goes on from it. What a
    // failed write left is not known to be on disk.
    if (outcome != RangeFetch::Outcome::WriteFailed)
        reportRest();
    if (outcome != RangeFetch::Outcome::Complete) {
        emit finished(error, false);
        return;
    }
    if (m_offeredSize > 0 && m_fetch.onDisk() != m_offeredSize) {
        emit finished(QStringLiteral("not an installer: the server sent ") + QString::number(m_fetch.onDisk()) +
                          " bytes, the update record says " + QString::number(m_offeredSize),
                      true);
        return;
    }
    emit finished(QString(), false);
}

void InstallerDownload::reject(const QString &error)
{
    m_fetch.abort();
    emit finished(error, true);
}
