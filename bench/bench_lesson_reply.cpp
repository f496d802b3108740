// The program against a "lesson" reply of about 15 MB (400,000 students): peak resident memory of the whole process
// from the call to a second after the lesson is loaded, what stays resident then, and how much the service log
// wrote, against a normal run of the same lesson. Each run is a fresh process (peak memory only grows), signed in to
// a demo service; the lesson controller is the program's own, its player libmpv without a picture (the same in both
// runs); the log is written to a counting sink (the same in both runs). The runs alternate normal / large.
//
//   bench/bench_lesson_reply [runs]   (figures on stderr)
#include "bench_line.h"

#include "pages/video/video_controller.h"
#include "platform/mpv_player.h"
#include "screens.h"
#include "utils/agent.h"
#include "utils/config.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

QString demoServicePath()
{
    const QString env = qEnvironmentVariable("QUORIN_DEMO_SERVICE");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + "/../tools/demo-service/quorin-demo-service";
}

// A line of /proc/self/status in MB ("VmHWM:" peak resident, "VmRSS:" resident now).
double statusMb(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int child(const QString &serviceUrl)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_lesson_reply";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    registerScreens();
    qint64 logBytes = 0;
    logger.setSink([&logBytes](std::string_view block) { logBytes += qint64(block.size()); });
    AppConfig config;
    config.serviceUrl = serviceUrl;
    config.hdVideoHost = serviceUrl + "/hd";
    config.sdVideoHost = serviceUrl + "/sd";
    config.siteUrl = serviceUrl + "/site/";
    config.audioOutput = "null";
    AppConfig::setCurrent(config);
    agent().setEndPoint(QUrl(config.endpoint()));

    QEventLoop signIn;
    agent().asyncCall("login",
                      {{"mobile", "13800000001"}, {"password", "quorin2024"}, {"device_id", "bench"},
                       {"app_version", QUORIN_VERSION}, {"platform", "windows"}},
                      nullptr, [&](const Agent::Json &) { signIn.quit(); });
    signIn.exec();
    const double before = statusMb("VmHWM:");
    const qint64 logBefore = logBytes;

    auto *lesson = new VideoPageController(
        [](QObject *parent) -> Player * { return new MpvPlayer({false, QStringLiteral("null")}, parent); });
    lesson->setRouteArgumentsJson({{"class_id", 301}, {"no", 5}, {"lesson_id", 101}});
    lesson->onStart();
    QTimer poll;
    poll.setInterval(5);
    bool loaded = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (lesson->loadState() == VideoPageController::Loading || loaded)
            return;
        loaded = true;
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    poll.start();
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("peak_mb=%.1f before_mb=%.1f resident_mb=%.1f log_mb=%.2f students=%zu loaded=%d\n",
                statusMb("VmHWM:"), before, statusMb("VmRSS:"), double(logBytes - logBefore) / (1024.0 * 1024.0),
                lesson->membersJson().size(), lesson->loadState() == VideoPageController::Loaded ? 1 : 0);
    lesson->onClose();
    return loaded ? 0 : 1;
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

// The size of the "lesson" reply the service sends, fetched once without the program's client.
double replyMb(const QString &url)
{
    QNetworkAccessManager network;
    auto post = [&](const QByteArray &envelope) {
        QNetworkRequest request(QUrl(url + "/veltrano/f.php"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=utf-8");
        QNetworkReply *reply = network.post(request, "param=" + envelope);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    };
    const Agent::Json login = Agent::Json::parse(
        post(R"({"funcs":[{"func":"login","param":{"mobile":"13800000001","password":"quorin2024","device_id":"b"}}]})")
            .toStdString(),
        nullptr, false);
    const std::string token = login.is_object() && login["token"].is_string() ? login["token"].get<std::string>() : "";
    const QByteArray lesson = post(QByteArray(R"({"funcs":[{"func":"lesson","param":{"class_id":301,"no":5,)"
                                              R"("lesson_id":101}}],"token":")") +
                                   QByteArray::fromStdString(token) + "\"}");
    return double(lesson.size()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    Service normal, large;
    if (!normal.start({}) || !large.start({"--fail", "lesson=crowd,students=400000"})) {
        std::fprintf(stderr, "bench_lesson_reply: the demo service did not start (%s)\n", qPrintable(demoServicePath()));
        return 1;
    }
    const std::vector<std::pair<QString, QString>> scenarios = {{"normal", normal.url}, {"large", large.url}};
    std::map<QString, double> sizes;
    for (const auto &[scenario, url] : scenarios)
        sizes[scenario] = replyMb(url);
    std::map<QString, std::map<QString, std::vector<double>>> figures;
    for (int r = 0; r < runs; ++r) {
        for (const auto &[scenario, url] : scenarios) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(QCoreApplication::applicationFilePath(), {"--child", url});
            run.waitForFinished(180000);
            const QString line = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
            std::fprintf(stderr, "%-7s %s\n", qPrintable(scenario), qPrintable(line));
            for (const QString &pair : line.split(' ', Qt::SkipEmptyParts))
                figures[scenario][pair.section('=', 0, 0)].push_back(pair.section('=', 1).toDouble());
        }
    }
    std::fprintf(stderr, "\nmedians of %d runs each: peak resident memory of the whole process, resident a second "
                         "after the lesson loaded, and what the service log wrote for the call\n",
                 runs);
    std::fprintf(stderr, "%-7s %9s %9s %11s %9s %9s\n", "reply", "size MB", "peak MB", "resident MB", "log MB",
                 "students");
    for (const auto &[scenario, url] : scenarios) {
        auto &f = figures[scenario];
        std::fprintf(stderr, "%-7s %9.1f %9.1f %11.1f %9.2f %9.0f\n", qPrintable(scenario), sizes[scenario],
                     median(f["peak_mb"]), median(f["resident_mb"]), median(f["log_mb"]), median(f["students"]));
    }
    std::vector<double> over;
    for (size_t i = 0; i < figures["large"]["peak_mb"].size() && i < figures["normal"]["peak_mb"].size(); ++i)
        over.push_back(figures["large"]["peak_mb"][i] - figures["normal"]["peak_mb"][i]);
    std::fprintf(stderr, "large reply's peak over a normal run: %+.1f MB (%.2f times the reply's %.1f MB)\n",
                 median(over), median(over) / std::max(0.1, sizes["large"]), sizes["large"]);
    benchLine("lesson_reply_peak_over_normal_per_reply_size", "x", std::vector<double>{median(over) / sizes["large"]});
    return 0;
}
