#include "app/wall_picture_provider.h"

#include <QImageReader>
#include <QMutex>
#include <QQuickWindow>
#include <QSGTexture>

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

} // namespace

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
    QImage image = decode(id, requestedSize);
    if (image.isNull())
        return nullptr;
    if (size)
        *size = image.size();
    return new WallPictureFactory(id, requestedSize, std::move(image));
}
