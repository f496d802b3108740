// The installer download over loopback: the program's updater (AppUpdater::_downloadExe, with
// its progress reports, stored progress, home-controller updates and the MD5 check of the whole
// file before it takes the installer's name) against the `curl` program fetching the same file
// from the same demo service into the same folder followed by `md5sum` of it (the same work:
// fetched, written, checked), alternating in one run. curl alone is printed beside it. The program's resident memory is sampled every 20 ms
// during its downloads: a streamed download stays flat however large the file.
//
//   bench/bench_update_download [rounds] [MiB]      (defaults: 5 rounds of a 200 MiB installer)
#include "bench_files.h"
#include "bench_line.h"
#include "app/instance_registry.h"
#include "pages/home/home_controller.h"
#include "update/app_updater.h"
#include "utils/agent.h"
#include "utils/logger.h"
#include "utils/storage_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident set size of this process in MiB, from /proc (benchmarks run on Linux).
double residentMiB()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : -1;
}

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 size = qint64(argc > 2 ? std::max(1, atoi(argv[2])) : 200) * 1048576;
    logger.setSink([](std::string_view) {});

    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
    QDir().mkpath(dir.filePath("tmp"));
    QDir().mkpath(dir.filePath("media/download"));
    const QString served = dir.filePath("media/download/veltrano-setup.exe");
    if (!writeNoise(served, size) || StorageService::init() != StorageService::InitResult::Ok) {
        std::fprintf(stderr, "bench_update_download: cannot prepare %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QByteArray servedMd5 = md5Of(served);

    QProcess service;
    const QString binary = QCoreApplication::applicationDirPath() + "/../tools/demo-service/quorin-demo-service";
    service.start(binary, {"--port", "0", "--quiet", "--latest-version", "9.9.9", "--media-dir", dir.filePath("media")});
    if (!service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_update_download: the demo service did not start (%s)\n", qPrintable(binary));
        return 1;
    }
    const QString base = QString::fromUtf8(service.readLine()).trimmed().section(' ', 2, 2);
    const QString url = base + "/download/veltrano-setup.exe";
    agent().setEndPoint(QUrl(base + "/veltrano/f.php"));

    InstanceRegistry::instance()->put(new HomeController);
    AppUpdater updater;
    const QString task = AppUpdater::installedVersion();
    AppVersionInfo offer;
    offer.downloadUrlWin = url.toStdString();
    offer.md5 = servedMd5.toStdString();
    offer.filesize = size;

    std::vector<double> ours, theirs, curlAlone, growth;
    double peakAll = 0;
    const double before = residentMiB();

    auto viaUpdater = [&]() -> double {
        QFile::remove(AppUpdater::installerPath());
        AppUpdater::clearDownloadProgress(task);
        const double start = residentMiB();
        double peak = start;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMiB()); });
        sampler.start(20);
        QEventLoop loop;
        QString error;
        QElapsedTimer clock;
        clock.start();
        updater._downloadExe(task, offer, [&](const QString &, const QString &e) {
            error = e;
            loop.quit();
        });
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        sampler.stop();
        if (!error.isEmpty() || md5Of(AppUpdater::installerPath()) != servedMd5) {
            std::fprintf(stderr, "bench_update_download: the program's download failed: %s\n", qPrintable(error));
            std::exit(1);
        }
        growth.push_back(peak - start);
        peakAll = std::max(peakAll, peak);
        return seconds;
    };
    auto viaCurl = [&]() -> double {
        const QString target = dir.filePath("tmp/curl.bin");
        QFile::remove(target);
        QProcess curl;
        QElapsedTimer clock;
        clock.start();
        curl.start("curl", {"-s", "-f", "-o", target, url});
        curl.waitForFinished(-1);
        curlAlone.push_back(clock.nsecsElapsed() / 1e9);
        QProcess md5sum;
        md5sum.start("md5sum", {target});
        md5sum.waitForFinished(-1);
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (curl.exitCode() != 0 || !md5sum.readAllStandardOutput().startsWith(servedMd5)) {
            std::fprintf(stderr, "bench_update_download: curl failed (%d)\n", curl.exitCode());
            std::exit(1);
        }
        QFile::remove(target);
        return seconds;
    };

    viaCurl(); // warm the page cache with the served file
    curlAlone.clear();
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            ours.push_back(viaUpdater());
            theirs.push_back(viaCurl());
        } else {
            theirs.push_back(viaCurl());
            ours.push_back(viaUpdater());
        }
    }
    const double mib = double(size) / 1048576.0;
    const double oursRate = mib / median(ours);
    const double curlRate = mib / median(theirs);
    std::fprintf(stderr, "installer %.0f MiB over loopback, %d alternating rounds, medians\n", mib, rounds);
    std::fprintf(stderr, "  program (AppUpdater): %8.1f MiB/s  (%.3f s)\n", oursRate, median(ours));
    std::fprintf(stderr, "  curl + md5sum:        %8.1f MiB/s  (%.3f s)\n", curlRate, median(theirs));
    std::fprintf(stderr, "  curl alone:           %8.1f MiB/s  (%.3f s)\n", mib / median(curlAlone), median(curlAlone));
    std::fprintf(stderr, "  ratio program / (curl + md5sum): %.2f\n", oursRate / curlRate);
    std::fprintf(stderr, "  resident memory: %.1f MiB before, peak %.1f MiB during downloads, "
                         "largest growth within one download %.1f MiB\n",
                 before, peakAll, *std::max_element(growth.begin(), growth.end()));
    benchLine("installer_download", "s", ours, &theirs);
    service.terminate();
    service.waitForFinished(5000);
    InstanceRegistry::instance()->clear();
    return 0;
}
