// The lesson read-ahead's cost and speed on loopback against the demo service:
//   playback  process CPU and the player's dropped frames over the same stretch of 720p playback (the 24-second
//             take, libmpv decoding in software with the program's settings, no picture or sound output), with the
//             next segment's file fetched into the disk cache at full speed the whole time (fetched, removed and
//             fetched again), against the same playback with nothing fetched; the sides alternate.
//   fetch     one large file into the disk cache (the program's MediaCache: range-capable fetch, written as it
//             arrives, renamed once whole and its SHA-256 checked) against the `curl` program writing the same file
//             into the same folder; alternating. The cache's figure is given to the end of the transfer (comparable
//             to curl) and to the end of its check.
//
//   bench/bench_read_ahead [rounds] [MiB] [seconds]     (defaults: 5 rounds, a 200 MiB file, 10 s of playback)
#include "bench_line.h"
#include "platform/mpv_library.h"
#include "platform/mpv_player.h"
#include "utils/media_cache/media_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <mpv/client.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU seconds this process has used (all its threads), from /proc.
double cpuSeconds()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return fields.size() > 12 ? (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks : -1;
}

bool writeNoise(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator random(7);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block.constData(), std::min<qint64>(left, block.size())) < 0)
            return false;
    }
    return true;
}

