// Frame intervals of the sign-in screen while its background zooms and cross-fades, over one
// full 20-second cycle (the first picture's run, the hand-over at 15 s, the swap at 20 s).
// Run under a display: xvfb-run -a -s '-screen 0 1920x1080x24' bench/bench_login_animation [seconds]
#include "app/quorin_app.h"
#include "frame_stats.h"
#include "utils/config.h"
#include "screens.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    // No service: nobody signs in here, and the route tick fails quietly on its own.
    AppConfig::setCurrent(AppConfig());

    registerScreens();

    QuorinApp root;
    if (!root.start())
        return 1;
    QQuickWindow *window = root.window();

    QElapsedTimer clock;
    std::vector<double> intervals;
    qint64 last = -1;
    bool measuring = false;
    double cpuStart = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&]() {
        if (!measuring)
            return;
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            intervals.push_back(double(now - last) / 1e6);
        last = now;
    });
    // The screen's own start (first picture decoded, window maximised) is not part of the cycle.
    QTimer::singleShot(1000, window, [&]() {
        clock.start();
        cpuStart = processCpuMs();
        measuring = true;
    });
    double cpuMs = 0;
    QTimer::singleShot(1000 + seconds * 1000, &app, [&]() {
        cpuMs = processCpuMs() - cpuStart;
        app.quit();
    });
    app.exec();

    if (intervals.empty()) {
        std::fprintf(stderr, "no frames were drawn\n");
        return 1;
    }
    double total = 0;
    for (double v : intervals)
        total += v;
    std::printf("login animation: %zu frames over %d s at %dx%d (%.1f fps)\n", intervals.size() + 1, seconds,
                window->width(), window->height(), 1000.0 * double(intervals.size()) / total);
    std::printf("frame interval ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", percentile(intervals, 50),
                percentile(intervals, 90), percentile(intervals, 99),
                *std::max_element(intervals.begin(), intervals.end()));
    std::printf("cpu per frame ms: %.2f\n", cpuMs / double(intervals.size() + 1));
    return 0;
}
