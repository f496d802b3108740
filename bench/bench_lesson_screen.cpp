// The lesson screen in the real program window against the `mpv` program, on the demo service's HD clips. Both
// sides use the same audio output (kBenchAudioOutput) and, for the CPU figure, have frame dropping off.
//   open   the same phase on both sides: entry started -> its first picture on screen, with the window and the
//          render context already made (ours: entry 0 of the lesson, whose entry starts only once the render
//          context exists; mpv: the second entry of a two-entry run, "Playing:" -> "first video frame after
//          restart shown" in its log)
//   whole  route "video" pushed (lesson 101) -> entry 0's first picture, everything included (the screen's fixed
//          500 ms wait too), against mpv's start -> its first frame (window and GL context included)
//   step   nextVideo() from entry 0 to entry 1 (both videos) -> entry 1's first picture on screen;
//          mpv: loadfile (replace, playing) -> playback-restart, over its IPC socket
//   cpu    process CPU time (user + system) over a stretch of playback of a 24-second 720p take of entry 0, the
//          whole program against the mpv program alone showing the same file at the size of our video surface, and
//          our player and item alone in a bare window; the pictures each shows per second and the pictures each
//          dropped (frame-drop-count, which must stay 0) are printed beside it
// Ours and mpv's runs alternate; every figure is the median of the runs. The figures go to stderr (the program's
// logger writes to stdout).
//
// Run from the build folder under a display:
//   xvfb-run -a -s '-screen 0 1920x1080x24' bench/bench_lesson_screen [runs] [cpu-seconds] > /dev/null
#include "bench_line.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "mpv_program.h"
#include "pages/video/video_controller.h"
#include "platform/mpv_library.h"
#include "platform/mpv_player.h"
#include "platform/mpv_video_item.h"
#include "utils/agent.h"
#include "utils/config.h"
#include "screens.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>
#include <QtGui/qopenglcontext_platform.h>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>

