// The program against a 50 MB "index" reply: its peak resident memory and the longest stall of the window's event
// loop while the home screen asks for its schedule, against a normal run. Each run is a fresh process (peak memory
// only grows), signed in to a demo service and showing the home screen in the real window; the runs alternate.
// Scenarios, with the same work otherwise:
//   normal      the demo week (a few kilobytes)
//   50mb        the same reply with 50 MB beside it, under the default 16 MB limit
//   50mb-64     the same, with the limit raised to 64 MB, so that the whole reply is read and parsed
//
//   xvfb-run -a -s '-screen 0 1920x1080x24' bench/bench_large_reply [runs] > /dev/null   (figures on stderr)
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "pages/home/home_controller.h"
#include "screens.h"
#include "utils/agent.h"
#include "utils/config.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr long long kHugeBytes = 50LL * 1024 * 1024;

QString demoServicePath()
{
    const QString env = qEnvironmentVariable("QUORIN_DEMO_SERVICE");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + "/../tools/demo-service/quorin-demo-service";
}

// Peak resident memory of this process so far, in MB.
double peakResidentMb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int child(const QString &scenario, const QString &serviceUrl)
{
    QuorinApp::prepareProcess();
    int argc = 1;
    char name[] = "bench_large_reply";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    registerScreens();
    logger.setSink([](std::string_view) {}); // the same for every scenario: the log costs no terminal time
    AppConfig config;
    config.serviceUrl = serviceUrl;
    if (scenario == "50mb-64")
        config.maxReplyBytes = 64LL * 1024 * 1024;
    AppConfig::setCurrent(config);
    agent().setEndPoint(QUrl(config.endpoint()));
    agent().setMaxReplyBytes(config.maxReplyBytes);

    QuorinApp root;
    if (!root.start())
        return 1;
    QEventLoop signIn;
    agent().asyncCall("login",
                      {{"mobile", "13800000001"}, {"password", "quorin2024"}, {"device_id", "bench"},
                       {"app_version", QUORIN_VERSION}, {"platform", "windows"}},
                      nullptr, [&](const Agent::Json &) { signIn.quit(); });
    signIn.exec();
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();

    // The event loop's heartbeat: the longest gap between two 10 ms ticks is the longest the window did not answer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    double longestGapMs = 0;
    // The same after the home page has been built (its first second), while the reply arrives and is handled.
    double longestLaterGapMs = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gap = double(now - lastTick) / 1e6;
        longestGapMs = std::max(longestGapMs, gap);
        if (double(lastTick) / 1e6 >= 1000)
            longestLaterGapMs = std::max(longestLaterGapMs, gap);
        lastTick = now;
    });
    const double peakBefore = peakResidentMb();
    clock.restart();
    lastTick = clock.nsecsElapsed();
    heartbeat.start();
    QElapsedTimer answer;
    answer.start();
    Navigator::instance()->replaceAll("home", OrderedJson{{"bgIndex", 0}});
    double readyMs = -1;
    bool failed = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *home = InstanceRegistry::instance()->find<HomeController>();
        if (readyMs < 0 && home && home->scheduleReady()) {
            readyMs = double(answer.nsecsElapsed()) / 1e6;
            failed = home->scheduleFailed();
            // A second more of the window drawing what it now shows.
            QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        }
    });
    poll.start();
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("peak_mb=%.1f before_mb=%.1f ready_ms=%.0f longest_stall_ms=%.0f stall_after_1s_ms=%.0f failed=%d\n",
                peakResidentMb(), peakBefore, readyMs, longestGapMs, longestLaterGapMs, failed ? 1 : 0);
    return readyMs < 0 ? 1 : 0;
}

struct Service
{
    QProcess process;
    QString url;
    bool start(const QStringList &extra)
    {
        process.start(demoServicePath(), QStringList{"--port", "0", "--quiet"} + extra);
        if (!process.waitForReadyRead(10000))
            return false;
        url = QString::fromUtf8(process.readLine()).trimmed().section(' ', 2, 2);
        return !url.isEmpty();
    }
    ~Service()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 3 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    Service normal, huge;
    if (!normal.start({}) || !huge.start({"--fail", "index=huge,bytes=" + QString::number(kHugeBytes)})) {
        std::fprintf(stderr, "bench_large_reply: the demo service did not start (%s)\n", qPrintable(demoServicePath()));
        return 1;
    }
    const std::vector<std::pair<QString, QString>> scenarios = {
        {"normal", normal.url}, {"50mb", huge.url}, {"50mb-64", huge.url}};
    std::map<QString, std::map<QString, std::vector<double>>> figures;
    for (int r = 0; r < runs; ++r) {
        for (const auto &[scenario, url] : scenarios) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(QCoreApplication::applicationFilePath(), {"--child", scenario, url});
            run.waitForFinished(180000);
            const QString line = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
            std::fprintf(stderr, "%-8s %s\n", qPrintable(scenario), qPrintable(line));
            for (const QString &pair : line.split(' ', Qt::SkipEmptyParts))
                figures[scenario][pair.section('=', 0, 0)].push_back(pair.section('=', 1).toDouble());
        }
    }
    std::fprintf(stderr, "\nmedians of %d runs each (peak resident memory of the whole process; longest event-loop "
                         "stall from the home route pushed until a second after the schedule card is ready, and "
                         "the same leaving out the first second, in which the home page is built)\n",
                 runs);
    std::fprintf(stderr, "%-8s %10s %10s %14s %14s %8s\n", "reply", "peak MB", "ready ms", "longest stall",
                 "after 1st s", "failed");
    for (const auto &[scenario, url] : scenarios) {
        auto &f = figures[scenario];
        std::fprintf(stderr, "%-8s %10.1f %10.0f %11.0f ms %11.0f ms %8.0f\n", qPrintable(scenario),
                     median(f["peak_mb"]), median(f["ready_ms"]), median(f["longest_stall_ms"]),
                     median(f["stall_after_1s_ms"]), median(f["failed"]));
    }
    const double over = median(figures["50mb"]["peak_mb"]) - median(figures["normal"]["peak_mb"]);
    std::fprintf(stderr, "50 MB reply (default limit) over a normal run: %+.1f MB\n", over);
    std::printf("%.1f\n", over);
    return 0;
}
