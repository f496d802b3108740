#pragma once

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QSvgRenderer;
class QTimer;
class QThread;
class TexWorker;

// What MathJax made of one formula, independent of size and colour: SVG in MathJax units
// (ex at 8 px per ex), or the typesetter's error message.
struct TexTypeset
{
    bool ok = false;
    QString error;
    QByteArray svg;
    qreal widthEx = 0;
    qreal heightEx = 0;
    qreal valignEx = 0;  // vertical-align of the formula; negative = depth below the baseline
};

// A formula ready to draw at one size and colour.
struct TexFormula
{
    bool ok = false;
    QString error;
    QSizeF size;          // logical pixels
    qreal depth = 0;      // pixels below the baseline
    std::shared_ptr<QSvgRenderer> renderer;
};

// Typesets TeX with MathJax inside a QJSEngine that lives on its own worker thread: the UI
// thread only ever reads finished results. Results are cached twice: what MathJax produced
// per (tex, display), and the drawable formula per (tex, display, size, colour).
class TexService : public QObject
{
    Q_OBJECT

public:
    static TexService *instance();
    ~TexService() override;

    // Starts the worker thread and loads MathJax on it; later calls do nothing. The first
    // formula asked for starts it too. Once the queue has stood empty for a few seconds the
    // worker and its engine are let go; the next formula not in the cache starts them again.
    void start();
    // Stops the worker and waits for it, and for any worker still winding down, its engine interrupted
    // (done before the application object goes); start() makes a new one.
    void stopWorker();
    bool isStarted() const { return m_worker != nullptr; }

    // The drawable formula when it is ready; otherwise nullopt, and the formula is queued
    // ahead of prefetch work. Never blocks and never runs MathJax on the calling thread.
    std::optional<TexFormula> formula(const QString &tex, bool display, qreal fontSize, const QColor &color);

    // The typeset result when it is ready (any thread).
    std::optional<TexTypeset> typeset(const QString &tex, bool display);

    // Typesets every formula of the fragments in the background, so that views showing them
    // later find them ready.
    Q_INVOKABLE void prepare(const QStringList &fragments);

    // Queued or running conversions.
    int pending() const;

    // Conversions MathJax ran, and how many of them ran on the application's main thread
    // (which must stay zero).
    int conversions() const { return m_conversions.load(); }
    int conversionsOnMainThread() const { return m_conversionsOnMain.load(); }
    QThread *workerThread() const;

    // Empties both caches (benchmarks of cold typesetting).
    void clearCache();

signals:
    // A formula was typeset (or failed) and can be fetched now.
    void formulaReady(const QString &tex, bool display);
    // The queue ran empty.
    void idle();

private:
    friend class TexWorker;
    struct Job
    {
        QString tex;
        bool display = false;
    };

    TexService();
    void enqueue(const QString &tex, bool display, bool urgent);
    bool takeJob(const TexWorker *worker, Job *job); // worker: blocks until a job, or until it is to stop
    bool stopping(const TexWorker *worker) const;
    // Lets the idle worker go without waiting for it: it leaves its loop and is deleted once its
    // thread has finished, so the screen on show never waits for an engine to be torn down.
    void retireWorker();
    void finishJob(const Job &job, const TexTypeset &result, bool onMainThread);
    static QString rawKey(const QString &tex, bool display);

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Job> m_queue;
    QHash<QString, int> m_queued;        // raw key -> 1 while queued or running
    bool m_stop = false;
    bool m_setUp = false; // the log filter and the watchdog, made once
    QTimer *m_idleRelease = nullptr;

    // LRU of MathJax results (guarded by m_mutex).
    std::list<QString> m_rawOrder;
    QHash<QString, std::pair<TexTypeset, std::list<QString>::iterator>> m_raw;

    // LRU of drawable formulas (UI thread only).
    std::list<QString> m_drawOrder;
    QHash<QString, std::pair<TexFormula, std::list<QString>::iterator>> m_draw;

    TexWorker *m_worker = nullptr;
    std::vector<TexWorker *> m_retiring; // told to stop, thread not finished yet (UI thread only)
    std::atomic<int> m_conversions{0};
    std::atomic<int> m_conversionsOnMain{0};
};
