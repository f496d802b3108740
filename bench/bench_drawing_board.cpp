// The drawing board while the teacher draws: frame time with an empty board against the same board holding 5,000
// strokes, how long a pointer move takes to reach the screen as ink, and how long a press of the pen takes to show
// its first ink.
//
// Both runs do the same work: one StrokeCanvas filling a 1840 × 1033 board (the lesson board at 1920 × 1080) in a
// 1920 × 1080 window on the program's graphics set-up (OpenGL, threaded render loop), fed the same sequence of mouse
// moves through the window, one move per frame (each move is sent when the previous frame has been shown). The
// only difference is what is already on the board: nothing, or 5,000 finished strokes (12 samples each, spread over
// the board, drawn in before the run starts).
//
// Figures: per run, the median and 90th percentile of the frame intervals, the process's CPU per frame, and the
// latency from a move being delivered to the window to the end of the swap of the first frame whose scene was
// synchronised after it (the ink is on screen).
//
// Press → first ink: a press is ink only once it has moved beyond the tap distance (a tap leaves no ink), so the
// first ink waits for the pen to travel that far. Both sides press the same canvas at the same places and move the
// pen sideways at the same speed, one mouse move every 8 ms (a 120 Hz digitiser), at three speeds; ours becomes ink
// after the tap distance, the other side at the press (as the board drew before). The figure runs from the press
// being delivered to the window to the end of the swap of the first frame synchronised after ink was painted.
// Sides alternate press by press. Run under a display:
//   xvfb-run -a -s '-screen 0 1920x1080x24' bench/bench_drawing_board [frames] [runs] [presses]
#include "bench_line.h"
#include "frame_stats.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/stroke_canvas.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct RunFigures
{
    double p50 = 0;
    double p90 = 0;
    double cpuPerFrame = 0;
    double latencyP50 = 0;
    double latencyMax = 0;
    double prefillMs = 0;
};

void fill(DrawingController &board, int strokes, QSizeF size)
{
    QRandomGenerator random(42);
    for (int s = 0; s < strokes; ++s) {
        DrawingController::Stroke stroke;
        stroke.color = QColor::fromRgba(s % 2 ? 0xFFFF3838 : 0xFF00D3FF);
        stroke.width = 4;
        QPointF p(random.bounded(size.width()), random.bounded(size.height()));
        for (int i = 0; i < 12; ++i) {
            stroke.points.append(p);
            p += QPointF(random.bounded(20.0) - 5, random.bounded(20.0) - 10);
        }
        board.addStroke(stroke);
    }
}

// The moves of the drawing under test: a wave across the board, the same for every run.
QPointF movePoint(int i, QSizeF size)
{
    const double t = double(i);
    return QPointF(100 + std::fmod(t * 6, size.width() - 200),
                   size.height() / 2 + std::sin(t / 15.0) * size.height() / 3);
}

