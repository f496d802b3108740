#include "app/wall_picture_provider.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QQuickWindow>
#include <QSGTexture>
#include <QThreadPool>

#include <future>
#include <memory>

namespace {

class WallPictureFactory : public QQuickTextureFactory
{
public:
    WallPictureFactory(const QString &id, const QSize &requestedSize, QImage image)
        : m_id(id)
        , m_requestedSize(requestedSize)
        , m_size(image.size())
        , m_byteCount(int(image.sizeInBytes()))
        , m_image(std::move(image))
    {}

    QSGTexture *createTexture(QQuickWindow *window) const override
    {
        QImage pixels = takeImage();
        if (pixels.isNull())
            pixels = WallPictureProvider::decode(m_id, m_requestedSize);
        if (pixels.isNull())
            return nullptr;
        // The texture takes its own reference; once uploaded, nothing holds the pixels.
        return window->createTextureFromImage(pixels);
    }

    QSize textureSize() const override { return m_size; }
    int textureByteCount() const override { return m_byteCount; }

    QImage image() const override
    {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_image.isNull())
                return m_image;
        }
        return WallPictureProvider::decode(m_id, m_requestedSize);
    }

private:
    QImage takeImage() const
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_image, QImage());
    }

    const QString m_id;
    const QSize m_requestedSize;
    const QSize m_size;
    const int m_byteCount;
    // Texture creation runs on the render thread when the threaded loop is in use.
    mutable QMutex m_mutex;
    mutable QImage m_image;
};

QString aheadKey(const QString &id, const QSize &requestedSize)
{
    return id + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x')
           + QString::number(requestedSize.height());
}

QMutex &aheadMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keyed by aheadKey. A dropped future does not wait for its task; the task's picture goes with
// the last reference to the shared state.
QHash<QString, std::shared_future<QImage>> &aheadPictures()
{
    static QHash<QString, std::shared_future<QImage>> pictures;
    return pictures;
}

std::shared_future<QImage> takeAhead(const QString &id, const QSize &requestedSize)
{
    QMutexLocker lock(&aheadMutex());
    return aheadPictures().take(aheadKey(id, requestedSize));
}

} // namespace

void WallPictureProvider::decodeAhead(const QString &id, const QSize &requestedSize)
{
    auto task = std::make_shared<std::packaged_task<QImage()>>([id, requestedSize] { return decode(id, requestedSize); });
    {
        QMutexLocker lock(&aheadMutex());
        const QString key = aheadKey(id, requestedSize);
        if (aheadPictures().contains(key))
            return;
        aheadPictures().insert(key, task->get_future().share());
    }
    QThreadPool::globalInstance()->start([task] { (*task)(); });
}

void WallPictureProvider::dropAhead()
{
    QHash<QString, std::shared_future<QImage>> dropped;
    {
        QMutexLocker lock(&aheadMutex());
        dropped.swap(aheadPictures());
    }
}

WallPictureProvider::WallPictureProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Texture)
{}

QImage WallPictureProvider::decode(const QString &id, const QSize &requestedSize)
{
    // Only the program's own resources: an id never reaches outside them ("..", a drive, a scheme).
    if (id.isEmpty() || id.contains(QLatin1String("..")) || id.startsWith(QLatin1Char('/')) || id.contains(QLatin1Char(':')))
        return {};
    QImageReader reader(QStringLiteral(":/") + id);
    if (requestedSize.isValid() && reader.size().isValid())
        reader.setScaledSize(reader.size().scaled(requestedSize, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Forms the scene graph uploads as they are; anything else would be converted, into a
    // second full-size copy, on the thread that draws.
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
        break;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    return image;
}

QQuickTextureFactory *WallPictureProvider::requestTexture(const QString &id, QSize *size, const QSize &requestedSize)
{
    const std::shared_future<QImage> ahead = takeAhead(id, requestedSize);
    QImage image = ahead.valid() ? ahead.get() : decode(id, requestedSize);
    if (image.isNull())
        return nullptr;
    if (size)
        *size = image.size();
    return new WallPictureFactory(id, requestedSize, std::move(image));
}