namespace {

// A property of our player's mpv, as text; "none" when it has none.
QString mpvText(MpvPlayer *player, const char *name)
{
    std::shared_ptr<MpvCore> core = player ? player->core() : nullptr;
    char *text = core ? MpvLibrary::functions().get_property_string(core->handle(), name) : nullptr;
    const QString result = text ? QString::fromUtf8(text) : QStringLiteral("none");
    MpvLibrary::functions().free(text);
    return result;
}

// Our player shows every picture, as the mpv program is told to (see mpvOutputArgs).
void turnOffFrameDropping(MpvPlayer *player)
{
    if (std::shared_ptr<MpvCore> core = player ? player->core() : nullptr)
        MpvLibrary::functions().set_property_string(core->handle(), "framedrop", "no");
}

constexpr int kLessonWaitMs = 500; // the lesson screen waits this long before it asks for the lesson
const QString kVideoOutput = QStringLiteral("lessonVideoOutput");

void collectVideoOutputs(QQuickItem *item, QList<MpvVideoItem *> *into)
{
    if (auto *video = qobject_cast<MpvVideoItem *>(item); video && video->objectName() == kVideoOutput)
        into->append(video);
    for (QQuickItem *child : item->childItems())
        collectVideoOutputs(child, into);
}

QList<MpvVideoItem *> videoOutputs(QQuickWindow *window)
{
    QList<MpvVideoItem *> items;
    collectVideoOutputs(window->contentItem(), &items);
    return items;
}

// The kind of GL context the scene graph (and so our mpv render context) draws in, for the report.
QString sceneGraphGlKind(QQuickWindow *window)
{
    auto *context = static_cast<QOpenGLContext *>(
        window->rendererInterface()->getResource(window, QSGRendererInterface::OpenGLContextResource));
    if (!context)
        return QStringLiteral("none");
#if QT_CONFIG(xcb_glx_plugin)
    if (context->nativeInterface<QNativeInterface::QGLXContext>())
        return QStringLiteral("GLX");
#endif
#if QT_CONFIG(egl)
    if (context->nativeInterface<QNativeInterface::QEGLContext>())
        return QStringLiteral("EGL");
#endif
    return QStringLiteral("other");
}

// When the first picture of the entry that starts next reaches the screen. The item counts a picture through a
// queued call from its renderer; with the scene graph on the GUI thread that call runs after the frame holding
// the picture was swapped, so the picture went on screen with the latest swap. With a render thread the count
// can come first, and the next swap is the one.
class EntryFrameWatch : public QObject
{
public:
    EntryFrameWatch(QQuickWindow *window, MpvPlayer *player)
        : m_window(window)
        , m_guiThreadRender(qEnvironmentVariable("QSG_RENDER_LOOP") == QLatin1String("basic"))
    {
        connect(window, &QQuickWindow::frameSwapped, this, &EntryFrameWatch::onSwap);
        connect(player, &MpvPlayer::fileStarted, this, [this] {
            if (m_startedMs >= 0)
                return;
            m_startedMs = nowMs();
            for (MpvVideoItem *item : videoOutputs(m_window))
                m_baseline[item] = item->framesRendered();
        });
        connect(player, &MpvPlayer::playbackRestarted, this, [this] {
            if (m_startedMs >= 0 && m_restartMs < 0)
                m_restartMs = nowMs();
        });
        watchItems();
    }
    double startedMs() const { return m_startedMs; }
    double restartMs() const { return m_restartMs; }
    double shownMs() const { return m_shownMs; }
    // Window frames swapped after the entry started, up to and including the one with its picture.
    int swapsWhileWaiting() const { return m_swapsWhileWaiting; }
    QPointer<MpvVideoItem> shownOn;

private:
    void watchItems()
    {
        // A new item has to be in a drawn frame before it can draw a picture, so looking on every swap finds it
        // before its first count.
        for (MpvVideoItem *item : videoOutputs(m_window)) {
            if (m_watched.contains(item))
                continue;
            m_watched.insert(item, true);
            connect(item, &MpvVideoItem::frameRendered, this, [this, item] { onPicture(item); });
        }
    }
    void onSwap()
    {
        m_lastSwapMs = nowMs();
        if (m_startedMs >= 0 && m_shownMs < 0)
            ++m_swapsWhileWaiting;
        if (m_awaitingSwap && m_shownMs < 0) {
            m_shownMs = m_lastSwapMs;
            m_awaitingSwap = false;
        }
        watchItems();
    }
    void onPicture(MpvVideoItem *item)
    {
        if (m_startedMs < 0 || m_shownMs >= 0 || m_awaitingSwap)
            return;
        if (item->framesRendered() <= m_baseline.value(item, 0))
            return;
        shownOn = item;
        if (m_guiThreadRender && m_lastSwapMs >= m_startedMs)
            m_shownMs = m_lastSwapMs;
        else
            m_awaitingSwap = true;
    }

    QQuickWindow *m_window;
    bool m_guiThreadRender;
    QHash<MpvVideoItem *, int> m_baseline;
    QHash<MpvVideoItem *, bool> m_watched;
    double m_startedMs = -1, m_restartMs = -1, m_shownMs = -1, m_lastSwapMs = -1;
    bool m_awaitingSwap = false;
    int m_swapsWhileWaiting = 0;
};

// Our player and video item alone in a bare window of the same size (as bench_player draws them), to tell the
// cost of drawing through the render API and the scene graph from the cost of the lesson screen around it.
Playback bareItemPlayback(const QString &url, const QSize &size, int seconds)
{
    QQmlApplicationEngine engine;
    engine.loadData(QString(R"(
import QtQuick
import QtQuick.Window
import Quorin.Platform 1.0
Window { width: %1; height: %2; visible: true; color: "black"; MpvVideoItem { anchors.fill: parent; underlay: true } }
)")
                        .arg(size.width())
                        .arg(size.height())
                        .toUtf8());
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    auto *item = window ? window->findChild<MpvVideoItem *>() : nullptr;
    if (!item)
        return {};
    auto *player = new MpvPlayer({true, kBenchAudioOutput});
    turnOffFrameDropping(player);
    item->setPlayer(player);
    player->open({url}, true);
    Playback result;
    if (waitUntil([&] { return player->isPlaying() && player->positionMs() > 1000; })) {
        int pictures = 0;
        QObject::connect(item, &MpvVideoItem::frameRendered, item, [&] { ++pictures; });
        const double dropped0 = mpvText(player, "frame-drop-count").toDouble();
        const qint64 pid = QCoreApplication::applicationPid();
        const double raster0 = threadsCpuSeconds(pid, "llvmpipe-");
        const double cpu0 = ownCpuSeconds(), wall0 = nowMs();
        settle(seconds * 1000);
        const double elapsed = (nowMs() - wall0) / 1000.0;
        result.cpuShare = (ownCpuSeconds() - cpu0) / elapsed;
        result.rasteriser = (threadsCpuSeconds(pid, "llvmpipe-") - raster0) / elapsed;
        result.picturesPerSecond = pictures / elapsed;
        result.dropped = mpvText(player, "frame-drop-count").toDouble() - dropped0;
        result.audio = mpvText(player, "current-ao");
    }
    player->dispose();
    settle(150); // the item lets go of its render context
    item->setPlayer(nullptr);
    delete player;
    return result;
}

// The program's window with a signed-in teacher on the home screen, the way a lesson is reached.
class LessonScreen
{
public:
    explicit LessonScreen(QQuickWindow *window)
        : m_window(window)
    {}

