// The self-update against a service and file server that make ordinary mistakes, over loopback:
// an installer that fails its check (wrong, empty or malformed digest, a body cut short) never
// locks the class and is fetched again only a few times; a whole part whose move failed is not
// fetched again; a failed or overlapping check leaves the download and its offer alone; one
// periodic timer however many home screens start it; a file replaced on the server is not
// spliced onto an old part; a verified installer on disk is used; an offer that is not newer is
// ignored; the old installer is replaced in one step.
#include "update_fixture.h"

#include "update/installer_check.h"

#include <sys/inotify.h>
#include <unistd.h>

class TstUpdateFaults : public UpdaterFixture
{
    Q_OBJECT

    static constexpr const char *kBadDigest = "0123456789abcdef0123456789abcdef";

    // The download requests the service saw.
    int downloads() const { return int(downloadRanges().size()); }
    QStringList consoleLines() const { return m_console->all(); }

private slots:
    void initTestCase() { startServices(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // A forced offer whose installer fails its check: nothing is offered for launch, the dialog
    // opened from the banner keeps its close mark, the file and its progress are gone, and it is
    // fetched again after waits of 1, 2 and 4 minutes — then no more, and the banner goes.
    void failedCheckNeverLocks_data()
    {
        QTest::addColumn<QJsonObject>("offer");
        QTest::addColumn<QString>("failure"); // download switch
        QTest::addColumn<QString>("line");
        QTest::newRow("digest differs") << QJsonObject{{"md5", kBadDigest}} << "" << "MD5 mismatch";
        QTest::newRow("body cut short, size offered")
            << QJsonObject{} << "shorter" << "not an installer: the server's file has";
        QTest::newRow("body cut short, no size offered") << QJsonObject{{"filesize", 0}} << "shorter" << "MD5 mismatch";
        QTest::newRow("HTML page with status 200") << QJsonObject{} << "html" << "not an installer: the server sent an HTML";
    }
    void failedCheckNeverLocks()
    {
        QFETCH(QJsonObject, offer);
        QFETCH(QString, failure);
        QFETCH(QString, line);
        offer.insert("force_update", true);
        QVERIFY(m_service->setUpdateOffer(offer));
        if (!failure.isEmpty())
            QVERIFY(m_service->setFailure("download", failure, {{"status", 200}}));
        Navigator::instance()->addObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->pushNamed("home");
        m_updater->startPeriodicCheck();
        QVERIFY(check());
        QCOMPARE(downloads(), 1);
        QVERIFY2(m_console->starting("下载异常: ").value(0).contains(line), qPrintable(consoleLines().join('\n')));
        QVERIFY(!m_home->isDownloadCompleted());
        QVERIFY(!m_home->isDownloading());
        QCOMPARE(m_home->progress(), 0.0);
        QVERIFY(!openDialog()); // nothing to offer
        QVERIFY(!QFileInfo::exists(installer()));
        QVERIFY(!QFileInfo::exists(part()));
        QCOMPARE(AppUpdater::getDownloadProgress(task()).done, 0);

        // The banner still shows the offer; its dialog can always be left.
        QVERIFY(m_home->hasUpdate());
        m_home->bannerTapped(false);
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->forceUpdate());
        QVERIFY(!dialog->ready());
        QVERIFY(dialog->closeVisible());
        dialog->closeTapped();
        QVERIFY(!openDialog());

        // Fetched again after 1, 2 and 4 minutes: the checks in between wait.
        const QList<int> expected{2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
        QList<int> seen;
        for (int minute = 0; minute < expected.size(); ++minute) {
            QVERIFY(nextPeriodicCheck());
            seen << downloads();
            QVERIFY(!m_home->isDownloadCompleted());
            QVERIFY(!openDialog() || openDialog()->closeVisible());
        }
        QCOMPARE(seen, expected);
        QCOMPARE(m_console->starting("安装包多次校验失败").size(), 1);
        // Given up for this run: nothing left to show.
        QVERIFY(!m_home->hasUpdate());
        QVERIFY(m_console->starting("忽略更新 ").size() > 0);
        Navigator::instance()->removeObserver(&MyNavigatorObserver::instance());
    }

    // A digest that is not 32 hexadecimal digits can never check an installer: no usable offer,
    // nothing downloaded.
    void unusableDigestIsNoOffer_data()
    {
        QTest::addColumn<QString>("md5");
        QTest::newRow("empty") << "";
        QTest::newRow("too short") << "0123456789abcdef";
        QTest::newRow("not hexadecimal") << "0123456789abcdef0123456789abcdeg";
        QTest::newRow("spaces inside") << "0123456789abcdef 0123456789abcde";
    }
    void unusableDigestIsNoOffer()
    {
        QFETCH(QString, md5);
        QVERIFY(m_service->setUpdateOffer({{"md5", md5}, {"force_update", true}}));
        m_home->updateVersionInfo(true, Json{{"version", "old"}});
        QVERIFY(check());
        QVERIFY(!m_home->hasUpdate());
        QCOMPARE(downloads(), 0);
        QCOMPARE(m_console->starting("忽略更新 9.9.9").size(), 1);
        QVERIFY(m_console->starting("忽略更新 9.9.9").first().contains("md5"));
    }

    // The move onto the installer's name fails (an earlier installer held open): the whole part
    // stays, no check asks the server again, the banner does not say "done", and once the name is
    // free the part becomes the installer without another request.
    void wholePartIsNotFetchedAgain()
    {
        QVERIFY(QDir().mkpath(installer() + "/held"));
        m_updater->startPeriodicCheck();
        QVERIFY(check());
        QCOMPARE(downloads(), 1);
        QVERIFY(m_console->starting("下载异常: cannot move the download").size() == 1);
        QCOMPARE(QFileInfo(part()).size(), kSmallSize);
        QCOMPARE(m_home->progress(), 1.0);
        QVERIFY(!m_home->isDownloadCompleted());
        // The banner's button opens nothing; the banner itself opens the (not ready) dialog.
        m_home->bannerTapped(true);
        QVERIFY(!openDialog());

        for (int i = 0; i < 4; ++i)
            QVERIFY(nextPeriodicCheck());
        QCOMPARE(downloads(), 1);
        QCOMPARE(QFileInfo(part()).size(), kSmallSize);
        QVERIFY(m_console->starting("更新包稍后重试下载").size() > 0);

        QVERIFY(QDir(installer()).removeRecursively());
        for (int i = 0; i < 32 && !m_home->isDownloadCompleted(); ++i)
            QVERIFY(nextPeriodicCheck());
        verifyCompleted();
        QCOMPARE(downloads(), 1);
    }

    // A check that fails while the download runs (a refusal, a dropped connection) leaves the
    // download and its offer as they were: the dialog at its end names the version and keeps
    // the force.
    void failedCheckLeavesTheDownloadAlone_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("refused") << "refuse";
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("HTML page") << "html";
    }
    void failedCheckLeavesTheDownloadAlone()
    {
        QFETCH(QString, mode);
        QVERIFY(m_service->setUpdateOffer({{"force_update", true}}));
        QVERIFY(m_service->setFailure("download", "throttle", {{"bytes_per_sec", 3000000}}));
        Navigator::instance()->addObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->pushNamed("home");
        m_updater->startPeriodicCheck();
        m_updater->checkUpdate(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_home->progress() > 0, 20000);
        QVERIFY(m_service->setFailure("checkNewVersion", mode));
        QVERIFY(nextPeriodicCheck());
        QVERIFY(m_home->hasUpdate());
        QCOMPARE(QString::fromStdString(m_home->versionInfoJson().value("version", "")), QString("9.9.9"));
        QVERIFY(m_home->versionInfoJson().value("force_update", false));
        QTRY_VERIFY_WITH_TIMEOUT(m_home->isDownloadCompleted(), 30000);
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->version(), QString("9.9.9"));
        QVERIFY(dialog->forceUpdate());
        QCOMPARE(QString::fromStdString(dialog->info().md5), QString::fromLatin1(md5OfFile(served(m_service))));
        QVERIFY(!dialog->closeVisible());
        // Another failed check with the installer ready changes nothing either.
        QVERIFY(nextPeriodicCheck());
        QVERIFY(m_home->hasUpdate());
        QVERIFY(m_home->isDownloadCompleted());
        QCOMPARE(downloads(), 1);
        Navigator::instance()->removeObserver(&MyNavigatorObserver::instance());
    }

