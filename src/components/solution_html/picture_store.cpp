#include "picture_store.h"

#include "html_fragment.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSvgRenderer>
#include <QtConcurrent>

namespace {

constexpr int kMaxEntries = 300;

bool looksLikeSvg(const QByteArray &bytes, const QString &mime)
{
    if (mime.contains(QLatin1String("svg"), Qt::CaseInsensitive))
        return true;
    const QByteArray head = bytes.left(512).trimmed();
    return head.startsWith("<svg") || (head.startsWith("<?xml") && bytes.left(4096).contains("<svg"));
}

QImage decodeRaster(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    if (size.width() > PictureStore::kMaxSide || size.height() > PictureStore::kMaxSide) {
        size.scale(PictureStore::kMaxSide, PictureStore::kMaxSide, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    return reader.read();
}

} // namespace

std::shared_ptr<QSvgRenderer> makeSafeSvgRenderer(const QByteArray &svgText)
{
    // The fragment writer already knows how to write an SVG subtree without scripts and
    // external references; a picture goes through the same door as inline SVG.
    const html_fragment::Plan plan = html_fragment::plan(QString::fromUtf8(svgText));
    if (plan.svgs.isEmpty())
        return {};
    auto renderer = std::make_shared<QSvgRenderer>();
    if (!renderer->load(plan.svgs.first()) || !renderer->isValid())
        return {};
    return renderer;
}

PictureStore::PictureStore(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

PictureStore *PictureStore::instance()
{
    static PictureStore *store = new PictureStore;
    return store;
}

const PictureStore::Picture &PictureStore::picture(const QString &src)
{
    auto it = m_pictures.find(src);
    if (it == m_pictures.end()) {
        evict();
        it = m_pictures.insert(src, Picture{});
        start(src);
        it = m_pictures.find(src); // start() may have finished synchronously
    }
    it->lastUse = ++m_clock;
    return *it;
}

void PictureStore::clear()
{
    m_pictures.clear();
}

void PictureStore::evict()
{
    while (m_pictures.size() >= kMaxEntries) {
        auto oldest = m_pictures.end();
        for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
            if (it->state != State::Loading && (oldest == m_pictures.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        if (oldest == m_pictures.end())
            return;
        m_pictures.erase(oldest);
    }
}

void PictureStore::start(const QString &src)
{
    const QString s = src.trimmed();
    if (!html_fragment::isAllowedPictureAddress(s)) {
        fail(src);
        return;
    }
    if (s.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = s.indexOf(u',');
        if (comma < 0) {
            fail(src);
            return;
        }
        const QString header = s.mid(5, comma - 5);
        const QByteArray payload = s.mid(comma + 1).toLatin1();
        const bool base64 = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
        const QByteArray bytes = base64 ? QByteArray::fromBase64(payload) : QByteArray::fromPercentEncoding(payload);
        decode(src, bytes, header.section(u';', 0, 0));
        return;
    }
    if (s.startsWith(QLatin1String("asset:"), Qt::CaseInsensitive)) {
        // Packaged assets only: the path is looked up in the resources, never on disk.
        QString path = s.mid(6);
        while (path.startsWith(u'/'))
            path.remove(0, 1);
        if (path.contains(QLatin1String(".."))) {
            fail(src);
            return;
        }
        QFile file(QStringLiteral(":/") + path);
        if (!file.exists())
            file.setFileName(QStringLiteral(":/assets/") + path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
            fail(src);
            return;
        }
        decode(src, file.readAll(), path.endsWith(QLatin1String(".svg")) ? QStringLiteral("image/svg+xml") : QString());
        return;
    }
    // A copy the lesson fetched ahead onto the disk: the picture shows during a network drop too.
    if (s_localCopies) {
        const QString path = s_localCopies(s);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly) && file.size() <= kMaxBytes) {
            const bool svg = QUrl(s).path().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
            decode(src, file.readAll(), svg ? QStringLiteral("image/svg+xml") : QString());
            return;
        }
    }
    if (!m_networkEnabled) {
        fail(src);
        return;
    }
    QNetworkRequest request{QUrl(s)};
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, src, reply](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes) {
            reply->abort();
            return;
        }
        auto it = m_pictures.find(src);
        if (it == m_pictures.end() || it->state != State::Loading)
            return;
        it->received = received;
        it->total = total > 0 ? total : -1;
        emit changed(src);
    });
    connect(reply, &QNetworkReply::finished, this, [this, src, reply]() {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            fail(src);
            return;
        }
        decode(src, reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
    });
}

void PictureStore::decode(const QString &src, const QByteArray &bytes, const QString &mime)
{
    if (bytes.isEmpty()) {
        fail(src);
        return;
    }
    if (looksLikeSvg(bytes, mime)) {
        auto renderer = makeSafeSvgRenderer(bytes);
        auto it = m_pictures.find(src);
        if (it == m_pictures.end())
            return;
        if (!renderer) {
            fail(src);
            return;
        }
        it->svg = renderer;
        QSizeF size = renderer->defaultSize();
        if (size.isEmpty())
            size = renderer->viewBoxF().size();
        it->size = size.isEmpty() ? QSizeF(300, 150) : size;
        it->state = State::Ready;
        emit changed(src);
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, src, watcher]() {
        watcher->deleteLater();
        const QImage image = watcher->result();
        auto it = m_pictures.find(src);
        if (it == m_pictures.end())
            return;
        if (image.isNull()) {
            fail(src);
            return;
        }
        it->image = image;
        it->size = image.size();
        it->state = State::Ready;
        emit changed(src);
    });
    watcher->setFuture(QtConcurrent::run(decodeRaster, bytes));
}

void PictureStore::fail(const QString &src)
{
    auto it = m_pictures.find(src);
    if (it == m_pictures.end())
        return;
    it->state = State::Failed;
    emit changed(src);
}