    VideoPageController *controller() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    MpvPlayer *player() const
    {
        VideoPageController *c = controller();
        return c ? qobject_cast<MpvPlayer *>(c->player()) : nullptr;
    }

    // Pushes the lesson and waits for entry 0 on screen; returns push -> picture on screen in ms (fixed wait
    // included). `phases` gets push -> controller, push -> playlist set (lesson answered) and push -> entry started.
    double open(std::unique_ptr<EntryFrameWatch> *watch, QList<double> *phases = nullptr)
    {
        const double pushed = nowMs();
        Navigator::instance()->pushNamed(QStringLiteral("video"),
                                         OrderedJson{{"class_id", 301}, {"no", 1}, {"lesson_id", 101}});
        if (!waitUntil([&] { return player() != nullptr; }, 10000))
            return -1;
        turnOffFrameDropping(player());
        const double controllerMs = nowMs();
        double playlistMs = -1;
        QObject::connect(controller(), &VideoPageController::videoUrlsChanged, controller(), [&] {
            if (playlistMs < 0)
                playlistMs = nowMs();
        });
        *watch = std::make_unique<EntryFrameWatch>(m_window, player());
        EntryFrameWatch *w = watch->get();
        if (!waitUntil([&] { return w->shownMs() >= 0; }))
            return -1;
        if (phases)
            *phases = {controllerMs - pushed, playlistMs - pushed, w->startedMs() - pushed};
        return w->shownMs() - pushed;
    }

    // nextVideo() -> the next entry's first picture on screen, in ms.
    double step(std::unique_ptr<EntryFrameWatch> *watch)
    {
        VideoPageController *c = controller();
        if (!c || !player())
            return -1;
        *watch = std::make_unique<EntryFrameWatch>(m_window, player());
        EntryFrameWatch *w = watch->get();
        const double stepped = m_steppedMs = nowMs();
        c->nextVideo();
        if (!waitUntil([&] { return w->shownMs() >= 0; }))
            return -1;
        waitUntil([&] { return w->restartMs() >= 0; }, 5000);
        return w->shownMs() - stepped;
    }

    double steppedMs() const { return m_steppedMs; }

    void close()
    {
        Navigator::instance()->pop();
        waitUntil([&] { return controller() == nullptr; }, 10000);
        settle(1500); // the page's exit transition and the player's shutdown
    }

    QSize videoSurfaceSize() const
    {
        const QList<MpvVideoItem *> items = videoOutputs(m_window);
        if (items.isEmpty())
            return {1280, 720};
        return QSize(int(items.last()->width()), int(items.last()->height()));
    }

private:
    QQuickWindow *m_window;
    double m_steppedMs = -1;
};

bool signInToHome(QQuickWindow *window)
{
    bool signedIn = false, answered = false;
    Agent::Json params{{"mobile", "13800000001"},
                       {"password", "quorin2024"},
                       {"device_id", "bench-lesson-screen"},
                       {"app_version", QUORIN_VERSION},
                       {"platform", "windows"}};
    agent().asyncCall(QStringLiteral("login"), params, nullptr, [&](const Agent::Json &result) {
        answered = true;
        signedIn = result.is_number_integer();
    });
    if (!waitUntil([&] { return answered; }, 10000) || !signedIn)
        return false;
    Navigator::instance()->replaceAll(
        QStringLiteral("home"),
        OrderedJson{{"id", ""}, {"name", ""}, {"mobile", ""}, {"displayName", ""}, {"bgIndex", 0}});
    settle(3000); // the schedule arrives and the page settles
    return window->isExposed();
}

} // namespace

