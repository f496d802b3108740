#include "utils/media_cache/media_cache.h"

#include "utils/config.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>

#include <algorithm>

namespace {

const QString kMedia = QStringLiteral(".media");
const QString kPart = QStringLiteral(".part");
const QString kPartInfo = QStringLiteral(".part.json");
const QString kLock = QStringLiteral(".lock");

// A whole file's use is written to its time stamp, but not more often than this.
constexpr qint64 kTouchEveryMs = 1000;

// The digest a server named for the whole file, as an algorithm and the expected value: "Repr-Digest:
// sha-256=:BASE64:" (RFC 9530) or "Digest: SHA-256=BASE64" (RFC 3230). The strongest one known here wins.
struct NamedDigest
{
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
    QByteArray expected; // raw bytes; empty: no digest named
};

NamedDigest namedDigest(const QByteArray &field)
{
    NamedDigest best;
    int bestRank = 0;
    for (const QByteArray &item : field.split(',')) {
        const int equals = item.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray name = item.left(equals).trimmed().toLower();
        QByteArray value = item.mid(equals + 1).trimmed();
        if (value.startsWith(':') && value.endsWith(':') && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        const QByteArray bytes = QByteArray::fromBase64(value);
        int rank = 0;
        QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
        if (name == "sha-512") {
            rank = 3;
            algorithm = QCryptographicHash::Sha512;
        } else if (name == "sha-256") {
            rank = 2;
        } else if (name == "md5") {
            rank = 1;
            algorithm = QCryptographicHash::Md5;
        }
        if (rank > bestRank && !bytes.isEmpty() && bytes.size() == QCryptographicHash::hashLength(algorithm)) {
            bestRank = rank;
            best = {algorithm, bytes};
        }
    }
    return best;
}

// Whether the partial file is the whole file: its announced length, and the digest where one was named. Runs on a
// pool thread (a video of some hundred megabytes takes a while to read).
bool checkWhole(const QString &path, qint64 total, const QByteArray &digestField, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read ") + path + ": " + file.errorString();
        return false;
    }
    if (total >= 0 && file.size() != total) {
        *why = QStringLiteral("%1 bytes on disk of %2 announced").arg(file.size()).arg(total);
        return false;
    }
    const NamedDigest digest = namedDigest(digestField);
    if (digest.expected.isEmpty())
        return true;
    QCryptographicHash hash(digest.algorithm);
    if (!hash.addData(&file)) {
        *why = QStringLiteral("cannot read ") + path;
        return false;
    }
    if (hash.result() != digest.expected) {
        *why = QStringLiteral("its digest is not the one the server named");
        return false;
    }
    return true;
}

qint64 freeSpaceOf(const QString &folder)
{
    return QStorageInfo(folder).bytesAvailable();
}

} // namespace

MediaCache::MediaCache(const QString &folder, qint64 maxBytes, QObject *parent)
    : QObject(parent), m_folder(QDir::cleanPath(folder)), m_maxBytes(maxBytes),
      m_network(new QNetworkAccessManager(this)), m_freeSpace(freeSpaceOf)
{
    QDir().mkpath(m_folder);
    removeExpired();
    recount();
}

MediaCache::~MediaCache()
{
    if (m_fetch)
        m_fetch->abort();
}

MediaCache *MediaCache::shared()
{
    static MediaCache *cache = [] () -> MediaCache * {
        const qint64 bound = AppConfig::current().mediaCacheBytes;
        if (bound <= 0)
            return nullptr;
        const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        return new MediaCache(root + QStringLiteral("/media"), bound);
    }();
    return cache;
}

QString MediaCache::keyOf(const QUrl &url)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

QString MediaCache::mediaPath(const QUrl &url) const
{
    return m_folder + QLatin1Char('/') + keyOf(url) + kMedia;
}

QString MediaCache::partPath(const QUrl &url) const
{
    return m_folder + QLatin1Char('/') + keyOf(url) + kPart;
}