    // Four home screens start the periodic check: still one check a minute. A check that overlaps
    // another one ("func already called") leaves the banner as it was.
    void oneTimerAndOverlappingChecks()
    {
        for (int i = 0; i < 4; ++i)
            m_updater->startPeriodicCheck();
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(m_service->requests("checkNewVersion").size(), 1);
        QVERIFY(m_home->hasUpdate());
        QTRY_VERIFY_WITH_TIMEOUT(!m_updater->isDownloadRunning(), 30000);
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(m_service->requests("checkNewVersion").size(), 2);

        // Signed in again, the offer shown and nothing downloaded yet.
        InstanceRegistry::instance()->remove<HomeController>();
        newHome();
        m_home->updateVersionInfo(true, Json{{"version", "9.9.9"}});
        QVERIFY(m_service->setFailure("checkNewVersion", "slow", {{"delay_ms", 1500}}));
        QSignalSpy finished(m_updater, &AppUpdater::checkFinished);
        m_updater->checkUpdate(m_screen);
        m_updater->checkUpdate(m_screen);
        QTRY_COMPARE(finished.count(), 1); // the overlapping one, at once
        QVERIFY(m_home->hasUpdate());
        QCOMPARE(m_console->starting("更新检查重复，保持当前状态").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
        QVERIFY(m_home->hasUpdate());
        QCOMPARE(m_service->requests("checkNewVersion").size(), 3);
    }

    // The file on the server is replaced by another of the same size between two attempts: the
    // resume names the old file (If-Range), the server sends the new one whole, and no part of the
    // old one ends up in the installer. A part of another build, of the same size, is never taken.
    void replacedFileIsNotSpliced()
    {
        QTemporaryDir media;
        QVERIFY(writeInstaller(media.filePath("m"), kSmallSize, 31));
        QVERIFY(writeInstaller(media.filePath("next"), kSmallSize, 32));
        const QString servedFile = media.filePath("m/download/veltrano-setup.exe");
        const QString nextFile = media.filePath("next/download/veltrano-setup.exe");
        DemoService own({"--latest-version", "9.9.9", "--quiet", "--media-dir", media.filePath("m")});
        QVERIFY2(own.isRunning(), qPrintable(own.errorString()));
        m_service = &own;
        agent().setEndPoint(own.serviceUrl());
        // The service already announces the new build while the server still has the old file.
        QVERIFY(own.setUpdateOffer({{"md5", QString::fromLatin1(md5OfFile(nextFile))}}));
        QVERIFY(own.setFailure("download", "drop", {{"after_bytes", kMiB}, {"times", 1}}));
        m_updater->startPeriodicCheck();
        QVERIFY(check());
        QCOMPARE(QFileInfo(part()).size(), kMiB);

        // Replaced in place, same size, a later modification time.
        QVERIFY(replaceServedFile(servedFile, nextFile, 60));
        m_console->clear();
        QVERIFY(nextPeriodicCheck());
        const QJsonArray files = own.fileRequests();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(1).toObject().value("range").toString(), QString("bytes=%1-").arg(kMiB));
        QVERIFY(!files.at(1).toObject().value("if_range").toString().isEmpty());
        QVERIFY2(m_home->isDownloadCompleted(), qPrintable(consoleLines().join('\n')));
        QCOMPARE(md5OfFile(installer()), md5OfFile(nextFile));
        QVERIFY(m_console->starting("下载异常: ").isEmpty());

        // A part of the same size left by another build, with its progress: fetched from the start.
        QFile::remove(installer());
        InstanceRegistry::instance()->remove<HomeController>();
        newHome();
        const QString stale = AppUpdater::installerPath() + ".part";
        QVERIFY(QFile::copy(servedFile, stale));
        QFile other(stale);
        QVERIFY(other.open(QIODevice::ReadWrite));
        QVERIFY(other.seek(100));
        QVERIFY(other.write("another build") > 0);
        other.close();
        AppUpdater::saveDownloadProgress(task(), kSmallSize, kSmallSize);
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(own.fileRequests().size(), 3);
        QCOMPARE(own.fileRequests().at(2).toObject().value("range").toString(), QString());
        QVERIFY(m_home->isDownloadCompleted());
        QCOMPARE(md5OfFile(installer()), md5OfFile(servedFile));
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(m_console->starting("下载异常: ").isEmpty());
        m_service = m_small.get();
        agent().setEndPoint(m_small->serviceUrl());
    }

