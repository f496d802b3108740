#include "pages/video/gif/gif_frame_images.h"

#include <QCache>
#include <QImageReader>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

namespace GifFrameImages {

namespace {

// Cost unit: kilobytes. Room for about five animations of 45 frames at their files' 512 × 200 in
// full colour; kept with their palette at the size a 1920-wide screen shows them, far more.
constexpr qsizetype kCacheKilobytes = 100 * 1024;

QString keyOf(const QString &path, const QSize &size)
{
    if (size.isEmpty())
        return path;
    return path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

QCache<QString, QImage> &store()
{
    static QCache<QString, QImage> cache(kCacheKilobytes);
    return cache;
}

} // namespace

Decoded decode(const QString &path, const QSize &size)
{
    Decoded out;
    out.path = path;
    out.size = size;
    QImageReader reader(QStringLiteral(":/") + path);
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = QStringLiteral("Unable to load asset: %1 (%2)").arg(path, reader.errorString());
        return out;
    }
    // A frame is shown at a fraction of its file's size: kept at that size, it weighs that
    // fraction in the cache and every paint is a 1:1 blit. Scaled without smoothing, as the
    // view would draw it stretched.
    if (!size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The frames are palette PNGs: kept as such they weigh a quarter of full colour. A paint converts the one
    // frame it draws, a few hundredths of a millisecond at the size shown.
    if (image.format() != QImage::Format_Indexed8)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.image = image;
    return out;
}

QImage cached(const QString &path, const QSize &size)
{
    const QImage *image = store().object(keyOf(path, size));
    return image ? *image : QImage();
}

bool contains(const QString &path, const QSize &size)
{
    return store().contains(keyOf(path, size));
}

void insert(const QString &path, const QSize &size, const QImage &image)
{
    if (image.isNull())
        return;
    const qsizetype kilobytes = qMax<qsizetype>(1, image.sizeInBytes() / 1024);
    store().insert(keyOf(path, size), new QImage(image), kilobytes);
}

void clear()
{
    store().clear();
}

} // namespace GifFrameImages

using Batch = QList<GifFrameImages::Decoded>;

GifFramePreloader::GifFramePreloader(QObject *parent)
    : QObject(parent)
{}

GifFramePreloader::~GifFramePreloader()
{
    cancel();
}

void GifFramePreloader::cancel()
{
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    m_future.cancel();
    m_running = false;
}

void GifFramePreloader::start(const QStringList &paths, const QSize &size)
{
    cancel();
    m_running = true;
    m_failed = false;

    m_watcher = new QFutureWatcher<Batch>(this);
    connect(m_watcher, &QFutureWatcher<Batch>::resultReadyAt, this, &GifFramePreloader::takeBatch);
    connect(m_watcher, &QFutureWatcher<Batch>::finished, this, &GifFramePreloader::runEnded);

    m_future = QtConcurrent::run([paths, size](QPromise<Batch> &promise) {
        for (qsizetype first = 0; first < paths.size(); first += kBatchSize) {
            if (first > 0)
                QThread::msleep(1);
            if (promise.isCanceled())
                return;
            // The calling pool thread takes part in the batch, so this cannot starve the pool.
            const auto decodeAtSize = [size](const QString &path) { return GifFrameImages::decode(path, size); };
            const Batch batch = QtConcurrent::blockingMapped<Batch>(paths.mid(first, kBatchSize), decodeAtSize);
            promise.addResult(batch);
            for (const auto &frame : batch) {
                if (frame.image.isNull())
                    return;
            }
        }
    });
    m_watcher->setFuture(m_future);
}

void GifFramePreloader::takeBatch(int resultIndex)
{
    if (!m_watcher || m_failed)
        return;
    const Batch batch = m_watcher->resultAt(resultIndex);
    for (const auto &frame : batch) {
        if (frame.image.isNull()) {
            // Frames before the failing one are kept; a batch ends at its first failure.
            m_failed = true;
            m_running = false;
            emit failed(frame.error);
            return;
        }
        GifFrameImages::insert(frame.path, frame.size, frame.image);
    }
}

void GifFramePreloader::runEnded()
{
    if (!m_watcher)
        return;
    // The watcher delivers every batch before this, in order, so m_failed is final here.
    m_watcher->deleteLater();
    m_watcher = nullptr;
    const bool ok = !m_failed && !m_future.isCanceled();
    m_running = false;
    if (ok)
        emit finished();
}
