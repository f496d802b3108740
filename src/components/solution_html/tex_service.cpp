#include "tex_service.h"

#include "html_fragment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kRawCacheSize = 4000;
constexpr int kDrawCacheSize = 2000;
constexpr qint64 kWatchdogMs = 10000;
// The engine holds tens of megabytes; with nothing queued for this long it is let go. Typeset
// results stay cached, so the formulas a lesson prepared need no engine to be shown.
constexpr int kIdleReleaseMs = 8000;
constexpr size_t kMaxQueue = 10000;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The bundle is minified code that declares functions after their first use inside closures,
// which is valid but makes the QML compiler warn at every start.
QLoggingCategory::CategoryFilter previousFilter = nullptr;
void quietBundleWarnings(QLoggingCategory *category)
{
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
        category->setEnabled(QtWarningMsg, false);
    else if (previousFilter)
        previousFilter(category);
}

} // namespace

// Owns the JS engine: created, used and destroyed on this thread only.
class TexWorker : public QThread
{
public:
    explicit TexWorker(TexService *service) : m_service(service) {}

    std::atomic<qint64> busySince{0};
    std::atomic<QJSEngine *> engine{nullptr};
    bool retired = false; // guarded by the service's mutex

protected:
    void run() override
    {
        // A JS engine needs the application object for its whole life; the service stops this worker
        // before the application goes, and a worker that starts late makes none.
        if (m_service->stopping(this))
            return;
        QJSEngine js;
        engine = &js; // from here a stop interrupts even the bundle's loading
        if (m_service->stopping(this))
            js.setInterrupted(true);
        QJSValue convert;
        QString loadError;
        QFile bundle(QStringLiteral(":/solution_html/mathjax-bundle.js"));
        if (!bundle.open(QIODevice::ReadOnly)) {
            loadError = QStringLiteral("TeX typesetter missing");
        } else {
            const QJSValue r = js.evaluate(QString::fromUtf8(bundle.readAll()), bundle.fileName());
            convert = js.globalObject().property(QStringLiteral("quorinTexToSvg"));
            if (js.isInterrupted()) {
                engine = nullptr;
                return;
            }
            if (r.isError() || !convert.isCallable())
                loadError = QStringLiteral("TeX typesetter failed to load: ") + r.toString();
        }
        if (!loadError.isEmpty())
            qWarning().noquote() << loadError;

        TexService::Job job;
        while (m_service->takeJob(this, &job)) {
            TexTypeset result;
            if (!loadError.isEmpty()) {
                result.error = loadError;
            } else if (job.tex.size() > html_fragment::kMaxTexLength) {
                result.error = QStringLiteral("TeX too long");
            } else {
                busySince = QDateTime::currentMSecsSinceEpoch();
                const QJSValue out = convert.call({QJSValue(job.tex), QJSValue(job.display)});
                busySince = 0;
                if (js.isInterrupted()) {
                    js.setInterrupted(false);
                    result.error = QStringLiteral("TeX took too long to typeset");
                } else if (out.isError() || !out.isObject()) {
                    result.error = out.toString();
                } else if (out.hasProperty(QStringLiteral("error"))) {
                    result.error = out.property(QStringLiteral("error")).toString();
                } else {
                    result.ok = true;
                    result.svg = out.property(QStringLiteral("svg")).toString().toUtf8();
                    result.widthEx = out.property(QStringLiteral("width")).toNumber();
                    result.heightEx = out.property(QStringLiteral("height")).toNumber();
                    result.valignEx = out.property(QStringLiteral("valign")).toNumber();
                }
            }
            m_service->finishJob(job, result, onMainThread());
        }
        engine = nullptr;
    }

private:
    TexService *m_service;
};

TexService::TexService() = default;

TexService::~TexService()
{
    stopWorker();
}

bool TexService::stopping(const TexWorker *worker) const
{
    QMutexLocker lock(&m_mutex);
    return m_stop || worker->retired;
}

