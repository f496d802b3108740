// The installer's MD5 check on a 200 MiB installer, as the updater runs it when a download ends
// and the dialog runs it before a launch: InstallerCheck::verify on a worker thread while the UI
// thread's event loop keeps a 1 ms heartbeat, whose longest gap is the stall a teacher would
// see. Against the `md5sum` program reading the same file (the time anchor), and the same check
// run on the UI thread (the stall the worker saves), alternating, the file in the page cache
// for all three (read once before the first round).
//
//   bench/bench_installer_check [rounds] [MiB]      (defaults: 5 rounds of 200 MiB)
#include "bench_files.h"
#include "bench_line.h"
#include "update/installer_check.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The longest time between two heartbeats of the UI thread while `work` runs, and the work's time.
struct Run
{
    double seconds = 0;
    double stallMs = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 size = qint64(argc > 2 ? std::max(1, atoi(argv[2])) : 200) * 1048576;
    QTemporaryDir dir;
    const QString path = dir.filePath("veltrano.exe");
    if (!writeNoise(path, size, 3)) {
        std::fprintf(stderr, "bench_installer_check: cannot write %s\n", qPrintable(path));
        return 1;
    }
    const QString digest = InstallerCheck::verifyNow(path, QString(32, '0'), false).digest;

    QTimer heartbeat;
    heartbeat.setInterval(1);
    heartbeat.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceBeat;
    double longestGap = 0;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceBeat.nsecsElapsed() / 1e6);
        sinceBeat.restart();
    });
    heartbeat.start();

    // Measured from the last heartbeat before the work to the first one after it.
    auto measured = [&](auto work) {
        QEventLoop settle;
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
        longestGap = 0;
        sinceBeat.restart();
        QElapsedTimer clock;
        clock.start();
        work();
        Run run;
        run.seconds = clock.nsecsElapsed() / 1e9;
        QEventLoop after;
        QTimer::singleShot(5, &after, &QEventLoop::quit);
        after.exec();
        run.stallMs = longestGap;
        return run;
    };
    auto onWorker = [&] {
        return measured([&] {
            QEventLoop loop;
            bool ok = false;
            QObject context;
            InstallerCheck::verify(&context, path, digest, false, [&](const InstallerVerdict &verdict) {
                ok = verdict.ok;
                loop.quit();
            });
            loop.exec();
            if (!ok)
                std::exit(1);
        });
    };
    auto onUiThread = [&] {
        return measured([&] {
            if (!InstallerCheck::verifyNow(path, digest, false).ok)
                std::exit(1);
        });
    };
    auto viaMd5sum = [&] {
        return measured([&] {
            QProcess md5sum;
            md5sum.start("md5sum", {path});
            md5sum.waitForFinished(-1);
            if (!QString::fromLatin1(md5sum.readAllStandardOutput()).startsWith(digest))
                std::exit(1);
        });
    };

    std::vector<double> workerTime, workerStall, uiTime, uiStall, md5sumTime;
    for (int i = 0; i < rounds; ++i) {
        // Each side first in turn.
        const int order[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
        for (int side : order[i % 3]) {
            if (side == 0) {
                const Run r = onWorker();
                workerTime.push_back(r.seconds);
                workerStall.push_back(r.stallMs);
            } else if (side == 1) {
                const Run r = onUiThread();
                uiTime.push_back(r.seconds);
                uiStall.push_back(r.stallMs);
            } else {
                md5sumTime.push_back(viaMd5sum().seconds);
            }
        }
    }
    const double mib = double(size) / 1048576.0;
    std::fprintf(stderr, "installer check: MD5 of %.0f MiB (in the page cache), %d rounds, medians\n", mib, rounds);
    std::fprintf(stderr, "  program, worker thread:  %.3f s (%.0f MiB/s), longest UI stall %.1f ms (max %.1f ms)\n",
                 median(workerTime), mib / median(workerTime), median(workerStall),
                 *std::max_element(workerStall.begin(), workerStall.end()));
    std::fprintf(stderr, "  same check on UI thread: %.3f s, longest UI stall %.1f ms\n", median(uiTime),
                 median(uiStall));
    std::fprintf(stderr, "  md5sum program:          %.3f s (%.0f MiB/s)\n", median(md5sumTime),
                 mib / median(md5sumTime));
    std::fprintf(stderr, "  ratio program / md5sum:  %.2f\n", median(workerTime) / median(md5sumTime));
    benchLine("installer_check", "s", workerTime, &md5sumTime);
    benchLine("installer_check_stall", "ms", workerStall, &uiStall);
    return 0;
}
