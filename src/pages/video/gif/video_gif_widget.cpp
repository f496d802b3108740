#include "pages/video/gif/video_gif_widget.h"

#include <QDebug>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtConcurrent>
#include <QHash>
#include <QtMath>

namespace {

// name → frame paths, shared by every view; GUI thread only.
QHash<QString, QStringList> &frameCache()
{
    static QHash<QString, QStringList> cache;
    return cache;
}

} // namespace

VideoGifWidget::VideoGifWidget(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Low filter quality: frames are scaled to the item's pixel size without smoothing.
    setAntialiasing(false);
    setMipmap(false);
    connect(&m_decoder, &QFutureWatcher<GifFrameImages::Decoded>::finished, this, &VideoGifWidget::onDecoded);
    connect(&m_preloader, &GifFramePreloader::finished, this,
            [this]() { qDebug().noquote() << "videoGIF finished preloading: " + m_name; });
    connect(&m_preloader, &GifFramePreloader::failed, this,
            [](const QString &error) { qDebug().noquote() << "videoGIF preload error: " + error; });
}

VideoGifWidget::~VideoGifWidget()
{
    stopAnimation();
    m_preloader.cancel();
    // Only path lists are dropped; decoded pictures stay in their own bounded cache.
    frameCache().clear();
}

QStringList VideoGifWidget::framePaths(const QString &name)
{
    QStringList paths;
    paths.reserve(kFrameCount);
    for (int n = 1; n <= kFrameCount; ++n)
        paths << QStringLiteral("assets/images/gif/") + name + QString::number(n) + QStringLiteral(".png");
    return paths;
}

bool VideoGifWidget::frameCacheHolds(const QString &name)
{
    return frameCache().contains(name);
}

void VideoGifWidget::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    // In QML the name arrives before the item is complete; componentComplete() starts it then.
    if (isComponentComplete())
        start();
}

void VideoGifWidget::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    start();
}

void VideoGifWidget::start()
{
    loadFrames();
    m_unreadable.clear();
    m_preloader.cancel();
    m_preloadStarted = false;
    m_preloadAfterPaint = true;
    restartAnimation();
    update();
}

void VideoGifWidget::loadFrames()
{
    QStringList frames;
    // Without a name there is no animation; the view stays an empty box.
    if (!m_name.isEmpty()) {
        auto &cache = frameCache();
        const auto it = cache.constFind(m_name);
        if (it != cache.constEnd()) {
            frames = *it;
            qDebug().noquote() << "videoGIF loaded frames from cache: " + m_name;
        } else {
            frames = framePaths(m_name);
            cache.insert(m_name, frames);
        }
    }
    if (frames != m_frames) {
        m_frames = frames;
        emit framesChanged();
    }
}

void VideoGifWidget::restartAnimation()
{
    stopAnimation();
    m_runStartMs = Scheduler::instance()->nowMs();
    setIndex(0);
    showWantedFrame();
    if (!m_frames.isEmpty())
        scheduleNextFrame();
}

void VideoGifWidget::stopAnimation()
{
    if (m_timer)
        Scheduler::instance()->cancel(m_timer);
    m_timer = 0;
    m_restartWhenShown = false;
}

int VideoGifWidget::indexAt(qint64 elapsedMs) const
{
    const int last = int(m_frames.size()) - 1;
    if (last <= 0 || elapsedMs <= 0)
        return 0;
    if (elapsedMs >= kRunMs)
        return last;
    return qRound(double(elapsedMs) * last / double(kRunMs));
}

void VideoGifWidget::scheduleNextFrame()
{
    // Wake exactly when the rounded frame index moves on, so a repaint happens only for a new
    // frame and the timing does not depend on a tick rate.
    const int last = int(m_frames.size()) - 1;
    const qint64 elapsed = Scheduler::instance()->nowMs() - m_runStartMs;
    qint64 due = kRunMs;
    if (m_index < last) {
        due = qCeil((m_index + 0.5) * double(kRunMs) / last);
        while (due < kRunMs && indexAt(due) <= m_index)
            ++due;
        due = qMin(due, kRunMs);
    }
    m_timer = Scheduler::instance()->singleShot(qMax<qint64>(0, due - elapsed), this, [this]() {
        m_timer = 0;
        onFrameDue();
    });
}