RunFigures run(int strokes, int frames)
{
    QQuickWindow window;
    window.setGeometry(0, 0, 1920, 1080);
    auto *canvas = new StrokeCanvas(window.contentItem());
    canvas->setPosition(QPointF(40, 0));
    canvas->setSize(QSizeF(1840, 1033));
    DrawingController board;
    canvas->setController(&board);
    window.show();

    RunFigures figures;
    QElapsedTimer prefill;
    prefill.start();
    fill(board, strokes, canvas->size());
    figures.prefillMs = double(prefill.nsecsElapsed()) / 1e6;

    QElapsedTimer clock;
    clock.start();
    // Written by the render thread, read on the GUI thread once the frame is shown.
    std::atomic<qint64> sentAt{-1};
    std::atomic<qint64> syncedFor{-1};
    std::vector<double> intervals, latencies;
    qint64 lastSwap = -1;
    int frame = -20; // frames to settle before the figures start
    double cpuStart = 0;
    bool pressed = false;
    QEventLoop loop;

    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        syncedFor.store(sentAt.load());
    }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 synced = syncedFor.exchange(-1);
        if (frame >= 0 && synced >= 0)
            latencies.push_back(double(now - synced) / 1e6);
        sentAt.store(-1);
        QMetaObject::invokeMethod(&window, [&, now] {
            if (frame == 0)
                cpuStart = processCpuMs();
            if (frame > 0 && lastSwap >= 0)
                intervals.push_back(double(now - lastSwap) / 1e6);
            lastSwap = now;
            if (frame >= frames) {
                loop.quit();
                return;
            }
            const QPointF at = canvas->mapToScene(movePoint(frame + 20, canvas->size()));
            const QEvent::Type type = pressed ? QEvent::MouseMove : QEvent::MouseButtonPress;
            QMouseEvent event(type, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            sentAt.store(clock.nsecsElapsed());
            QCoreApplication::sendEvent(&window, &event);
            pressed = true;
            ++frame;
            // Nothing new to draw would leave the window idle; the canvas asks for the next frame itself.
            window.update();
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    window.update();
    loop.exec();
    figures.cpuPerFrame = (processCpuMs() - cpuStart) / frames;
    const QPointF end = canvas->mapToScene(movePoint(frame + 20, canvas->size()));
    QMouseEvent release(QEvent::MouseButtonRelease, end, end, window.mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    figures.p50 = percentile(intervals, 50);
    figures.p90 = percentile(intervals, 90);
    figures.latencyP50 = percentile(latencies, 50);
    figures.latencyMax = percentile(latencies, 100);
    std::fprintf(stderr, "  %5d strokes on the board (drawn in in %.0f ms): %zu latencies measured\n", strokes,
                 figures.prefillMs, latencies.size());
    return figures;
}

void pauseFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- press → first ink on screen ----

// One press of the pen and its first moves at `pxPerMove` every kMoveMs, on a board that becomes ink after
// `inkDistance` (0: at the press, as the board drew before taps were told from ink): from the press being delivered
// to the window to the end of the swap of the first frame whose scene was synchronised after ink was painted.
constexpr int kMoveMs = 8;

double pressToInk(QQuickWindow &window, StrokeCanvas *canvas, DrawingController &board, QPointF at, qreal pxPerMove,
                  qreal inkDistance)
{
    canvas->setInkDistance(inkDistance);
    board.clear();
    pauseFor(50);
    QElapsedTimer clock;
    std::atomic<bool> inked{false};
    std::atomic<bool> syncedInk{false};
    double latency = -1;
    QEventLoop loop;
    QMetaObject::Connection painted = QObject::connect(canvas, &StrokeCanvas::inkUpdatesChanged, canvas,
                                                       [&] { inked = true; });
    QMetaObject::Connection synced = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
        if (inked)
            syncedInk = true;
    }, Qt::DirectConnection);
    QMetaObject::Connection swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (syncedInk && latency < 0) {
            latency = double(clock.nsecsElapsed()) / 1e6;
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        }
    }, Qt::DirectConnection);

    const QPointF scene = canvas->mapToScene(at);
    QMouseEvent press(QEvent::MouseButtonPress, scene, scene, window.mapToGlobal(scene), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    clock.start();
    QCoreApplication::sendEvent(&window, &press);
    int moves = 0;
    QPointF last = scene;
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, &window, [&] {
        // The pen runs on sideways at a steady speed, as a hand writes.
        ++moves;
        last = scene + QPointF(pxPerMove * moves, 0);
        QMouseEvent move(QEvent::MouseMove, last, last, window.mapToGlobal(last), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
    });
    mover.start(kMoveMs);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    mover.stop();
    QObject::disconnect(painted);
    QObject::disconnect(synced);
    QObject::disconnect(swapped);
    QMouseEvent release(QEvent::MouseButtonRelease, last, last, window.mapToGlobal(last), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
    return latency;
}

struct InkFigures
{
    qreal pxPerMove;
    std::vector<double> ours, atPress;
};

// Alternating ours (ink after the tap distance) and ink at the press, `trials` presses each, at three pen speeds.
std::vector<InkFigures> pressToInkRuns(int trials)
{
    QQuickWindow window;
    window.setGeometry(0, 0, 1920, 1080);
    auto *canvas = new StrokeCanvas(window.contentItem());
    canvas->setPosition(QPointF(40, 0));
    canvas->setSize(QSizeF(1840, 1033));
    DrawingController board;
    canvas->setController(&board);
    window.show();
    pauseFor(500);
    std::vector<InkFigures> figures;
    for (const qreal speed : {1.5, 3.0, 6.0}) {
        InkFigures f{speed, {}, {}};
        for (int i = 0; i < trials; ++i) {
            const QPointF at(200 + (i % 10) * 150, 150 + (i / 10 % 8) * 110);
            f.ours.push_back(pressToInk(window, canvas, board, at, speed, DrawingController::kInkDistance));
            f.atPress.push_back(pressToInk(window, canvas, board, at + QPointF(0, 50), speed, 0));
        }
        figures.push_back(f);
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(30, atoi(argv[1])) : 300;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    std::vector<double> p50[2], p90[2], cpu[2], lat[2], latMax[2];
    for (int r = 0; r < runs; ++r) {
        for (int side = 0; side < 2; ++side) {
            const RunFigures f = run(side == 0 ? 0 : 5000, frames);
            p50[side].push_back(f.p50);
            p90[side].push_back(f.p90);
            cpu[side].push_back(f.cpuPerFrame);
            lat[side].push_back(f.latencyP50);
            latMax[side].push_back(f.latencyMax);
        }
    }
    std::fprintf(stderr, "\nmedians of %d alternating runs, %d frames each, one move per frame\n", runs, frames);
    std::fprintf(stderr, "%-22s %12s %12s %14s %16s %16s\n", "board", "frame p50", "frame p90", "CPU / frame",
                 "move->ink p50", "move->ink max");
    for (int side = 0; side < 2; ++side)
        std::fprintf(stderr, "%-22s %9.2f ms %9.2f ms %11.2f ms %13.2f ms %13.2f ms\n",
                     side == 0 ? "empty" : "5,000 strokes", percentile(p50[side], 50), percentile(p90[side], 50),
                     percentile(cpu[side], 50), percentile(lat[side], 50), percentile(latMax[side], 50));
    std::fprintf(stderr, "ratio 5,000 / empty: frame p50 %.2f, CPU per frame %.2f\n",
                 percentile(p50[1], 50) / percentile(p50[0], 50), percentile(cpu[1], 50) / percentile(cpu[0], 50));
    benchLine("board_frame_p50", "ms", p50[1], &p50[0]);
    benchLine("board_cpu_per_frame", "ms", cpu[1], &cpu[0]);

    const int presses = argc > 3 ? std::max(4, atoi(argv[3])) : 40;
    const std::vector<InkFigures> ink = pressToInkRuns(presses);
    std::fprintf(stderr, "\npress -> first ink on screen, %d presses a side at each speed, sides alternating\n", presses);
    std::fprintf(stderr, "%-16s %22s %22s %14s\n", "pen speed", "ours p50 / p90", "ink at press p50 / p90",
                 "added p50");
    for (const InkFigures &f : ink) {
        const double speed = f.pxPerMove * 1000.0 / kMoveMs;
        std::fprintf(stderr, "%6.0f px/s       %9.1f / %6.1f ms   %9.1f / %6.1f ms   %9.1f ms\n", speed,
                     percentile(f.ours, 50), percentile(f.ours, 90), percentile(f.atPress, 50),
                     percentile(f.atPress, 90), percentile(f.ours, 50) - percentile(f.atPress, 50));
    }
    std::fprintf(stderr, "ours becomes ink once the pen is more than %.0f px from the press (or after %lld ms)\n",
                 DrawingController::kInkDistance, static_cast<long long>(DrawingController::kInkDelayMs));
    benchLine("board_press_to_ink", "ms", ink[1].ours, &ink[1].atPress);
    return 0;
}
