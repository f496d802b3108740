// One service call round trip on loopback: the program's client (envelope, token, logging
// included) against a bare QNetworkAccessManager post of the same body, alternating in one
// run. Starts its own demo service.
//
//   bench/bench_agent [rounds] >/dev/null     (figures go to standard error)
#include "utils/agent.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <algorithm>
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

    if (qEnvironmentVariableIsSet("BENCH_NO_LOG"))
        logger.setSink([](std::string_view) {});
    for (int i = 0; i < 20; ++i) // warm both connections
        viaAgent(), viaBare();
    std::vector<double> a, b, ratios;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        // Alternate which goes first so neither always follows the other's connection work.
        for (int k = 0; k < 2; ++k) {
            if ((i + k) % 2 == 0) {
                t.start();
                viaAgent();
                a.push_back(t.nsecsElapsed() / 1e3);
            } else {
                t.start();
                viaBare();
                b.push_back(t.nsecsElapsed() / 1e3);
            }
        }
        ratios.push_back(a.back() / b.back());
    }
    std::fprintf(stderr, "rounds: %d\nagent asyncCall  median %.0f us\nbare QNAM post   median %.0f us\n"
                         "ratio median (pairwise) %.2f, of medians %.2f\n",
                 rounds, median(a), median(b), median(ratios), median(a) / median(b));
    service.terminate();
    service.waitForFinished(3000);
    return 0;
}