void VideoGifWidget::onFrameDue()
{
    const qint64 elapsed = Scheduler::instance()->nowMs() - m_runStartMs;
    if (elapsed >= kRunMs) {
        onRunEnded();
        return;
    }
    setIndex(indexAt(elapsed));
    scheduleNextFrame();
}

void VideoGifWidget::onRunEnded()
{
    setIndex(int(m_frames.size()) - 1);
    m_timer = Scheduler::instance()->singleShot(kRestMs, this, [this]() {
        m_timer = 0;
        if (isVisible())
            restartAnimation();
        else
            m_restartWhenShown = true; // a hidden view plays again when it is shown again
    });
}

void VideoGifWidget::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged && value.boolValue && m_restartWhenShown)
        restartAnimation();
}

void VideoGifWidget::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size() || !isComponentComplete())
        return;
    // Frames at the old size no longer fit: show and preload them at the new one.
    if (m_preloadStarted && frameSize() != m_preloadSize) {
        m_preloader.cancel();
        m_preloadStarted = false;
        m_preloadAfterPaint = true;
    }
    showWantedFrame();
}

QSize VideoGifWidget::frameSize() const
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize size(qCeil(width() * ratio), qCeil(height() * ratio));
    return size.isEmpty() ? QSize() : size;
}

void VideoGifWidget::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit frameIndexChanged();
    showWantedFrame();
}

QString VideoGifWidget::wantedPath() const
{
    if (m_frames.isEmpty())
        return {};
    return m_frames.at(m_index >= 0 && m_index < m_frames.size() ? m_index : 0);
}

void VideoGifWidget::showWantedFrame()
{
    const QString path = wantedPath();
    if (path.isEmpty()) {
        if (!m_shown.isNull()) {
            m_shown = QImage();
            m_shownPath.clear();
            m_shownSize = QSize();
            update();
        }
        return;
    }
    const QSize size = frameSize();
    if (path == m_shownPath && size == m_shownSize)
        return;
    const QImage image = GifFrameImages::cached(path, size);
    if (!image.isNull()) {
        m_shown = image;
        m_shownPath = path;
        m_shownSize = size;
        update();
        return;
    }
    // Not decoded yet: the picture on screen stays until this one is ready. One decode at a
    // time; when it lands, the frame wanted by then is shown (frames in between are skipped).
    if (!m_decoding.isEmpty() || m_unreadable.contains(path))
        return;
    m_decoding = path;
    m_decoder.setFuture(QtConcurrent::run([path, size] { return GifFrameImages::decode(path, size); }));
}

void VideoGifWidget::onDecoded()
{
    const GifFrameImages::Decoded decoded = m_decoder.result();
    m_decoding.clear();
    if (decoded.image.isNull()) {
        m_unreadable.insert(decoded.path);
        // A picture of another animation never stands in for a frame of this one.
        if (!m_shownPath.isEmpty() && !m_frames.contains(m_shownPath)) {
            m_shown = QImage();
            m_shownPath.clear();
            m_shownSize = QSize();
            update();
        }
    } else {
        GifFrameImages::insert(decoded.path, decoded.size, decoded.image);
    }
    showWantedFrame();
}

void VideoGifWidget::paint(QPainter *painter)
{
    if (m_preloadAfterPaint) {
        m_preloadAfterPaint = false;
        // paint() may run on the render thread; the preload starts on the GUI thread.
        QMetaObject::invokeMethod(this, &VideoGifWidget::startPreload, Qt::QueuedConnection);
    }
    if (m_shown.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRectF(0, 0, width(), height()), m_shown);
}

void VideoGifWidget::startPreload()
{
    if (m_preloadStarted || m_frames.isEmpty())
        return;
    m_preloadStarted = true;
    m_preloadSize = frameSize();
    qDebug().noquote() << "videoGIF start preloading: " + m_name;
    QStringList missing;
    for (const QString &path : std::as_const(m_frames)) {
        if (!GifFrameImages::contains(path, m_preloadSize))
            missing << path;
    }
    m_preloader.start(missing, m_preloadSize);
}

void registerVideoGifTypes()
{
    qmlRegisterType<VideoGifWidget>("Quorin", 1, 0, "VideoGifWidget");
}
