// The installer download survives the program being killed: a child process (this executable in
// "--child" mode, a minimal program that runs one update check) is killed at random points of its
// download, without any chance to save its settings; each new child resumes from what reached
// the disk, and the finished installer is byte-identical to the served one.
#include "app/instance_registry.h"
#include "demo_service.h"
#include "pages/home/home_controller.h"
#include "update/app_updater.h"
#include "update_support.h"
#include "utils/agent.h"
#include "utils/storage_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kSize = 2 * 1048576 + 4321;

// The child: one check against the service at argv[3], settings and temporary folder under argv[2].
int runChild(int argc, char *argv[])
{
    const QString home = QString::fromLocal8Bit(argv[2]);
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("TMPDIR", (home + "/tmp").toUtf8());
    QCoreApplication app(argc, argv);
    // The child keeps its console (stdout): the parent shows it when a child gets stuck.
    if (StorageService::init() != StorageService::InitResult::Ok)
        return 4;
    agent().setEndPoint(QUrl(QString::fromLocal8Bit(argv[3])));
    auto *controller = InstanceRegistry::instance()->put(new HomeController);
    AppUpdater updater;
    QObject screen;
    QObject::connect(&updater, &AppUpdater::checkFinished, &app,
                     [&] { app.exit(controller->isDownloadCompleted() ? 0 : 3); });
    updater.checkUpdate(&screen);
    return app.exec();
}

} // namespace

class TstUpdateProcessRestart : public QObject
{
    Q_OBJECT

private slots:
    // Two programs on the same folders a second apart: the second finds the download's lock held,
    // says so and touches neither the part nor the server; the first finishes a whole installer.
    void secondProgramLeavesTheDownloadAlone()
    {
        QTemporaryDir dir;
        QVERIFY(writeInstaller(dir.filePath("media"), kSize, 98));
        QVERIFY(QDir().mkpath(dir.filePath("child/tmp")));
        DemoService service({"--latest-version", "9.9.9", "--quiet", "--media-dir", dir.filePath("media")});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        QVERIFY(service.setFailure("download", "throttle", {{"bytes_per_sec", 1000000}}));
        const QStringList args{"--child", dir.filePath("child"), service.serviceUrl().toString()};
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(QTest::qWaitFor([&] { return service.fileRequests().size() >= 1; }, 30000));
        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(second.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(second.readAll());
        QCOMPARE(second.exitCode(), 3);
        QVERIFY2(said.contains("另一个程序正在下载更新包"), qPrintable(said));
        QVERIFY(first.state() == QProcess::Running);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(service.fileRequests().size(), 1);
        QCOMPARE(md5OfFile(dir.filePath("child/tmp/veltrano.exe")), md5OfFile(dir.filePath("media/download/veltrano-setup.exe")));
    }

    void killedChildrenResumeToTheSameFile()
    {
        QTemporaryDir dir;
        QVERIFY(writeInstaller(dir.filePath("media"), kSize, 99));
        QVERIFY(QDir().mkpath(dir.filePath("child/tmp")));
        // Slow enough (about 640 KB/s) to be killed while the bytes are flowing.
        DemoService service({"--latest-version", "9.9.9", "--quiet", "--media-dir", dir.filePath("media")});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        QVERIFY(service.setFailure("download", "throttle", {{"bytes_per_sec", 10000000}}));
        // The part is named after the offer; the only one in the folder.
        const auto partSize = [&] {
            const QFileInfoList parts = QDir(dir.filePath("child/tmp")).entryInfoList({"veltrano.exe.*.part"}, QDir::Files);
            return parts.isEmpty() ? qint64(-1) : parts.first().size();
        };

        QRandomGenerator random(4242);
        std::vector<qint64> cuts;
        // Past the first stored progress (every 256 KiB), so that each child has something to resume.
        for (int i = 0; i < 4; ++i)
            cuts.push_back(400000 + random.bounded(kSize - 500000));
        std::sort(cuts.begin(), cuts.end());

        const QStringList args{"--child", dir.filePath("child"), service.serviceUrl().toString()};
        int children = 0;
        for (const qint64 cut : cuts) {
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), args);
            QVERIFY(child.waitForStarted());
            // This child's own download has begun (the file may still be longer from the last one).
            ++children;
            QVERIFY(QTest::qWaitFor([&] { return service.fileRequests().size() >= children; }, 30000));
            // Measured from the last growth of the file: a loaded machine may pause the child for a while,
            // but a download that stops moving for a whole minute is stuck.
            qint64 lastSize = -1;
            QElapsedTimer still;
            const bool reached = QTest::qWaitFor(
                [&] {
                    const qint64 size = partSize();
                    if (size != lastSize) {
                        lastSize = size;
                        still.restart();
                    }
                    return size >= cut || child.state() != QProcess::Running || still.elapsed() > 60000;
                },
                300000);
            QVERIFY2(reached && (lastSize >= cut || child.state() != QProcess::Running),
                     qPrintable(QStringLiteral("cut %1, file %2, requests %3, child said: %4")
                                    .arg(cut)
                                    .arg(lastSize)
                                    .arg(QString::fromUtf8(QJsonDocument(service.fileRequests()).toJson(QJsonDocument::Compact)))
                                    .arg(QString::fromLocal8Bit(child.readAll()))));
            QVERIFY2(child.state() == QProcess::Running, "the child ended before its cut");
            child.kill();
            QVERIFY(child.waitForFinished());
        }
        QProcess last;
        last.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(last.waitForFinished(60000));
        QCOMPARE(last.exitCode(), 0);
        QCOMPARE(md5OfFile(dir.filePath("child/tmp/veltrano.exe")), md5OfFile(dir.filePath("media/download/veltrano-setup.exe")));
        QCOMPARE(partSize(), qint64(-1));

        // Every child after the first asked for the rest, never for less than the last stored point.
        QStringList ranges;
        for (const auto &entry : service.fileRequests())
            ranges << entry.toObject().value("range").toString();
        QCOMPARE(ranges.size(), int(cuts.size()) + 1);
        QCOMPARE(ranges.first(), QString());
        qint64 previous = 0;
        for (int i = 1; i < ranges.size(); ++i) {
            QVERIFY2(ranges.at(i).startsWith("bytes="), qPrintable(ranges.join(", ")));
            const qint64 from = ranges.at(i).mid(6).chopped(1).toLongLong();
            QVERIFY2(from >= previous && from <= cuts.at(i - 1) + 1048576, qPrintable(ranges.join(", ")));
            previous = from;
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc > 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstUpdateProcessRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_update_process_restart.moc"