QString MediaCache::completeFile(const QUrl &url)
{
    const QString path = mediaPath(url);
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // Its use keeps it: the least recently used files are the first to go.
    const QDateTime now = QDateTime::currentDateTime();
    if (info.lastModified().msecsTo(now) > kTouchEveryMs) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(now, QFileDevice::FileModificationTime);
    }
    return path;
}

bool MediaCache::isComplete(const QUrl &url) const
{
    return QFileInfo(mediaPath(url)).isFile();
}

qint64 MediaCache::bytesOnDisk(const QUrl &url) const
{
    const QFileInfo whole(mediaPath(url));
    if (whole.isFile())
        return whole.size();
    const QFileInfo part(partPath(url));
    return part.isFile() ? part.size() : 0;
}

qint64 MediaCache::totalBytes(const QUrl &url) const
{
    const QFileInfo whole(mediaPath(url));
    if (whole.isFile())
        return whole.size();
    if (m_fetch && m_fetch->url() == url && m_fetch->validators().total >= 0)
        return m_fetch->validators().total;
    return loadValidators(url).total;
}

QUrl MediaCache::fetching() const
{
    return m_fetch ? m_fetch->url() : QUrl();
}

void MediaCache::setWanted(const QList<QUrl> &urls, qint64 budgetBytes)
{
    if (urls == m_wanted && budgetBytes == m_budget)
        return;
    m_wanted = urls;
    m_budget = budgetBytes;
    m_refused.clear();
    m_stoppedBecause.clear();
    m_retryMs = kFirstRetryMs;
    if (m_retry)
        Scheduler::instance()->cancel(m_retry);
    m_retry = 0;
    // The file under way goes on only when it is still the first one needed; its part stays either way.
    if (m_fetch && !m_checking) {
        QUrl first;
        for (const QUrl &url : m_wanted) {
            if (!isComplete(url)) {
                first = url;
                break;
            }
        }
        if (first != m_fetch->url()) {
            m_fetch->abort();
            endFetch();
        }
    }
    next();
}

void MediaCache::setRateLimit(qint64 bytesPerSecond)
{
    m_rate = std::max<qint64>(0, bytesPerSecond);
    if (m_fetch)
        m_fetch->setRateLimit(m_rate);
}

void MediaCache::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    if (m_fetch)
        m_fetch->setPaused(paused);
    if (!paused)
        next();
}

void MediaCache::next()
{
    if (m_fetch || m_checking || m_paused || !m_stoppedBecause.isEmpty() || m_retry)
        return;
    qint64 together = 0;
    for (const QUrl &url : std::as_const(m_wanted)) {
        if (m_refused.contains(keyOf(url)))
            continue;
        if (isComplete(url)) {
            together += bytesOnDisk(url);
            continue;
        }
        const qint64 total = totalBytes(url);
        if (m_budget >= 0 && (together >= m_budget || (total > 0 && together + total > m_budget)))
            return;
        startFetch(url);
        return;
    }
}

void MediaCache::startFetch(const QUrl &url)
{
    // Another instance of the program may be fetching it into the same folder: this one looks again later.
    auto lock = std::make_unique<QLockFile>(m_folder + QLatin1Char('/') + keyOf(url) + kLock);
    lock->setStaleLockTime(0); // stale only when its holder is gone, however long a fetch takes
    if (!lock->tryLock(0)) {
        retryLater();
        return;
    }
    m_lock = std::move(lock);
    // Whole meanwhile (the other instance finished it): nothing to fetch.
    if (isComplete(url)) {
        m_lock.reset();
        next();
        return;
    }
    m_fetch = new RangeFetch(m_network, url, partPath(url), loadValidators(url), this);
    m_fetch->setRateLimit(m_rate);
    m_fetch->setPaused(m_paused);
    connect(m_fetch, &RangeFetch::answered, this, &MediaCache::onAnswered);
    connect(m_fetch, &RangeFetch::progress, this, [this, url](qint64 onDisk, qint64 total) {
        emit progress(url, onDisk, total);
        // A length the server did not announce is watched as it grows.
        if (total < 0 && m_fetch && m_usedBytes + onDisk > m_maxBytes) {
            qDebug().noquote() << "预读跳过过大的文件: " + url.toDisplayString(QUrl::RemoveQuery);
            m_refused.insert(keyOf(url));
            m_fetch->abort();
            QFile::remove(partPath(url));
            endFetch();
            next();
        }
    });
    connect(m_fetch, &RangeFetch::finished, this, &MediaCache::onFinished);
    m_fetch->start();
}

