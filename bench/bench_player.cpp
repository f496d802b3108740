// Video start-up figures against mpv's own player, on the same lesson clips served by the demo service:
//   open  -> first frame on screen  (our MpvPlayer + MpvVideoItem in a Qt Quick window that is already shown)
//   jump  -> first frame of the next entry on screen, and jump -> playback-restart
// and, from the `mpv` program's verbose log, "Playing:" -> "first video frame after restart shown" for the first
// and the second entry of a two-entry playlist.
//
// Run from the build folder under a display:  xvfb-run -a -s '-screen 0 1920x1080x24' bench/bench_player [runs]
#include "app/quorin_app.h"
#include "mpv_program.h"
#include "platform/mpv_player.h"
#include "platform/mpv_video_item.h"
#include "platform/platform_types.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>

namespace {

struct Figures
{
    QList<double> open, jump, jumpRestart;
};

const char *const kScene = R"(
import QtQuick
import QtQuick.Window
import Quorin.Platform 1.0
Window { width: 1280; height: 720; visible: true; color: "black"; MpvVideoItem { anchors.fill: parent } }
)";

Figures measureOurs(const QString &first, const QString &second, int runs)
{
    Figures figures;
    QQmlApplicationEngine engine;
    engine.loadData(kScene);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return figures;
    auto *item = window->findChild<MpvVideoItem *>();
    int swaps = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++swaps; });
    waitUntil([&] { return swaps > 0; });

    for (int run = 0; run < runs; ++run) {
        auto *player = new MpvPlayer({true, kBenchAudioOutput});
        // Frames drawn once the new entry has started (none of the old entry's frames come after that).
        int framesAtStart = -1;
        QObject::connect(player, &MpvPlayer::fileStarted, player, [&] { framesAtStart = item->framesRendered(); });
        item->setPlayer(player);
        // Time to a frame on screen: the first picture mpv drew for the entry, once swapped.
        auto frameOnScreen = [&](QElapsedTimer &clock) -> double {
            if (!waitUntil([&] { return framesAtStart >= 0 && item->framesRendered() > framesAtStart; }))
                return -1;
            const int target = swaps + 1;
            waitUntil([&] { return swaps >= target; });
            return clock.nsecsElapsed() / 1e6;
        };
        QElapsedTimer clock;
        framesAtStart = -1;
        clock.start();
        player->open({first, second}, false);
        figures.open << frameOnScreen(clock);

        player->play();
        waitUntil([&] { return player->positionMs() > 500; });
        framesAtStart = -1;
        double restartMs = -1;
        QMetaObject::Connection once = QObject::connect(player, &MpvPlayer::playbackRestarted, player, [&] {
            if (restartMs < 0)
                restartMs = clock.nsecsElapsed() / 1e6;
        });
        clock.restart();
        player->jump(1);
        figures.jump << frameOnScreen(clock);
        waitUntil([&] { return restartMs >= 0; });
        figures.jumpRestart << restartMs;
        QObject::disconnect(once);

        player->dispose();
        waitUntil([&] { return false; }, 150); // the item lets go of its render context
        item->setPlayer(nullptr);
        delete player;
    }
    return figures;
}

// mpv's own player: its verbose log stamps each step in seconds since start.
Figures measureMpv(const QString &first, const QString &second, int runs)
{
    Figures figures;
    if (QStandardPaths::findExecutable("mpv").isEmpty())
        return figures;
    for (int run = 0; run < runs; ++run) {
        const QList<QList<double>> marks = mpvLogMarks(mpvOutputArgs(QSize(1280, 720)), {first, second},
                                                       {kMpvPlaying, kMpvFirstFrame, kMpvRestarted});
        const QList<double> &playing = marks[0], &shown = marks[1], &restart = marks[2];
        if (playing.size() >= 2 && shown.size() >= 2 && restart.size() >= 2) {
            figures.open << shown[0] - playing[0];
            figures.jump << shown[1] - playing[1];
            figures.jumpRestart << restart[1] - playing[1];
        }
    }
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    registerPlatformTypes();
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    QProcess service;
    const QString base = startDemoService(service);
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    const QString first = base + "/hd/videos/l103_a.mp4", second = base + "/hd/videos/l103_b.mp4";

    // Alternating, one run of each at a time, so that both sides meet the same neighbours' load.
    Figures ours, theirs;
    for (int run = 0; run < runs; ++run) {
        const Figures a = measureOurs(first, second, 1), b = measureMpv(first, second, 1);
        ours.open << a.open;
        ours.jump << a.jump;
        ours.jumpRestart << a.jumpRestart;
        theirs.open << b.open;
        theirs.jump << b.jump;
        theirs.jumpRestart << b.jumpRestart;
    }
    service.terminate();
    service.waitForFinished(3000);

    std::printf("median of %d runs, milliseconds          ours     mpv\n", runs);
    std::printf("open -> first frame on screen          %7.1f %7.1f\n", median(ours.open), median(theirs.open));
    std::printf("jump -> next entry's first frame       %7.1f %7.1f\n", median(ours.jump), median(theirs.jump));
    std::printf("jump -> playback-restart               %7.1f %7.1f\n", median(ours.jumpRestart),
                median(theirs.jumpRestart));
    std::printf("(mpv's open includes creating its own window and GL context; ours draws into a window already "
                "shown.)\n");
    std::printf("audio output on both sides: %s\n", qPrintable(kBenchAudioOutput));
    return 0;
}
