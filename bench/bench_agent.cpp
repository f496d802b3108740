// One service call round trip on loopback: the program's client (envelope, token, logging
// included) against a bare QNetworkAccessManager post of the same body, alternating in one
// run. Starts its own demo service. Beside the ratio (which drifts toward 1 as the service's
// own latency grows) it reports the client's own cost per call: wall time and this process's
// CPU time over the bare post. The client's log goes to a real file, as a classroom machine's
// would; BENCH_NO_LOG=1 switches it off, and the output says which was measured.
//
//   bench/bench_agent [rounds]     (figures go to standard error)
#include "bench_line.h"
#include "utils/agent.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString demoServicePath()
{
    const QString env = qEnvironmentVariable("QUORIN_DEMO_SERVICE");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + "/../tools/demo-service/quorin-demo-service";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 300;

    QProcess service;
    service.start(demoServicePath(), {"--port", "0", "--quiet"});
    if (!service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_agent: the demo service did not start (%s)\n", qPrintable(demoServicePath()));
        return 1;
    }
    const QString first = QString::fromUtf8(service.readLine()).trimmed();
    const QUrl endPoint(first.section(' ', 2, 2) + "/veltrano/f.php");
    agent().setEndPoint(endPoint);

    const Agent::Json params = {{"id", 0}, {"type", "enter"}, {"device_id", "bench"}, {"page", "login"},
                                {"options", "null"}, {"records", "{}"}};
    const QByteArray body = agent().requestBody("tick", params);
    QNetworkAccessManager bare;

    auto viaAgent = [&] {
        QEventLoop loop;
        agent().asyncCall("tick", params, nullptr, [&](const Agent::Json &) { loop.quit(); });
        loop.exec();
    };
    auto viaBare = [&] {
        QNetworkRequest request(endPoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded; charset=utf-8");
        QNetworkReply *reply = bare.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll(); // read it, as the client does
        const auto parsed = Agent::Json::parse(answer.toStdString(), nullptr, false);
        (void)parsed;
        reply->deleteLater();
    };

    const bool logging = !qEnvironmentVariableIsSet("BENCH_NO_LOG");
    QTemporaryFile logFile(QDir::tempPath() + "/bench_agent_XXXXXX.log");
    if (logging && !logFile.open()) {
        std::fprintf(stderr, "bench_agent: cannot open a log file in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    // Written and flushed entry by entry, as the console writes its own.
    logger.setSink([&](std::string_view block) {
        if (!logging)
            return;
        logFile.write(block.data(), qint64(block.size()));
        logFile.flush();
    });
    for (int i = 0; i < 20; ++i) // warm both connections
        viaAgent(), viaBare();
    const qint64 logBefore = logging ? logFile.size() : 0;
    std::vector<double> a, b, ratios, differences;
    double cpuA = 0, cpuB = 0; // this process's CPU seconds (the service is another process)
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first so neither always follows the other's connection work.
        for (int k = 0; k < 2; ++k) {
            const std::clock_t c0 = std::clock();
            if ((i + k) % 2 == 0) {
                t.start();
                viaAgent();
                a.push_back(t.nsecsElapsed() / 1e3);
                cpuA += double(std::clock() - c0) / CLOCKS_PER_SEC;
            } else {
                t.start();
                viaBare();
                b.push_back(t.nsecsElapsed() / 1e3);
                cpuB += double(std::clock() - c0) / CLOCKS_PER_SEC;
            }
        }
        ratios.push_back(a.back() / b.back());
        differences.push_back(a.back() - b.back());
    }
    std::fprintf(stderr, "rounds: %d\nagent asyncCall  median %.0f us, CPU %.0f us per call\n"
                         "bare QNAM post   median %.0f us, CPU %.0f us per call\n"
                         "client's own cost per call: %.0f us (median pairwise difference), %.0f us CPU\n"
                         "ratio median (pairwise) %.2f, of medians %.2f\n",
                 rounds, median(a), cpuA * 1e6 / rounds, median(b), cpuB * 1e6 / rounds, median(differences),
                 (cpuA - cpuB) * 1e6 / rounds, median(ratios), median(a) / median(b));
    if (logging)
        std::fprintf(stderr, "logging: on, to the file %s (%.1f KB over the timed calls)\n",
                     qPrintable(logFile.fileName()), (logFile.size() - logBefore) / 1024.0);
    else
        std::fprintf(stderr, "logging: OFF (BENCH_NO_LOG is set): the client's cost above leaves its log out\n");
    benchLine("agent_async_call", "us", a, &b);
    service.terminate();
    service.waitForFinished(3000);
    return 0;
}