void MediaCache::onAnswered()
{
    if (!m_fetch)
        return;
    const QUrl url = m_fetch->url();
    const RangeFetch::Validators validators = m_fetch->validators();
    saveValidators(url, validators);
    if (validators.total > m_maxBytes) {
        qDebug().noquote() << QStringLiteral("预读跳过过大的文件 (%1 MB): ").arg(validators.total >> 20) +
                                  url.toDisplayString(QUrl::RemoveQuery);
        m_refused.insert(keyOf(url));
        m_fetch->abort();
        QFile::remove(partPath(url));
        QFile::remove(m_folder + QLatin1Char('/') + keyOf(url) + kPartInfo);
        endFetch();
        next();
        return;
    }
    const qint64 needed = validators.total >= 0 ? validators.total - m_fetch->onDisk() : 0;
    QString why;
    if (!makeRoom(needed, &why))
        stop(why);
}

void MediaCache::onFinished(RangeFetch::Outcome outcome, const QString &error)
{
    if (!m_fetch)
        return;
    const QUrl url = m_fetch->url();
    if (outcome == RangeFetch::Outcome::WriteFailed) {
        stop(error);
        return;
    }
    if (outcome == RangeFetch::Outcome::Failed) {
        qDebug().noquote() << "预读中断: " + url.toDisplayString(QUrl::RemoveQuery) + " " + error;
        endFetch();
        retryLater();
        return;
    }
    // Whole by its length: checked on a pool thread before it may be taken for the file.
    m_checking = true;
    const QString part = partPath(url);
    const RangeFetch::Validators validators = m_fetch->validators();
    QPointer<MediaCache> self(this);
    QThreadPool::globalInstance()->start([self, url, part, validators] {
        QString why;
        const bool sound = checkWhole(part, validators.total, validators.digest, &why);
        QMetaObject::invokeMethod(
            self.data(),
            [self, url, sound, why] {
                if (self)
                    self->finishChecked(url, sound, why);
            },
            Qt::QueuedConnection);
    });
}

void MediaCache::finishChecked(const QUrl &url, bool sound, const QString &why)
{
    m_checking = false;
    const QString key = keyOf(url);
    const QString part = partPath(url);
    const QString info = m_folder + QLatin1Char('/') + key + kPartInfo;
    if (sound) {
        const QString whole = mediaPath(url);
        QFile::remove(whole);
        if (QFile::rename(part, whole)) {
            QFile::remove(info);
            QFile file(whole);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        } else {
            sound = false;
        }
    }
    if (!sound) {
        qDebug().noquote() << "预读文件校验失败: " + url.toDisplayString(QUrl::RemoveQuery) + " " + why;
        QFile::remove(part);
        QFile::remove(info);
        m_refused.insert(key);
    }
    endFetch();
    m_retryMs = kFirstRetryMs;
    if (sound)
        emit fetched(url);
    next();
}

void MediaCache::endFetch()
{
    if (m_fetch) {
        m_fetch->disconnect(this);
        m_fetch->deleteLater();
    }
    m_fetch = nullptr;
    m_checking = false;
    m_lock.reset();
    recount();
}

void MediaCache::retryLater()
{
    if (m_retry)
        return;
    m_retry = Scheduler::instance()->singleShot(m_retryMs, this, [this] {
        m_retry = 0;
        next();
    });
    m_retryMs = std::min(m_retryMs * 2, kLastRetryMs);
}

void MediaCache::stop(const QString &why)
{
    qDebug().noquote() << "预读已停止: " + why;
    m_stoppedBecause = why;
    if (m_fetch)
        m_fetch->abort();
    endFetch();
    emit stopped(why);
}