void TexService::stopWorker()
{
    if (!m_worker && m_retiring.empty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    std::vector<TexWorker *> workers = std::exchange(m_retiring, {});
    if (m_worker)
        workers.push_back(std::exchange(m_worker, nullptr));
    // A worker publishes its engine before loading the bundle and looks at the stop flag after; one of
    // the two sees the other.
    for (TexWorker *w : workers) {
        while (!w->wait(20))
            if (QJSEngine *e = w->engine.load())
                e->setInterrupted(true);
        delete w;
    }
    QMutexLocker lock(&m_mutex);
    m_stop = false;
}

void TexService::retireWorker()
{
    if (!m_worker)
        return;
    TexWorker *w = std::exchange(m_worker, nullptr);
    {
        QMutexLocker lock(&m_mutex);
        w->retired = true;
        m_wake.wakeAll();
    }
    if (QJSEngine *e = w->engine.load())
        e->setInterrupted(true);
    m_retiring.push_back(w);
    // Queued to this object's (the UI) thread: the thread object is deleted only after its run has returned.
    connect(w, &QThread::finished, this, [this, guard = QPointer<TexWorker>(w)]() {
        TexWorker *w = guard.data();
        auto it = std::find(m_retiring.begin(), m_retiring.end(), w);
        if (!w || it == m_retiring.end())
            return; // stopWorker() already joined and deleted it
        m_retiring.erase(it);
        w->wait();
        delete w;
    }, Qt::QueuedConnection);
}

namespace {
// Runs inside the application object's destructor, while the application still exists.
void stopTexWorkerBeforeTheApplicationGoes()
{
    TexService::instance()->stopWorker();
}
} // namespace

TexService *TexService::instance()
{
    static TexService *service = new TexService;
    return service;
}

void TexService::start()
{
    if (m_worker)
        return;
    if (!std::exchange(m_setUp, true)) {
        previousFilter = QLoggingCategory::installFilter(quietBundleWarnings);
        // A formula that keeps MathJax busy too long is interrupted; the worker reports it as an
        // error and goes on with the queue.
        auto *watchdog = new QTimer(this);
        connect(watchdog, &QTimer::timeout, this, [this]() {
            if (!m_worker)
                return;
            const qint64 since = m_worker->busySince.load();
            if (since && QDateTime::currentMSecsSinceEpoch() - since > kWatchdogMs)
                if (QJSEngine *e = m_worker->engine.load())
                    e->setInterrupted(true);
        });
        watchdog->start(1000);
        // Resource upkeep, not a rule of the program: real time.
        m_idleRelease = new QTimer(this);
        m_idleRelease->setSingleShot(true);
        m_idleRelease->setInterval(kIdleReleaseMs);
        connect(m_idleRelease, &QTimer::timeout, this, [this]() {
            if (pending() == 0)
                retireWorker();
        });
        connect(this, &TexService::idle, m_idleRelease, qOverload<>(&QTimer::start));
    }
    // Per application object: its post routines and its connections go with it.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this]() {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            m_wake.wakeAll();
        });
    qAddPostRoutine(stopTexWorkerBeforeTheApplicationGoes);
    m_worker = new TexWorker(this);
    m_worker->setObjectName(QStringLiteral("TexWorker"));
    m_worker->start(QThread::LowPriority);
}

QThread *TexService::workerThread() const
{
    return m_worker;
}

QString TexService::rawKey(const QString &tex, bool display)
{
    return (display ? QStringLiteral("D") : QStringLiteral("I")) + tex;
}

std::optional<TexTypeset> TexService::typeset(const QString &tex, bool display)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_raw.find(rawKey(tex, display));
    if (it == m_raw.end())
        return std::nullopt;
    m_rawOrder.splice(m_rawOrder.begin(), m_rawOrder, it->second);
    return it->first;
}

