#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

// Decoded frame pictures of the title-icon animations, shared by every animation view.
// Frames are named by their asset path ("assets/images/gif/knowledge1.png") and the pixel size
// they are decoded at (the size a view shows them; an empty size keeps the file's own), and
// read from the program's resources. The cache lives on the GUI thread only: background
// decoders hand their pictures back through queued signals, so no lock is needed. It is
// bounded (least recently used pictures go first): frames decoded at their files' size and in
// full colour, as a size-less request keeps them, weigh about 18 MB per animation.
namespace GifFrameImages {

struct Decoded
{
    QString path;
    QSize size; // as asked for
    QImage image; // null when the frame could not be read
    QString error;
};

// Reads one frame picture, scaled without smoothing to `size` unless that is empty; safe on any thread.
Decoded decode(const QString &path, const QSize &size = QSize());

// GUI thread only.
QImage cached(const QString &path, const QSize &size = QSize());
bool contains(const QString &path, const QSize &size = QSize());
void insert(const QString &path, const QSize &size, const QImage &image);
void clear();

} // namespace GifFrameImages

// Decodes a list of frames in the background, ten at a time: each batch is decoded in parallel
// and waited for as a whole, with a 1 ms pause between batches so that a preload never hogs
// the pool. Every finished batch lands in the shared cache on the GUI thread. The first frame
// that cannot be read ends the run. Destroying the preloader abandons the run; pictures still
// being decoded are then dropped.
class GifFramePreloader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchSize = 10;

    explicit GifFramePreloader(QObject *parent = nullptr);
    ~GifFramePreloader() override;

    // Abandons a run in progress and starts one over `paths`, decoded at `size`.
    void start(const QStringList &paths, const QSize &size = QSize());
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void finished();
    void failed(const QString &error);

private:
    void takeBatch(int resultIndex);
    void runEnded();

    QFuture<QList<GifFrameImages::Decoded>> m_future;
    QFutureWatcher<QList<GifFrameImages::Decoded>> *m_watcher = nullptr;
    bool m_running = false;
    bool m_failed = false;
};
