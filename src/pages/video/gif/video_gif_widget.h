#pragma once

#include "pages/video/gif/gif_frame_images.h"
#include "utils/scheduler.h"

#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSet>
#include <QString>
#include <QStringList>

// A segment's title icon: a short animation of 45 numbered frame pictures
// ("assets/images/gif/<name><n>.png", n = 1..45). One run takes 1800 ms and ends on the last
// frame; the view then rests for 10 s and plays again while it is shown. The host sizes the
// item; each frame is decoded at its pixel size (scaled once, without smoothing) and drawn 1:1.
//
// Frames not yet decoded are decoded in the background while the previous picture stays on
// screen. After the first paint (and after every name change or resize) the whole animation is
// preloaded into the shared picture cache (GifFrameImages). The name → frame-path lists are
// shared by all views; removing any view clears them.
class VideoGifWidget : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int frameIndex READ frameIndex NOTIFY frameIndexChanged)
    Q_PROPERTY(QStringList frames READ frames NOTIFY framesChanged)
public:
    static constexpr int kFrameCount = 45;
    static constexpr qint64 kRunMs = 1800;
    static constexpr qint64 kRestMs = 10000;

    explicit VideoGifWidget(QQuickItem *parent = nullptr);
    ~VideoGifWidget() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    // Index into frames() that the animation selects now.
    int frameIndex() const { return m_index; }
    QStringList frames() const { return m_frames; }
    // Asset path of the picture on screen; empty while nothing is drawn.
    QString displayedPath() const { return m_shownPath; }
    // The pixel size frames are decoded at: the item's size on its screen (empty before it has one).
    QSize frameSize() const;

    void paint(QPainter *painter) override;

    // The frame asset paths of an animation, in playing order.
    static QStringList framePaths(const QString &name);
    static bool frameCacheHolds(const QString &name);

signals:
    void nameChanged();
    void frameIndexChanged();
    void framesChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void start();
    void loadFrames();
    void restartAnimation();
    void stopAnimation();
    void scheduleNextFrame();
    void onFrameDue();
    void onRunEnded();
    int indexAt(qint64 elapsedMs) const;
    void setIndex(int index);
    QString wantedPath() const;
    void showWantedFrame();
    void onDecoded();
    void startPreload();

    QString m_name;
    QStringList m_frames;
    int m_index = 0;

    qint64 m_runStartMs = 0;
    Scheduler::TimerId m_timer = 0;
    bool m_restartWhenShown = false;

    QImage m_shown;
    QString m_shownPath;
    QSize m_shownSize; // the frame size m_shown was decoded at
    QFutureWatcher<GifFrameImages::Decoded> m_decoder;
    QString m_decoding;
    QSet<QString> m_unreadable; // frames of this name that failed to decode; not retried

    bool m_preloadStarted = false;
    bool m_preloadAfterPaint = true;
    QSize m_preloadSize;
    GifFramePreloader m_preloader;
};

// Makes VideoGifWidget available under "import Quorin 1.0".
void registerVideoGifTypes();