    // A verified installer already on disk is used after a sign-in and after a restart of the
    // program, without a download; one that does not match the offer is replaced.
    void verifiedInstallerOnDiskIsUsed()
    {
        QVERIFY(check());
        verifyCompleted();
        QCOMPARE(downloads(), 1);
        // Signed out and in again: a new home screen.
        InstanceRegistry::instance()->remove<HomeController>();
        newHome();
        QVERIFY(check());
        verifyCompleted();
        // The program started again.
        delete m_updater;
        m_updater = new AppUpdater;
        InstanceRegistry::instance()->remove<HomeController>();
        newHome();
        QVERIFY(check());
        verifyCompleted();
        QCOMPARE(downloads(), 1);
        QVERIFY(m_console->starting("安装包已在本机且校验通过").size() == 2);

        // Another build's installer under the name: fetched and replaced.
        QFile changed(installer());
        QVERIFY(changed.open(QIODevice::ReadWrite));
        QVERIFY(changed.write("MZ another build") > 0);
        changed.close();
        InstanceRegistry::instance()->remove<HomeController>();
        newHome();
        QVERIFY(check());
        verifyCompleted();
        QCOMPARE(downloads(), 2);
    }

    // An offer of the installed version or an older one is ignored, even when the service says
    // "update"; a newer one is taken.
    void onlyNewerVersionsAreTaken_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the same") << QStringLiteral(QUORIN_VERSION) << false;
        QTest::newRow("the same, shorter") << QString(QStringLiteral(QUORIN_VERSION)).section('.', 0, 1) << false;
        QTest::newRow("older") << "0.9.12" << false;
        QTest::newRow("one more number") << QStringLiteral(QUORIN_VERSION ".1") << true;
        QTest::newRow("newer, second number past nine") << "1.10.0" << true;
    }
    void onlyNewerVersionsAreTaken()
    {
        QFETCH(QString, version);
        QFETCH(bool, taken);
        QVERIFY(m_service->setUpdateOffer({{"version", version}, {"always", true}}));
        QVERIFY(check());
        QCOMPARE(m_home->hasUpdate(), taken);
        QCOMPARE(downloads(), taken ? 1 : 0);
        QCOMPARE(m_console->starting("忽略更新 " + version).size(), taken ? 0 : 1);
    }

    // The finished installer takes the old one's place in one step: the folder never sees the old
    // installer deleted, only the new one moved onto its name.
    void oldInstallerIsReplacedInOneStep()
    {
        QFile old(installer());
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write("MZ an earlier installer") > 0);
        old.close();
        const int watch = inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(QFileInfo(installer()).path()).constData(),
                                  IN_DELETE | IN_MOVED_TO) >= 0);
        QVERIFY(check());
        verifyCompleted();
        QStringList events;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0)
                    events << QString(event->mask & IN_DELETE ? "deleted " : "moved onto ") + event->name;
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(watch);
        const QString name = QFileInfo(installer()).fileName();
        QVERIFY2(events.contains("moved onto " + name), qPrintable(events.join(", ")));
        QVERIFY2(!events.contains("deleted " + name), qPrintable(events.join(", ")));
    }
};

QTEST_GUILESS_MAIN(TstUpdateFaults)
#include "tst_update_faults.moc"