qint64 mpvCount(MpvPlayer &player, const char *name)
{
    int64_t value = 0;
    if (player.core())
        MpvLibrary::functions().get_property(player.core()->handle(), name, MPV_FORMAT_INT64, &value);
    return value;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Playback
{
    double cpuPercent = 0;
    qint64 dropped = 0;
    qint64 decoderDropped = 0;
    double fetchedMiB = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const qint64 size = qint64(argc > 2 ? std::max(1, atoi(argv[2])) : 200) * 1048576;
    const int seconds = argc > 3 ? std::max(2, atoi(argv[3])) : 10;

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("media/hd/videos"));
    const QString served = dir.filePath("media/hd/videos/next.mp4");
    const QString take = QCoreApplication::applicationDirPath() + "/../demo-media/hd/long/videos/l101_intro.mp4";
    if (!writeNoise(served, size) || !QFile::copy(take, dir.filePath("media/hd/videos/play.mp4"))) {
        std::fprintf(stderr, "bench_read_ahead: cannot prepare %s (demo media at %s)\n", qPrintable(dir.path()),
                     qPrintable(take));
        return 1;
    }
    QProcess service;
    const QString binary = QCoreApplication::applicationDirPath() + "/../tools/demo-service/quorin-demo-service";
    service.start(binary, {"--port", "0", "--quiet", "--media-dir", dir.filePath("media")});
    if (!service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "bench_read_ahead: the demo service did not start (%s)\n", qPrintable(binary));
        return 1;
    }
    const QString base = QString::fromUtf8(service.readLine()).trimmed().section(' ', 2, 2);
    const QUrl next(base + "/hd/videos/next.mp4");
    const QString play = base + "/hd/videos/play.mp4";

    // ---- fetch rate ----
    std::vector<double> transfer, checked, curl;
    auto viaCache = [&] {
        QTemporaryDir folder(dir.filePath("cache-XXXXXX"));
        MediaCache cache(folder.path(), 1LL << 40);
        QElapsedTimer clock;
        double transferred = -1;
        QEventLoop loop;
        QObject::connect(&cache, &MediaCache::progress, [&](const QUrl &, qint64 onDisk, qint64 total) {
            if (transferred < 0 && onDisk == total)
                transferred = clock.nsecsElapsed() / 1e9;
        });
        QObject::connect(&cache, &MediaCache::fetched, &loop, &QEventLoop::quit);
        QObject::connect(&cache, &MediaCache::stopped, &loop, &QEventLoop::quit);
        clock.start();
        cache.setWanted({next});
        loop.exec();
        const double whole = clock.nsecsElapsed() / 1e9;
        if (!cache.isComplete(next) || QFileInfo(cache.mediaPath(next)).size() != size) {
            std::fprintf(stderr, "bench_read_ahead: the cache's fetch failed\n");
            std::exit(1);
        }
        transfer.push_back(transferred);
        checked.push_back(whole);
    };
    auto viaCurl = [&] {
        const QString target = dir.filePath("curl.bin");
        QFile::remove(target);
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start("curl", {"-s", "-f", "-o", target, next.toString()});
        process.waitForFinished(-1);
        curl.push_back(clock.nsecsElapsed() / 1e9);
        if (process.exitCode() != 0 || QFileInfo(target).size() != size) {
            std::fprintf(stderr, "bench_read_ahead: curl failed (%d)\n", process.exitCode());
            std::exit(1);
        }
        QFile::remove(target);
    };
    viaCurl(); // the served file in the page cache for both
    curl.clear();
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            viaCache();
            viaCurl();
        } else {
            viaCurl();
            viaCache();
        }
    }

    // ---- playback with and without a fetch beside it ----
    auto playStretch = [&](bool fetching) {
        Playback result;
        QTemporaryDir folder(dir.filePath("cache-XXXXXX"));
        MediaCache cache(folder.path(), 1LL << 40);
        qint64 fetchedBytes = 0;
        // Fetched, removed, fetched again: the next segment arriving at full speed the whole stretch.
        QObject::connect(&cache, &MediaCache::fetched, [&](const QUrl &url) {
            fetchedBytes += size;
            QFile::remove(cache.mediaPath(url));
            cache.setWanted({});
            cache.setWanted({next});
        });
        MpvPlayer player({false, QStringLiteral("null")});
        player.open({play}, true);
        QElapsedTimer started;
        started.start();
        while (player.positionMs() < 1000 && started.elapsed() < 15000)
            wait(20);
        if (fetching)
            cache.setWanted({next});
        wait(300);
        const double cpuBefore = cpuSeconds();
        const qint64 droppedBefore = mpvCount(player, "frame-drop-count");
        const qint64 decoderBefore = mpvCount(player, "decoder-frame-drop-count");
        const qint64 diskBefore = fetchedBytes + cache.bytesOnDisk(next);
        QElapsedTimer clock;
        clock.start();
        wait(seconds * 1000);
        const double wall = clock.nsecsElapsed() / 1e9;
        result.cpuPercent = 100.0 * (cpuSeconds() - cpuBefore) / wall;
        result.dropped = mpvCount(player, "frame-drop-count") - droppedBefore;
        result.decoderDropped = mpvCount(player, "decoder-frame-drop-count") - decoderBefore;
        result.fetchedMiB = double(fetchedBytes + cache.bytesOnDisk(next) - diskBefore) / 1048576.0;
        cache.setWanted({});
        player.dispose();
        return result;
    };
    std::vector<double> cpuWith, cpuWithout, dropWith, dropWithout, rateWith;
    for (int i = 0; i < rounds; ++i) {
        for (int side = 0; side < 2; ++side) {
            const bool fetching = (side == 0) == (i % 2 == 0);
            const Playback p = playStretch(fetching);
            std::fprintf(stderr, "  playback %s: CPU %.1f %%, frames dropped %lld (decoder %lld), fetched %.0f MiB\n",
                         fetching ? "with the fetch   " : "without the fetch", p.cpuPercent,
                         static_cast<long long>(p.dropped), static_cast<long long>(p.decoderDropped), p.fetchedMiB);
            (fetching ? cpuWith : cpuWithout).push_back(p.cpuPercent);
            (fetching ? dropWith : dropWithout).push_back(double(p.dropped + p.decoderDropped));
            if (fetching)
                rateWith.push_back(p.fetchedMiB / seconds);
        }
    }

    const double mib = double(size) / 1048576.0;
    std::fprintf(stderr, "\nfetch of %.0f MiB over loopback, %d alternating rounds, medians\n", mib, rounds);
    std::fprintf(stderr, "  disk cache, transfer:         %8.1f MiB/s  (%.3f s)\n", mib / median(transfer),
                 median(transfer));
    std::fprintf(stderr, "  disk cache, transfer + check: %8.1f MiB/s  (%.3f s)\n", mib / median(checked),
                 median(checked));
    std::fprintf(stderr, "  curl:                         %8.1f MiB/s  (%.3f s)\n", mib / median(curl), median(curl));
    std::fprintf(stderr, "  ratio cache transfer / curl:  %8.2f\n", median(curl) / median(transfer));
    std::fprintf(stderr, "\n%d s of 720p playback, %d alternating rounds, medians\n", seconds, rounds);
    std::fprintf(stderr, "  process CPU, %% of a core:  %.1f with the fetch at full speed (%.0f MiB/s), %.1f without\n",
                 median(cpuWith), median(rateWith), median(cpuWithout));
    std::fprintf(stderr, "  frames dropped:            %.0f with, %.0f without\n", median(dropWith),
                 median(dropWithout));
    benchLine("read_ahead_fetch_transfer", "s", transfer, &curl);
    benchLine("read_ahead_fetch_checked", "s", checked, &curl);
    benchLine("read_ahead_playback_cpu", "%", cpuWith, &cpuWithout);
    benchLine("read_ahead_playback_dropped", "frames", dropWith, &dropWithout);
    service.terminate();
    service.waitForFinished(5000);
    return 0;
}
