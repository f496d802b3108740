// The home screen with a week of 500 classes: how long the schedule takes from the "index"
// answer to the first frame that shows it, and the frame intervals while the list is flicked
// up and down without pause.
// Run under a display: xvfb-run -a -s '-screen 0 1920x1080x24' bench/bench_schedule_scroll [classes] [seconds]
#include "app/instance_registry.h"
#include "frame_stats.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "pages/home/home_controller.h"
#include "utils/config.h"
#include "screens.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
using Json = nlohmann::ordered_json;

// An "index" answer with `classes` classes over seven days around today: the first days over,
// one class running now, the rest to come; every third with difficulty marks.
Json indexReply(int classes)
{
    const QDateTime now = QDateTime::currentDateTime();
    Json days = Json::array();
    const int perDay = (classes + 6) / 7;
    int made = 0;
    for (int d = -3; d <= 3 && made < classes; ++d) {
        const QDate date = now.date().addDays(d);
        Json lessons = Json::array();
        for (int i = 0; i < perDay && made < classes; ++i, ++made) {
            // Classes every 2 minutes from midnight; the one at the current time is running.
            const QTime begin = QTime(0, 0).addSecs(i * 120);
            const QTime end = begin.addSecs(110);
            Json lesson = {{"schedule_date", date.toString("yyyy-MM-dd").toStdString()},
                           {"begin_time", begin.toString("HH:mm:ss").toStdString()},
                           {"end_time", end.toString("HH:mm:ss").toStdString()},
                           {"lesson_no", "第" + std::to_string(i + 1) + "课"},
                           {"name", "分数的初步认识与比较大小"},
                           {"ab", "三年级(" + std::to_string(i % 9 + 1) + ")班"},
                           {"class_id", 1000 + made},
                           {"no", i + 1},
                           {"lesson_id", 101 + made % 4}};
            if (i % 3 == 0)
                lesson["difficulty"] = 1 + i % 5;
            lessons.push_back(lesson);
        }
        days.push_back({{"day", date.toString("M月d日").toStdString()}, {"week", "星期"}, {"lessons", lessons}});
    }
    return {{"profile", {{"name", "王老师"}, {"mobile", "13800000001"}, {"site", "示范校区"}}}, {"lessons", days}};
}

struct Frames
{
    QElapsedTimer clock;
    std::vector<double> intervals;
    qint64 last = -1;
    bool measuring = false;
    double cpuStart = 0;
    double cpuMs = 0;
};
} // namespace

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    const int classes = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    // No service: the screen's own "index" call fails at once and the answer below stands in.
    AppConfig::setCurrent(AppConfig());

    registerScreens();

    QuorinApp root;
    if (!root.start())
        return 1;
    QQuickWindow *window = root.window();
    Navigator::instance()->replaceAll(
        "home", OrderedJson{{"id", ""}, {"name", ""}, {"mobile", ""}, {"displayName", ""}, {"bgIndex", 0}});

    Frames frames;
    double applyMs = 0, firstFrameMs = -1;
    QElapsedTimer build;
    bool waitingForList = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&]() {
        if (waitingForList) {
            waitingForList = false;
            firstFrameMs = double(build.nsecsElapsed()) / 1e6;
        }
        if (!frames.measuring)
            return;
        const qint64 now = frames.clock.nsecsElapsed();
        if (frames.last >= 0)
            frames.intervals.push_back(double(now - frames.last) / 1e6);
        frames.last = now;
    });

    QQuickItem *list = nullptr;
    bool down = true;
    auto flick = [&]() {
        // Flick velocity is in pixels per second; a negative one moves the content up.
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, down ? -6000.0 : 6000.0));
        down = !down;
    };

    // The page has opened (its transition done) and its own failed load is over.
    QTimer::singleShot(1500, window, [&]() {
        auto *home = InstanceRegistry::instance()->find<HomeController>();
        list = window->findChild<QQuickItem *>("scheduleList");
        if (!home || !list) {
            std::fprintf(stderr, "the home screen did not open\n");
            app.exit(1);
            return;
        }
        list->setProperty("maximumFlickVelocity", 6000);
        const Json reply = indexReply(classes);
        build.start();
        waitingForList = true;
        home->_applyIndex(reply);
        applyMs = double(build.nsecsElapsed()) / 1e6;
    });
    // After the jump to the first open class, flick back and forth for the rest of the run.
    QTimer::singleShot(2500, window, [&]() {
        frames.clock.start();
        frames.cpuStart = processCpuMs();
        frames.measuring = true;
        flick();
    });
    // A flick slows down and stops; the next one starts when it has, in the other direction.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, window, [&]() {
        if (frames.measuring && list && !list->property("moving").toBool()) {
            const bool atEnd = list->property(down ? "atYEnd" : "atYBeginning").toBool();
            if (atEnd)
                down = !down;
            flick();
        }
    });
    poll.start();
    QTimer::singleShot(2500 + seconds * 1000, &app, [&]() {
        frames.cpuMs = processCpuMs() - frames.cpuStart;
        app.quit();
    });
    const int code = app.exec();
    if (code != 0)
        return code;

    const int rows = list ? list->property("count").toInt() : 0;
    std::printf("schedule: %d classes in %d rows; answer applied in %.1f ms, first frame with the list after %.1f ms\n",
                classes, rows, applyMs, firstFrameMs);
    if (frames.intervals.empty()) {
        std::fprintf(stderr, "no frames were drawn while scrolling\n");
        return 1;
    }
    double total = 0;
    for (double v : frames.intervals)
        total += v;
    std::printf("scrolling: %zu frames over %d s at %dx%d (%.1f fps)\n", frames.intervals.size() + 1, seconds,
                window->width(), window->height(), 1000.0 * double(frames.intervals.size()) / total);
    std::printf("frame interval ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", percentile(frames.intervals, 50),
                percentile(frames.intervals, 90), percentile(frames.intervals, 99),
                *std::max_element(frames.intervals.begin(), frames.intervals.end()));
    std::printf("cpu per frame ms: %.2f\n", frames.cpuMs / double(frames.intervals.size() + 1));
    return 0;
}