std::optional<TexFormula> TexService::formula(const QString &tex, bool display, qreal fontSize, const QColor &color)
{
    const QString key = QStringLiteral("%1|%2|%3|").arg(fontSize, 0, 'g', 6).arg(color.name(QColor::HexArgb)) +
                        rawKey(tex, display);
    if (auto it = m_draw.find(key); it != m_draw.end()) {
        m_drawOrder.splice(m_drawOrder.begin(), m_drawOrder, it->second);
        return it->first;
    }
    const std::optional<TexTypeset> raw = typeset(tex, display);
    if (!raw) {
        enqueue(tex, display, true);
        return std::nullopt;
    }
    TexFormula f;
    f.ok = raw->ok;
    f.error = raw->error;
    if (raw->ok) {
        QByteArray svg = raw->svg;
        svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        if (color.alpha() < 255)
            svg.replace("<svg ", QByteArray("<svg opacity=\"") + QByteArray::number(color.alphaF()) + "\" ");
        f.renderer = std::make_shared<QSvgRenderer>(svg);
        if (!f.renderer->isValid()) {
            f.ok = false;
            f.error = QStringLiteral("TeX output could not be drawn");
            f.renderer.reset();
        }
        // MathJax ran with 8 px per ex at 16 px per em: one ex is half the font size.
        const qreal pxPerEx = fontSize / 2.0;
        f.size = QSizeF(raw->widthEx * pxPerEx, raw->heightEx * pxPerEx);
        f.depth = qMax<qreal>(0, -raw->valignEx * pxPerEx);
    }
    m_drawOrder.push_front(key);
    m_draw.insert(key, {f, m_drawOrder.begin()});
    while (m_draw.size() > kDrawCacheSize) {
        m_draw.remove(m_drawOrder.back());
        m_drawOrder.pop_back();
    }
    return f;
}

void TexService::prepare(const QStringList &fragments)
{
    for (const QString &fragment : fragments)
        for (const html_fragment::Tex &t : html_fragment::formulas(fragment))
            enqueue(t.tex, t.display, false);
}

void TexService::enqueue(const QString &tex, bool display, bool urgent)
{
    // The engine holds tens of megabytes: it is started by the first formula that needs it
    // (or ahead of time by a screen that will show formulas), never for a screen without any.
    if (!m_worker && QThread::currentThread() == thread())
        start();
    QMutexLocker lock(&m_mutex);
    const QString key = rawKey(tex, display);
    if (m_raw.contains(key))
        return;
    if (m_queued.contains(key)) {
        if (!urgent)
            return;
        // Move a queued prefetch ahead of the rest: a view is waiting for it.
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
            if (it->tex == tex && it->display == display) {
                Job j = *it;
                m_queue.erase(it);
                m_queue.push_front(j);
                break;
            }
        return;
    }
    // Bounded: a flood of distinct formulas drops the oldest prefetch work.
    while (m_queue.size() >= kMaxQueue && !m_queue.empty()) {
        m_queued.remove(rawKey(m_queue.back().tex, m_queue.back().display));
        m_queue.pop_back();
    }
    m_queued.insert(key, 1);
    if (urgent)
        m_queue.push_front(Job{tex, display});
    else
        m_queue.push_back(Job{tex, display});
    m_wake.wakeOne();
}

bool TexService::takeJob(const TexWorker *worker, Job *job)
{
    QMutexLocker lock(&m_mutex);
    while (!m_stop && !worker->retired && m_queue.empty())
        m_wake.wait(&m_mutex);
    if (m_stop || worker->retired)
        return false;
    *job = m_queue.front();
    m_queue.pop_front();
    return true;
}

void TexService::finishJob(const Job &job, const TexTypeset &result, bool onMain)
{
    bool drained = false;
    {
        QMutexLocker lock(&m_mutex);
        const QString key = rawKey(job.tex, job.display);
        m_queued.remove(key);
        if (!m_raw.contains(key)) {
            m_rawOrder.push_front(key);
            m_raw.insert(key, {result, m_rawOrder.begin()});
        }
        while (m_raw.size() > kRawCacheSize) {
            m_raw.remove(m_rawOrder.back());
            m_rawOrder.pop_back();
        }
        drained = m_queued.isEmpty();
    }
    ++m_conversions;
    if (onMain)
        ++m_conversionsOnMain;
    QMetaObject::invokeMethod(
        this,
        [this, job, drained]() {
            emit formulaReady(job.tex, job.display);
            if (drained)
                emit idle();
        },
        Qt::QueuedConnection);
}

int TexService::pending() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_queued.size());
}

void TexService::clearCache()
{
    {
        QMutexLocker lock(&m_mutex);
        m_raw.clear();
        m_rawOrder.clear();
    }
    m_draw.clear();
    m_drawOrder.clear();
}
