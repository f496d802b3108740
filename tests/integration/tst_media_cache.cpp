// The read-ahead's disk cache over real sockets against the demo service, into real folders: a file fetched whole
// and checked by the digest the server names, a cut transfer continued with a range request, a file sent wrong never
// taken, a kill of the fetching process at any moment leaving no file that looks whole, the size bound (least
// recently used first out, what is wanted kept, a file larger than the bound skipped), a second program instance on
// the same folder, a full disk, entries unused for 30 days, and a fetch held to a byte rate.
#include "demo_service.h"
#include "utils/media_cache/media_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray mediaFile(const QString &relative)
{
    QFile file(QDir(qEnvironmentVariable("QUORIN_BUILD_DIR")).filePath("demo-media/" + relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of the folder that carries the whole-file name.
QStringList wholeFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.media"}, QDir::Files);
}

// The child process of the kill test: fetches one address into a folder until it is killed.
int fetchUntilKilled(const QString &folder, const QString &url)
{
    MediaCache cache(folder, 1LL << 30);
    cache.setWanted({QUrl(url)});
    return QCoreApplication::exec();
}

} // namespace

class TstMediaCache : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    std::unique_ptr<QTemporaryDir> m_folder;

    QUrl hd(const QString &name) const { return QUrl(m_service->hdHost() + "/videos/" + name + ".mp4"); }
    QJsonArray requestsFor(const QString &name) const
    {
        QJsonArray found;
        for (const QJsonValue &request : m_service->fileRequests())
            if (request.toObject().value("path").toString().endsWith("/" + name + ".mp4"))
                found.append(request);
        return found;
    }

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QVERIFY(!mediaFile("hd/videos/l103_a.mp4").isEmpty());
    }
    void init()
    {
        QVERIFY(m_service->reset());
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void aFileIsFetchedWholeAndChecked()
    {
        MediaCache cache(m_folder->path(), 1LL << 30);
        QSignalSpy fetched(&cache, &MediaCache::fetched);
        QVERIFY(cache.completeFile(hd("l103_a")).isEmpty());
        cache.setWanted({hd("l103_a"), hd("l103_b")});
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 2, 20000);
        QCOMPARE(fetched.at(0).at(0).toUrl(), hd("l103_a"));
        QCOMPARE(fileBytes(cache.completeFile(hd("l103_a"))), mediaFile("hd/videos/l103_a.mp4"));
        QCOMPARE(fileBytes(cache.completeFile(hd("l103_b"))), mediaFile("hd/videos/l103_b.mp4"));
        QCOMPARE(QDir(m_folder->path()).entryList({"*.part", "*.part.json"}, QDir::Files), QStringList());
        QCOMPARE(cache.usedBytes(), qint64(mediaFile("hd/videos/l103_a.mp4").size() +
                                           mediaFile("hd/videos/l103_b.mp4").size()));
        // No address, no token: only digests name the files.
        for (const QString &name : QDir(m_folder->path()).entryList(QDir::Files))
            QVERIFY2(!name.contains("l103") && !name.contains("127.0.0.1"), qPrintable(name));
        // Whole: asked for again, nothing more is fetched.
        const int asked = int(m_service->fileRequests().size());
        cache.setWanted({hd("l103_b"), hd("l103_a")});
        QTest::qWait(300);
        QCOMPARE(int(m_service->fileRequests().size()), asked);
    }

    // A transfer cut off (a network drop) keeps what arrived; the next try asks for the rest only.
    void aCutTransferGoesOnWithARange()
    {
        QVERIFY(m_service->setFailure("hd", "drop", {{"after_bytes", 700000}, {"times", 1}}));
        MediaCache cache(m_folder->path(), 1LL << 30);
        QSignalSpy fetched(&cache, &MediaCache::fetched);
        cache.setWanted({hd("l101_intro")});
        QTRY_VERIFY_WITH_TIMEOUT(fetched.size() == 1, 20000);
        const QJsonArray asked = requestsFor("l101_intro");
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).toObject().value("range").toString(), QString());
        // From what reached the disk before the cut (the network may have held back a little more).
        const QString range = asked.at(1).toObject().value("range").toString();
        QVERIFY2(range.startsWith("bytes=") && range.endsWith("-"), qPrintable(range));
        const qint64 from = range.mid(6).chopped(1).toLongLong();
        QVERIFY2(from > 0 && from <= 700000, qPrintable(range));
        QCOMPARE(fileBytes(cache.completeFile(hd("l101_intro"))), mediaFile("hd/videos/l101_intro.mp4"));
    }

    // A part longer than the file the server now has (the file was replaced by a shorter one, and what was recorded
    // of it is lost or was of the old file): the server answers the range with 416, the part starts over from the
    // first byte in the same try, and the file is taken whole.
    void aPartPastTheFilesEndStartsOver_data()
    {
        QTest::addColumn<qint64>("recordedTotal"); // -1: no record beside the part
        const qint64 size = mediaFile("hd/videos/l103_a.mp4").size();
        QTest::newRow("nothing recorded") << qint64(-1);
        QTest::newRow("the older, longer file's length recorded") << size + 10000;
    }
    void aPartPastTheFilesEndStartsOver()
    {
        QFETCH(qint64, recordedTotal);
        const QUrl url = hd("l103_a");
        const QByteArray served = mediaFile("hd/videos/l103_a.mp4");
        MediaCache cache(m_folder->path(), 1LL << 30);
        QFile part(cache.partPath(url));
        QVERIFY(part.open(QIODevice::WriteOnly));
        QVERIFY(part.write(served + QByteArray(5000, 'x')) == served.size() + 5000);
        part.close();
        if (recordedTotal >= 0) {
            QFile info(cache.partPath(url) + ".json");
            QVERIFY(info.open(QIODevice::WriteOnly));
            QVERIFY(info.write(QJsonDocument(QJsonObject{{"total", recordedTotal}}).toJson()) > 0);
        }
        QSignalSpy fetched(&cache, &MediaCache::fetched);
        cache.setWanted({url});
        QTRY_VERIFY_WITH_TIMEOUT(fetched.size() == 1, 20000);
        const QJsonArray asked = requestsFor("l103_a");
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).toObject().value("range").toString(), QString("bytes=%1-").arg(served.size() + 5000));
        QCOMPARE(asked.at(1).toObject().value("range").toString(), QString());
        QCOMPARE(fileBytes(cache.completeFile(url)), served);
    }

    // A file whose bytes do not match the digest its server named is never taken for the file; nor is one that
    // keeps ending short of its length.
    void aFileSentWrongIsNeverTaken_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("params");
        QTest::newRow("one byte wrong") << "corrupt" << QJsonObject{{"at_byte", 123456}};
        QTest::newRow("always cut short") << "drop" << QJsonObject{{"after_bytes", 300000}, {"norange", 1}};
    }
    void aFileSentWrongIsNeverTaken()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, params);
        QVERIFY(m_service->setFailure("hd", mode, params));
        MediaCache cache(m_folder->path(), 1LL << 30);
        QSignalSpy fetched(&cache, &MediaCache::fetched);
        cache.setWanted({hd("l103_a"), hd("l103_b")});
        if (mode == "corrupt") {
            // Both arrive whole by their length; neither passes its digest.
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor("l103_b").size() == 1 && cache.fetching().isEmpty(), 20000);
            QTest::qWait(500);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(requestsFor("l103_a").size() >= 2, 20000);
        }
        QCOMPARE(fetched.size(), 0);
        QCOMPARE(wholeFiles(m_folder->path()), QStringList());
        QVERIFY(cache.completeFile(hd("l103_a")).isEmpty());
    }

    // The fetching program killed at any moment: what it leaves never passes for the whole file, and the next one
    // goes on from it with a range request to the right bytes.
    void aKillMidFetchLeavesNoWholeLookingFile_data()
    {
        QTest::addColumn<int>("killAfterBytes");
        QTest::newRow("early") << 100000;
        QTest::newRow("half way") << 1900000;
        QTest::newRow("near the end") << 3700000;
    }
    void aKillMidFetchLeavesNoWholeLookingFile()
    {
        QFETCH(int, killAfterBytes);
        QVERIFY(m_service->setFailure("hd", "throttle", {{"bytes_per_sec", 1500000}, {"times", 1}}));
        const QUrl url = hd("l101_intro");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--fetch-until-killed", m_folder->path(), url.toString()});
        QVERIFY(child.waitForStarted());
        MediaCache probe(m_folder->path(), 1LL << 30);
        QTRY_VERIFY_WITH_TIMEOUT(probe.bytesOnDisk(url) >= killAfterBytes, 20000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        const qint64 left = probe.bytesOnDisk(url);
        QVERIFY(left < mediaFile("hd/videos/l101_intro.mp4").size());
        QCOMPARE(wholeFiles(m_folder->path()), QStringList());
        QVERIFY(probe.completeFile(url).isEmpty());
        QVERIFY(!probe.isComplete(url));

        // The killed program's lock does not hold the next one back.
        QSignalSpy fetched(&probe, &MediaCache::fetched);
        probe.setWanted({url});
        QTRY_VERIFY_WITH_TIMEOUT(fetched.size() == 1, 20000);
        QCOMPARE(fileBytes(probe.completeFile(url)), mediaFile("hd/videos/l101_intro.mp4"));
        const QJsonArray asked = requestsFor("l101_intro");
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.at(1).toObject().value("range").toString().startsWith("bytes="),
                 qPrintable(asked.at(1).toObject().value("range").toString()));
    }

    // The folder never holds more than its bound: the least recently used whole file goes first, what is wanted now
    // stays, and a file larger than the whole bound is not fetched at all.
    void theSizeBoundHolds()
    {
        const qint64 bound = 8 * 1024 * 1024; // two lesson clips, not three
        MediaCache cache(m_folder->path(), bound);
        qint64 most = 0;
        connect(&cache, &MediaCache::progress, this, [&](const QUrl &, qint64, qint64) {
            qint64 used = 0;
            for (const QFileInfo &file : QDir(m_folder->path()).entryInfoList({"*.media", "*.part"}, QDir::Files))
                used += file.size();
            most = std::max(most, used);
        });
        QSignalSpy fetched(&cache, &MediaCache::fetched);
        cache.setWanted({hd("l101_intro")});
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 1, 20000);
        cache.setWanted({hd("l101_lecture1")});
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 2, 20000);
        QTest::qWait(1100);
        QVERIFY(!cache.completeFile(hd("l101_intro")).isEmpty()); // used again: the lecture is now the older one
        cache.setWanted({hd("l101_lecture2")});
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 3, 20000);
        QVERIFY(cache.isComplete(hd("l101_intro")));
        QVERIFY(!cache.isComplete(hd("l101_lecture1")));
        QVERIFY(cache.isComplete(hd("l101_lecture2")));
        QVERIFY2(most <= bound, qPrintable(QString::number(most)));
        QVERIFY(cache.usedBytes() <= bound);

        // Both wanted: the one that does not fit beside them is not fetched, and neither goes.
        cache.setWanted({hd("l101_intro"), hd("l101_lecture2"), hd("l101_summary")});
        QTest::qWait(1500);
        QVERIFY(cache.isComplete(hd("l101_intro")));
        QVERIFY(cache.isComplete(hd("l101_lecture2")));
        QVERIFY(!cache.isComplete(hd("l101_summary")));
        QVERIFY(cache.usedBytes() <= bound);

        // Larger than the whole bound: skipped, the next one fetched.
        const QUrl longTake(m_service->hdHost() + "/long/videos/l101_intro.mp4");
        cache.setWanted({longTake, hd("l103_a")});
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 4, 20000);
        QCOMPARE(fetched.last().at(0).toUrl(), hd("l103_a"));
        QVERIFY(!cache.isComplete(longTake));
        QVERIFY(cache.bytesOnDisk(longTake) == 0);
        QVERIFY(cache.usedBytes() <= bound);
    }

    // Two program instances on one folder: one fetches a file, the other waits for it and finds it whole.
    void aSecondInstanceDoesNotFetchTheSameFile()
    {
        QVERIFY(m_service->setFailure("hd", "throttle", {{"bytes_per_sec", 2000000}}));
        MediaCache first(m_folder->path(), 1LL << 30);
        MediaCache second(m_folder->path(), 1LL << 30);
        QSignalSpy firstFetched(&first, &MediaCache::fetched);
        first.setWanted({hd("l103_a")});
        QTRY_VERIFY_WITH_TIMEOUT(first.bytesOnDisk(hd("l103_a")) > 0, 10000);
        second.setWanted({hd("l103_a"), hd("l103_b")});
        QTRY_VERIFY_WITH_TIMEOUT(second.isComplete(hd("l103_b")), 30000);
        QVERIFY(firstFetched.size() == 1);
        QCOMPARE(requestsFor("l103_a").size(), 1);
        QCOMPARE(fileBytes(second.completeFile(hd("l103_a"))), mediaFile("hd/videos/l103_a.mp4"));
    }

    // A disk without room stops the fetching with a console line; nothing is left that looks whole.
    void aFullDiskStopsTheFetching()
    {
        MediaCache cache(m_folder->path(), 1LL << 30);
        cache.setFreeSpaceProbe([](const QString &) { return qint64(100) * 1024 * 1024; });
        QSignalSpy stopped(&cache, &MediaCache::stopped);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^预读已停止: 磁盘空间不足"));
        cache.setWanted({hd("l103_a"), hd("l103_b")});
        QVERIFY(stopped.wait(10000));
        QVERIFY(stopped.first().at(0).toString().startsWith("磁盘空间不足"));
        QTest::qWait(500);
        QCOMPARE(wholeFiles(m_folder->path()), QStringList());
        QCOMPARE(requestsFor("l103_b").size(), 0);
    }

    void entriesUnusedFor30DaysAreRemoved()
    {
        const QDateTime old = QDateTime::currentDateTime().addDays(-31);
        const QDateTime recent = QDateTime::currentDateTime().addDays(-29);
        const QStringList names = {"a.media", "b.part", "b.part.json", "c.media", "d.part"};
        for (const QString &name : names) {
            QFile file(m_folder->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(name.startsWith('c') || name.startsWith('d') ? recent : old,
                                     QFileDevice::FileModificationTime));
        }
        MediaCache cache(m_folder->path(), 1LL << 30);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList({"c.media", "d.part"}));
        QCOMPARE(cache.usedBytes(), qint64(2));
    }

    // Held to a rate, a fetch takes at least the time that rate gives its length.
    void aFetchIsHeldToItsRate()
    {
        MediaCache cache(m_folder->path(), 1LL << 30);
        const qint64 rate = 800 * 1024;
        cache.setRateLimit(rate);
        QSignalSpy fetched(&cache, &MediaCache::fetched);
        QElapsedTimer clock;
        clock.start();
        cache.setWanted({hd("l103_a")});
        QTRY_VERIFY_WITH_TIMEOUT(fetched.size() == 1, 30000);
        const qint64 size = mediaFile("hd/videos/l103_a.mp4").size();
        QVERIFY2(clock.elapsed() >= (size - 256 * 1024) * 1000 / rate,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(fileBytes(cache.completeFile(hd("l103_a"))), mediaFile("hd/videos/l103_a.mp4"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--fetch-until-killed") {
        QCoreApplication app(argc, argv);
        return fetchUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TstMediaCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media_cache.moc"