bool MediaCache::makeRoom(qint64 needed, QString *why)
{
    recount();
    const qint64 free = m_freeSpace ? m_freeSpace(m_folder) : -1;
    if (free >= 0 && free - needed < kDiskReserveBytes) {
        *why = QStringLiteral("磁盘空间不足 (%1 MB free, %2 MB more needed)").arg(free >> 20).arg(needed >> 20);
        return false;
    }
    if (m_usedBytes + needed <= m_maxBytes)
        return true;
    // Least recently used first; what is wanted now, and the file under way, stay.
    QSet<QString> kept;
    for (const QUrl &url : std::as_const(m_wanted))
        kept.insert(keyOf(url));
    QFileInfoList candidates;
    for (const QFileInfo &file : QDir(m_folder).entryInfoList({QLatin1Char('*') + kMedia, QLatin1Char('*') + kPart},
                                                              QDir::Files, QDir::Time | QDir::Reversed)) {
        if (!kept.contains(file.fileName().section(QLatin1Char('.'), 0, 0)))
            candidates << file;
    }
    for (const QFileInfo &file : std::as_const(candidates)) {
        if (m_usedBytes + needed <= m_maxBytes)
            break;
        const QString key = file.fileName().section(QLatin1Char('.'), 0, 0);
        // A part another instance is fetching stays.
        QLockFile lock(m_folder + QLatin1Char('/') + key + kLock);
        lock.setStaleLockTime(0);
        if (file.fileName().endsWith(kPart) && !lock.tryLock(0))
            continue;
        if (QFile::remove(file.filePath())) {
            m_usedBytes -= file.size();
            if (file.fileName().endsWith(kPart))
                QFile::remove(m_folder + QLatin1Char('/') + key + kPartInfo);
        }
    }
    if (m_usedBytes + needed <= m_maxBytes)
        return true;
    *why = QStringLiteral("the cache's bound of %1 MB is taken by what the lesson needs").arg(m_maxBytes >> 20);
    return false;
}

void MediaCache::recount()
{
    qint64 used = 0;
    for (const QFileInfo &file :
         QDir(m_folder).entryInfoList({QLatin1Char('*') + kMedia, QLatin1Char('*') + kPart}, QDir::Files))
        used += file.size();
    m_usedBytes = used;
}

void MediaCache::removeExpired()
{
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-kMaxAgeDays);
    for (const QFileInfo &file : QDir(m_folder).entryInfoList(
             {QLatin1Char('*') + kMedia, QLatin1Char('*') + kPart, QLatin1Char('*') + kPartInfo}, QDir::Files)) {
        if (file.lastModified() < oldest)
            QFile::remove(file.filePath());
    }
}

void MediaCache::saveValidators(const QUrl &url, const RangeFetch::Validators &validators) const
{
    QJsonObject info{{QStringLiteral("total"), validators.total},
                     {QStringLiteral("etag"), QString::fromLatin1(validators.etag)},
                     {QStringLiteral("last_modified"), QString::fromLatin1(validators.lastModified)},
                     {QStringLiteral("digest"), QString::fromLatin1(validators.digest)}};
    QSaveFile file(m_folder + QLatin1Char('/') + keyOf(url) + kPartInfo);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(info).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

RangeFetch::Validators MediaCache::loadValidators(const QUrl &url) const
{
    RangeFetch::Validators validators;
    QFile file(m_folder + QLatin1Char('/') + keyOf(url) + kPartInfo);
    if (!file.open(QIODevice::ReadOnly))
        return validators;
    const QJsonObject info = QJsonDocument::fromJson(file.readAll()).object();
    validators.total = info.value(QStringLiteral("total")).toInteger(-1);
    validators.etag = info.value(QStringLiteral("etag")).toString().toLatin1();
    validators.lastModified = info.value(QStringLiteral("last_modified")).toString().toLatin1();
    validators.digest = info.value(QStringLiteral("digest")).toString().toLatin1();
    return validators;
}