// The program's own debug lines would bury the figures; warnings stay, and so do Qt's own categories when turned
// on (QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true" times every frame).
void quietDebug(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool qtCategory = context.category && qstrncmp(context.category, "qt.", 3) == 0;
    if ((type != QtDebugMsg && type != QtInfoMsg) || qtCategory)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char *argv[])
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // The mpv program here has no GLX context and hands its pictures to the X server through EGL. Ours draws through
    // EGL too, unless told otherwise: through GLX under Xvfb it showed about twice mpv's pictures a second, so the
    // two sides' CPU did not pay for the same pictures.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietDebug);
    std::setlocale(LC_NUMERIC, "C");
    nowMs(); // starts the clock
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    const int cpuSeconds = argc > 2 ? qMax(1, atoi(argv[2])) : 20;

    QProcess service;
    const QString base = startDemoService(service);
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    if (QStandardPaths::findExecutable("mpv").isEmpty()) {
        std::fprintf(stderr, "the mpv program is not installed\n");
        return 1;
    }
    AppConfig config;
    config.audioOutput = kBenchAudioOutput;
    config.serviceUrl = base;
    config.hdVideoHost = base + "/hd";
    config.sdVideoHost = base + "/sd";
    config.siteUrl = base + "/site/";
    config.networkCheckHost = "localhost";
    AppConfig::setCurrent(config);
    agent().setEndPoint(QUrl(base + "/veltrano/f.php"));

    registerScreens();

    QuorinApp quorin;
    if (!quorin.start() || !waitUntil([&] { return quorin.window() && quorin.window()->isExposed(); }, 10000)) {
        std::fprintf(stderr, "the program window did not come up\n");
        return 1;
    }
    QQuickWindow *window = quorin.window();
    if (!signInToHome(window)) {
        std::fprintf(stderr, "signing in with the demo account failed\n");
        return 1;
    }
    const QString first = base + "/hd/videos/l101_intro.mp4", second = base + "/hd/videos/l101_lecture1.mp4";
    const QString longTake = base + "/hd/long/videos/l101_intro.mp4";

    LessonScreen lesson(window);
    QList<double> oursWhole, oursLoad, oursStep, oursStepRestart, mpvWhole, mpvEntry, mpvStepMs, oursCpu, mpvCpuShare;
    QList<double> oursDropped, mpvDropped, bareDropped, oursRaster, mpvRaster, bareRaster;
    QString oursAudio, mpvAudio, bareAudio, oursDecoderThreads;
    QList<double> oursRss, mpvRss;
    QList<double> swapRate, pictureRate, mpvPictureRate, played, oursPage, oursLesson, oursStart;
    QList<double> bareCpu, barePictureRate, openSwaps, stepSwaps, intoWindow;
    QSize surface;
    QString glKind;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<EntryFrameWatch> watch;
        QList<double> phases;
        const double open = lesson.open(&watch, &phases);
        if (open < 0 || lesson.controller()->seekIndex() != 0) {
            std::fprintf(stderr, "run %d: the lesson's first picture did not appear\n", run + 1);
            lesson.close();
            continue;
        }
        oursWhole << open;
        oursLoad << watch->shownMs() - watch->startedMs();
        openSwaps << watch->swapsWhileWaiting();
        oursPage << phases.value(0, -1);
        oursLesson << phases.value(1, -1) - kLessonWaitMs;
        oursStart << phases.value(2, -1) - kLessonWaitMs;
        if (surface.isEmpty()) {
            surface = lesson.videoSurfaceSize();
            glKind = sceneGraphGlKind(window);
        }
        settle(1000);
        const double step = lesson.step(&watch);
        oursStep << step;
        stepSwaps << watch->swapsWhileWaiting();
        oursStepRestart << (step < 0 || watch->restartMs() < 0 ? -1 : watch->restartMs() - lesson.steppedMs());
        lesson.close();

        const QStringList output = mpvOutputArgs(surface);
        const MpvOpen theirOpen = mpvOpen(output, first);
        mpvWhole << theirOpen.whole;
        mpvEntry << theirOpen.entry;
        mpvStepMs << mpvStep(output, first, second);
    }

    // Playback: the HD host points at the long takes, so the lesson's entry 0 plays for 24 s.
    AppConfig longConfig = config;
    longConfig.hdVideoHost = base + "/hd/long";
    for (int run = 0; run < runs; ++run) {
        AppConfig::setCurrent(longConfig);
        std::unique_ptr<EntryFrameWatch> watch;
        if (lesson.open(&watch) < 0) {
            std::fprintf(stderr, "cpu run %d: the lesson's first picture did not appear\n", run + 1);
            lesson.close();
            continue;
        }
        lesson.controller()->playOrPause();
        MpvPlayer *player = lesson.player();
        if (!waitUntil([&] { return player->isPlaying() && player->positionMs() > 1000; })) {
            std::fprintf(stderr, "cpu run %d: playback did not start\n", run + 1);
            lesson.close();
            continue;
        }
        int swaps = 0, pictures = 0;
        QMetaObject::Connection swapCount = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { ++swaps; });
        QList<QMetaObject::Connection> pictureCounts;
        for (MpvVideoItem *item : videoOutputs(window))
            pictureCounts << QObject::connect(item, &MpvVideoItem::frameRendered, [&] { ++pictures; });
        // A mark for attaching a profiler to this stretch (perf record -p PID).
        std::fprintf(stderr, "cpu run %d: ours playing, pid %lld\n", run + 1,
                     qint64(QCoreApplication::applicationPid()));
        const qint64 position0 = player->positionMs();
        const double dropped0 = mpvText(player, "frame-drop-count").toDouble();
        const qint64 pid = QCoreApplication::applicationPid();
        const double raster0 = threadsCpuSeconds(pid, "llvmpipe-");
        const double cpu0 = ownCpuSeconds(), wall0 = nowMs();
        settle(cpuSeconds * 1000);
        const double cpu1 = ownCpuSeconds(), wall1 = nowMs();
        oursRaster << (threadsCpuSeconds(pid, "llvmpipe-") - raster0) / ((wall1 - wall0) / 1000.0);
        oursDropped << mpvText(player, "frame-drop-count").toDouble() - dropped0;
        oursAudio = mpvText(player, "current-ao");
        oursDecoderThreads = mpvText(player, "vd-lavc-threads");
        oursRss << processRssMb(QCoreApplication::applicationPid());
        const double seconds = (wall1 - wall0) / 1000.0;
        oursCpu << (cpu1 - cpu0) / seconds;
        for (MpvVideoItem *item : videoOutputs(window))
            if (item->isVisible())
                intoWindow << (item->drawingIntoWindow() ? 1 : 0);
        swapRate << swaps / seconds;
        pictureRate << pictures / seconds;
        played << (player->positionMs() - position0) / 1000.0;
        QObject::disconnect(swapCount);
        for (const auto &c : pictureCounts)
            QObject::disconnect(c);
        lesson.close();
        AppConfig::setCurrent(config);

        const Playback theirs = mpvPlayback(mpvOutputArgs(surface), longTake, cpuSeconds);
        mpvCpuShare << theirs.cpuShare;
        mpvPictureRate << theirs.picturesPerSecond;
        mpvRss << theirs.rssMb;
        mpvDropped << theirs.dropped;
        mpvRaster << theirs.rasteriser;
        mpvAudio = theirs.audio;

        const Playback bare = bareItemPlayback(longTake, surface, cpuSeconds);
        bareCpu << bare.cpuShare;
        barePictureRate << bare.picturesPerSecond;
        bareDropped << bare.dropped;
        bareRaster << bare.rasteriser;
        bareAudio = bare.audio;
    }
    service.terminate();
    service.waitForFinished(3000);
    // The least any Qt Quick program holds for a full-screen window: with mpv's own figure, the
    // memory goal for the lesson screen.
    double bareWindowRss = -1;
    {
        QProcess bareWindow;
        bareWindow.start(QCoreApplication::applicationDirPath() + "/bare_window/bench_bare_window", {});
        if (bareWindow.waitForStarted(5000)) {
            settle(3000);
            bareWindowRss = processRssMb(bareWindow.processId());
            bareWindow.kill();
            bareWindow.waitForFinished(3000);
        }
    }

    // Figures go to stderr: the program's logger writes to stdout.
    auto ratio = [](double ours, double theirs) { return ours > 0 && theirs > 0 ? ours / theirs : -1.0; };
    auto row = [&](const char *what, const QList<double> &ours, const QList<double> &theirs, double scale) {
        const double a = median(ours), b = median(theirs);
        std::fprintf(stderr, "%-46s %8.1f %8.1f %6.2f\n", what, a < 0 ? a : a * scale, b < 0 ? b : b * scale,
                     ratio(a, b));
    };
    std::fprintf(stderr, "lesson screen against the mpv program, medians of %d runs\n", runs);
    std::fprintf(stderr, "mpv: %s at %dx%d (our video surface)\n",
                 qPrintable(mpvOutputArgs(surface).filter(QRegularExpression("^--(vo|gpu|hwdec|ao|framedrop)"))
                                .join(' ')),
                 surface.width(), surface.height());
    std::fprintf(stderr,
                 "audio output while playing: ours %s, mpv %s, our player alone %s (both sides given \"%s\")\n",
                 qPrintable(oursAudio), qPrintable(mpvAudio), qPrintable(bareAudio), qPrintable(kBenchAudioOutput));
    // Not the same number of threads: the same pictures decoded, in software, by the same decoder.
    std::fprintf(stderr,
                 "decoder threads: ours %s (the program caps them), mpv its default (a thread per processor plus one, "
                 "at most 16: %d here)\n",
                 qPrintable(oursDecoderThreads), std::min(QThread::idealThreadCount() + 1, 16));
    std::fprintf(stderr, "our scene graph draws through %s; -1 marks a figure that could not be taken\n\n",
                 qPrintable(glKind));
    std::fprintf(stderr, "%-46s %8s %8s %6s\n", "", "ours", "mpv", "ratio");
    row("entry started -> its first picture, ms", oursLoad, mpvEntry, 1);
    row("whole: push / mpv start -> first picture, ms", oursWhole, mpvWhole, 1);
    row("next segment -> first picture / restart, ms", oursStep, mpvStepMs, 1);
    row("CPU playing 720p for the stretch, % of a core", oursCpu, mpvCpuShare, 100);
    row("resident memory at the end of the stretch, MB", oursRss, mpvRss, 1);
    if (bareWindowRss > 0 && median(mpvRss) > 0)
        std::fprintf(stderr, "%-46s %8.1f (mpv %.1f + bare Qt Quick window %.1f)\n", "  memory goal: ours at most, MB",
                     median(mpvRss) + bareWindowRss, median(mpvRss), bareWindowRss);
    auto spread = [](QList<double> values, double scale) {
        values.removeIf([](double v) { return v < 0; });
        if (values.isEmpty())
            return QStringLiteral("-");
        std::sort(values.begin(), values.end());
        return QStringLiteral("%1..%2").arg(values.first() * scale, 0, 'f', 1).arg(values.last() * scale, 0, 'f', 1);
    };
    std::fprintf(stderr, "spread of the CPU runs, %% of a core: ours %s, mpv %s\n", qPrintable(spread(oursCpu, 100)),
                 qPrintable(spread(mpvCpuShare, 100)));
    // The CPU ratio compares equal work only while neither side drops pictures.
    auto most = [](const QList<double> &values) {
        return values.isEmpty() ? -1.0 : *std::max_element(values.begin(), values.end());
    };
    std::fprintf(stderr,
                 "pictures dropped during the stretch (frame-drop-count, at most over the runs): ours %.0f, mpv %.0f, "
                 "our player alone %.0f%s\n",
                 most(oursDropped), most(mpvDropped), most(bareDropped),
                 most(oursDropped) > 0 || most(mpvDropped) > 0 ? "  -- NOT EQUAL WORK: the CPU ratio does not hold"
                                                                 : "");
    std::fprintf(stderr,
                 "of which the software rasteriser's threads (llvmpipe-*), %% of a core: ours %.1f, mpv %.1f, our player "
                 "alone %.1f\n",
                 median(oursRaster) * 100, median(mpvRaster) * 100, median(bareRaster) * 100);
    // Without drops, a side that cannot keep up shows fewer pictures a second instead (its video falls behind):
    // the raw ratio then compares unequal work, and the CPU per picture is the figure that still holds.
    const double oursRate = median(pictureRate), mpvRate = median(mpvPictureRate);
    const bool sameRate = oursRate > 0 && mpvRate > 0 && qAbs(oursRate - mpvRate) <= 0.05 * qMax(oursRate, mpvRate);
    std::fprintf(stderr, "pictures shown a second: ours %.1f, mpv %.1f%s\n", oursRate, mpvRate,
                 sameRate ? " (the same: the raw ratio compares equal work)"
                          : "  -- NOT THE SAME: the raw ratio compares unequal work; see CPU per picture");
    auto perPicture = [](double cpu, double rate) { return cpu > 0 && rate > 0 ? cpu * 1000 / rate : -1.0; };
    const double oursPerPicture = perPicture(median(oursCpu), oursRate);
    const double mpvPerPicture = perPicture(median(mpvCpuShare), mpvRate);
    std::fprintf(stderr, "%-46s %8.1f %8.1f %6.2f\n", "CPU per picture shown (no drops), ms", oursPerPicture,
                 mpvPerPicture, ratio(oursPerPicture, mpvPerPicture));
    std::fprintf(stderr, "%-46s %8.1f %8.1f %6.2f\n", "  of which the rasteriser's, ms",
                 perPicture(median(oursRaster), oursRate), perPicture(median(mpvRaster), mpvRate),
                 ratio(perPicture(median(oursRaster), oursRate), perPicture(median(mpvRaster), mpvRate)));
    std::fprintf(stderr, "(goal: CPU ratio <= 1.30)\n\n");
    std::fprintf(stderr,
                 "ours, phases after the push (the fixed %d ms wait taken off): controller %.1f ms, lesson answered "
                 "%.1f ms, entry started %.1f ms, picture on screen %.1f ms later\n",
                 kLessonWaitMs,
                 median(oursPage), median(oursLesson), median(oursStart), median(oursLoad));
    std::fprintf(stderr,
                 "ours, window frames drawn between the entry's start and its picture: open %.0f, next segment %.0f\n",
                 median(openSwaps), median(stepSwaps));
    benchLine("lesson_open", "ms", oursLoad, &mpvEntry);
    benchLine("lesson_whole_open", "ms", oursWhole, &mpvWhole);
    benchLine("segment_switch", "ms", oursStep, &mpvStepMs);
    benchLine("playback_cpu", "%core", oursCpu, &mpvCpuShare, 100);
    QList<double> oursPerPictureRuns, mpvPerPictureRuns, goalRss;
    for (qsizetype i = 0; i < oursCpu.size(); ++i) {
        oursPerPictureRuns << perPicture(oursCpu.at(i), pictureRate.value(i, -1));
        mpvPerPictureRuns << perPicture(mpvCpuShare.value(i, -1), mpvPictureRate.value(i, -1));
    }
    benchLine("playback_cpu_per_picture", "ms", oursPerPictureRuns, &mpvPerPictureRuns);
    for (double mpv : mpvRss)
        goalRss << (mpv > 0 && bareWindowRss > 0 ? mpv + bareWindowRss : -1);
    benchLine("playback_memory", "MB", oursRss, &goalRss);
    std::fprintf(stderr, "ours, next segment -> playback-restart (the event mpv's figure times): %.1f ms\n",
                 median(oursStepRestart));
    std::fprintf(stderr,
                 "playing: window frames/s %.1f, video pictures/s %.1f (mpv shows %.1f/s), %.1f s of video in %d s\n",
                 median(swapRate), median(pictureRate), median(mpvPictureRate), median(played), cpuSeconds);
    std::fprintf(stderr, "ours, the picture went straight into the window at the end of %lld of %lld runs\n",
                 qint64(intoWindow.count(1)), qint64(intoWindow.size()));
    std::fprintf(stderr, "our player and item alone in a bare window: %.1f%% of a core (%.1f pictures/s), %.2f of mpv\n",
                 median(bareCpu) * 100, median(barePictureRate), ratio(median(bareCpu), median(mpvCpuShare)));
    return 0;
}
