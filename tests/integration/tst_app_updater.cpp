// The self-update against the demo service over loopback: the check and what each answer does,
// the installer download streamed to disk with its progress and resume (dropped connections,
// stored progress, ranges ignored or refused, no length), the one-download guard across a
// sign-out, every download failure, the update dialog's forms and the checked launch, and a
// loop of downloads cut at random offsets. The 60 s period runs on the manual scheduler.
#include "update_fixture.h"

class TstAppUpdater : public UpdaterFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startServices(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // The records keep every default unless the key is there and converts; toJson in table order.
    void records_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray defaults = j("{'remind_title':'','version':'','force_update':false,'no_remind':false,"
                                      "'filesize':0,'md5':'','download_url':'','download_filename':'',"
                                      "'remind_word':'','download_url_win':''}");
        QTest::newRow("empty") << QByteArray("{}") << QByteArray(j("{'update':false,'info':null}"));
        QTest::newRow("info empty") << QByteArray(j("{'update':true,'info':{}}"))
                                    << QByteArray(j("{'update':true,'info':") + defaults + "}");
        QTest::newRow("full, lenient") << QByteArray(
            j("{'info':{'download_url_win':'http://h/x.exe','remind_word':'修复','md5':'AB','filesize':'12',"
              "'force_update':1,'no_remind':'true','version':2.5,'remind_title':null},'update':'1'}"))
                                       << QByteArray(
                                              j("{'update':true,'info':{'remind_title':'','version':'2.5',"
                                                "'force_update':true,'no_remind':true,'filesize':12,'md5':'AB',"
                                                "'download_url':'','download_filename':'','remind_word':'修复',"
                                                "'download_url_win':'http://h/x.exe'}}"));
        QTest::newRow("unconvertible fields keep defaults") << QByteArray(
            j("{'update':'yes','info':{'filesize':'big','force_update':[1],'download_url_win':null}}"))
                                                            << QByteArray(j("{'update':false,'info':") + defaults +
                                                                          "}");
        QTest::newRow("info of the wrong shape") << QByteArray(j("{'update':true,'info':['x']}"))
                                                 << QByteArray(j("{'update':true,'info':null}"));
    }
    void records()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const auto entity = jsonConvert.convert<AppVersionEntity>(Json::parse(input.toStdString()));
        QVERIFY(entity.has_value());
        QCOMPARE(QByteArray::fromStdString(entity->toJson().dump()), expected);
    }

    // Answers that offer nothing hide the banner and start no download; an answer that is not a
    // map ends the check as a failure and changes nothing.
    void answersWithoutAnUpdate_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("update true without info") << QByteArray(j("{'update':true}")) << true;
        QTest::newRow("update true, info null") << QByteArray(j("{'update':true,'info':null}")) << true;
        QTest::newRow("update false with info") << QByteArray(j("{'update':false,'info':{'version':'2'}}")) << true;
        QTest::newRow("update as other text") << QByteArray(j("{'update':'yes','info':{'version':'2'}}")) << true;
        QTest::newRow("info a text") << QByteArray(j("{'update':true,'info':'2.0'}")) << true;
        QTest::newRow("refusal map") << QByteArray(j("{'errno':5,'errmsg':'维护中'}")) << true;
        QTest::newRow("transport failure map") << QByteArray(j("{'errno':-1,'errmsg':'x'}")) << true;
        QTest::newRow("a text") << QByteArray(j("'<html>bad gateway</html>'")) << false;
        QTest::newRow("a list") << QByteArray(j("[true]")) << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void answersWithoutAnUpdate()
    {
        QFETCH(QByteArray, result);
        QFETCH(bool, hidden);
        m_home->updateVersionInfo(true, Json{{"version", "old"}});
        m_updater->_applyCheckResult(m_screen, Json::parse(result.toStdString()));
        QCOMPARE(m_home->hasUpdate(), !hidden);
        QCOMPARE(m_home->versionInfoJson().is_null(), hidden);
        QCOMPARE(m_console->starting("检查更新结果: ").size(), 1);
        QCOMPARE(m_console->starting("更新检查失败: ").size(), hidden ? 0 : 1);
        QCOMPARE(m_console->starting("序列化检查更新结果: ").size(), hidden ? 1 : 0);
        QVERIFY(!m_updater->isDownloadRunning());
        QVERIFY(!m_home->isDownloading());
    }

    // The service refusing or failing the check hides the banner; no download is asked for.
    void serviceFailuresHideTheBanner_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("refused") << "refuse";
        QTest::newRow("HTML page") << "html";
        QTest::newRow("status 401") << "status";
        QTest::newRow("connection dropped") << "drop";
        QTest::newRow("no result") << "no_reply";
    }
    void serviceFailuresHideTheBanner()
    {
        QFETCH(QString, mode);
        m_home->updateVersionInfo(true, Json{{"version", "old"}});
        QVERIFY(m_service->setFailure("checkNewVersion", mode));
        QVERIFY(check());
        QVERIFY(!m_home->hasUpdate());
        QVERIFY(downloadRanges().isEmpty());
        QCOMPARE(m_console->starting("序列化检查更新结果: false    null").size(), 1);
    }

    void noHomeControllerNoCheck()
    {
        InstanceRegistry::instance()->clear();
        QVERIFY(check());
        QCOMPARE(m_console->starting("更新检查失败: ").size(), 1);
        QVERIFY(m_service->requests("checkNewVersion").isEmpty());
    }

    // 50 MiB: the first MiB reads "1" of "50" and 0.02; a connection dropped there leaves the
    // partial file and the keys; the next periodic check resumes with "bytes=N-" and finishes a
    // byte-identical installer, with every report counting from N against the stored total.
    void firstDownloadThenResume()
    {
        use(m_big.get());
        QVERIFY(m_service->setFailure("download", "drop", {{"after_bytes", kMiB}, {"times", 1}}));
        m_updater->startPeriodicCheck();
        QVERIFY(check());
        QVERIFY(m_home->hasUpdate());
        QCOMPARE(QString::fromStdString(m_home->versionInfoJson().value("version", "")), QString("9.9.9"));
        verifyFailedDownload("");
        QVERIFY(!m_reports.isEmpty());
        const Report last = m_reports.last();
        QCOMPARE(last.downloadedMb, QString("1"));
        QCOMPARE(last.totalMb, QString("50"));
        QCOMPARE(last.progress, 0.02);
        QCOMPARE(AppUpdater::getDownloadProgress(task()).done, kMiB);
        QCOMPARE(AppUpdater::getDownloadProgress(task()).total, kBigSize);
        QCOMPARE(StorageService::getString("current_task_id"), std::optional<QString>(task()));
        QCOMPARE(StorageService::getBool("is_download_completed"), std::optional<bool>(false));
        QCOMPARE(QFileInfo(part()).size(), kMiB);
        QCOMPARE(downloadRanges(), QStringList{""});

        m_reports.clear();
        m_console->clear();
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(downloadRanges(), (QStringList{"", "bytes=1048576-"}));
        verifyCompleted();
        QCOMPARE(m_home->downloadedMb(), QString("50"));
        QCOMPARE(m_home->totalMb(), QString("50"));
        QCOMPARE(m_home->progress(), 1.0);
        QVERIFY(!m_reports.isEmpty());
        for (const Report &r : m_reports) {
            QVERIFY(r.storedDone > kMiB);
            QCOMPARE(r.storedTotal, kBigSize);
            QCOMPARE(r.progress, double(r.storedDone) / double(kBigSize));
        }
        QCOMPARE(m_console->starting("下载异常: ").size(), 0);
    }

    // Ten million bytes stored: "Range: bytes=10000000-", reports count from there against the
    // stored total, and the result is the served file.
    void resumeFromStoredProgress()
    {
        use(m_big.get());
        seedPartial(10000000, 10000000, kBigSize);
        QVERIFY(check());
        QCOMPARE(downloadRanges(), QStringList{"bytes=10000000-"});
        QVERIFY(!m_reports.isEmpty());
        QVERIFY(m_reports.first().storedDone > 10000000);
        QCOMPARE(m_reports.first().storedTotal, kBigSize);
        verifyCompleted();
    }

    // Partial files that cannot simply be continued end up byte-identical all the same, and the
    // first part is never there twice.
    void partialFileCases_data()
    {
        QTest::addColumn<qint64>("onDisk");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QByteArray>("tail");      // bytes after the served prefix (written later than stored)
        QTest::addColumn<QString>("failure");      // download switch
        QTest::addColumn<QStringList>("ranges");
        QTest::newRow("range ignored: whole file from 0") << qint64(3000000) << qint64(3000000) << QByteArray() << "norange"
                                                   << QStringList{"bytes=3000000-"};
        QTest::newRow("file shorter than stored: from 0")
            << qint64(1000) << qint64(3000000) << QByteArray() << "" << QStringList{""};
        QTest::newRow("file deleted: from 0") << qint64(-1) << qint64(3000000) << QByteArray() << ""
                                              << QStringList{""};
        QTest::newRow("file longer than stored: cut back") << qint64(3000000) << qint64(3000000)
                                                           << QByteArray(70000, 'x') << "" << QStringList{"bytes=3000000-"};
        QTest::newRow("416 past the end: from 0")
            << kSmallSize << kSmallSize + 100 << QByteArray(100, 'x') << ""
            << QStringList{QString("bytes=%1-").arg(kSmallSize + 100), ""};
    }
    void partialFileCases()
    {
        QFETCH(qint64, onDisk);
        QFETCH(qint64, stored);
        QFETCH(QByteArray, tail);
        QFETCH(QString, failure);
        QFETCH(QStringList, ranges);
        if (onDisk >= 0)
            seedPartial(onDisk, stored, 0, tail);
        else
            AppUpdater::saveDownloadProgress(task(), stored, 0);
        if (!failure.isEmpty())
            QVERIFY(m_service->setFailure("download", failure));
        QVERIFY(check());
        QCOMPARE(downloadRanges(), ranges);
        verifyCompleted();
        QCOMPARE(m_home->totalMb(), AppUpdater::megabytesText(kSmallSize));
        QCOMPARE(m_home->progress(), 1.0);
    }

    // No length announced: no progress while it arrives, but a complete and verified installer
    // stands at 1 with its size, and the dialog's button launches it.
    void noLengthStillEndsAtOne()
    {
        MyNavigatorObserver::instance().currentPage = "home";
        QVERIFY(m_service->setFailure("download", "nolength"));
        QVERIFY(check());
        verifyCompleted();
        QCOMPARE(m_home->progress(), 1.0);
        QCOMPARE(m_home->downloadedMb(), AppUpdater::megabytesText(kSmallSize));
        QCOMPARE(m_home->totalMb(), AppUpdater::megabytesText(kSmallSize));
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->ready());
        dialog->buttonTapped();
        QTRY_COMPARE(m_launcher->opened, QStringList{installer()});
    }

    // A check while the download runs refreshes the offer, says so, and changes nothing else.
    void checkDuringDownload()
    {
        QVERIFY(m_service->setFailure("download", "throttle", {{"bytes_per_sec", 3000000}}));
        m_updater->startPeriodicCheck();
        m_updater->checkUpdate(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_home->progress() > 0, 20000);
        QVERIFY(m_service->setUpdateOffer({{"version", "9.9.10"}, {"remind_word", "新说明"}}));
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(QString::fromStdString(m_home->versionInfoJson().value("version", "")), QString("9.9.10"));
        QCOMPARE(m_console->starting("已有下载任务正在进行，跳过本次下载").size(), 1);
        QVERIFY(m_home->isDownloading());
        QVERIFY(m_home->progress() < 1);
        QCOMPARE(downloadRanges().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_updater->isDownloadRunning(), 30000);
        verifyCompleted();
        QCOMPARE(downloadRanges().size(), 1);
    }

    // A download running through a sign-out keeps the next home controller from starting a
    // second one, and its progress and completion reach that controller.
    void guardHoldsAcrossSignOut()
    {
        QVERIFY(m_service->setFailure("download", "throttle", {{"bytes_per_sec", 3000000}}));
        QSignalSpy finished(m_updater, &AppUpdater::downloadFinished);
        m_updater->checkUpdate(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_home->progress() > 0, 20000);
        InstanceRegistry::instance()->remove<HomeController>();
        m_reports.clear();
        HomeController *second = newHome();
        QVERIFY(!second->isDownloading());
        QVERIFY(!second->isDownloadCompleted());

        bool refused = false;
        QString refusedPath = "unset";
        m_updater->_downloadExe(task(), offer(),
                                [&](const QString &path, const QString &error) {
                                    refused = error.isEmpty();
                                    refusedPath = path;
                                });
        QTRY_VERIFY(refused);
        QCOMPARE(refusedPath, QString());
        QCOMPARE(m_console->starting("已有下载任务，无法开始新下载").size(), 1);

        QVERIFY(check());
        QVERIFY(second->isDownloading());
        QCOMPARE(m_console->starting("已有下载任务正在进行，跳过本次下载").size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0, 30000);
        QVERIFY(!m_reports.isEmpty());
        QCOMPARE(second->progress(), 1.0);
        verifyCompleted();
        QCOMPARE(downloadRanges().size(), 1);
    }

    // Every failed download: both console lines, isDownloading false, nothing under the final
    // name; the next check tries again and, the fault gone, finishes the installer.
    void downloadFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("failureText");
        QTest::newRow("404") << "notfound" << "HTTP status 404";
        QTest::newRow("500 HTML page") << "html" << "HTTP status 500";
        QTest::newRow("connection closed mid-way") << "drop" << "";
        QTest::newRow("stalled past the inactivity limit") << "stall" << "";
        QTest::newRow("temporary folder missing") << "no-folder" << "no folder to download into";
        QTest::newRow("partial file not writable") << "part-is-folder" << "cannot write";
        QTest::newRow("installer name taken") << "installer-is-folder" << "cannot move the download";
        QTest::newRow("disk full") << "disk-full" << "cannot write";
    }
    void downloadFailures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, failureText);
        if (mode == "no-folder") {
            qputenv("TMPDIR", m_dir.filePath("tmp/missing").toUtf8());
        } else if (mode == "part-is-folder") {
            QVERIFY(QDir().mkpath(part()));
        } else if (mode == "installer-is-folder") {
            QVERIFY(QDir().mkpath(installer() + "/inside"));
        } else if (mode == "disk-full") {
            // A partial file that is the always-full device: every write is refused for want of space.
            if (!QFileInfo::exists("/dev/full"))
                QSKIP("no /dev/full on this system");
            QVERIFY(QFile::link("/dev/full", part()));
        } else {
            if (mode == "stall")
                AppUpdater::inactivityLimitMs = 1000;
            QVERIFY(m_service->setFailure("download", mode, {{"after_bytes", 300000}, {"stall_ms", 5000}}));
        }
        m_updater->startPeriodicCheck();
        QVERIFY(check());
        if (mode == "installer-is-folder")
            QVERIFY(QFileInfo(installer()).isDir());
        else
            verifyFailedDownload(failureText);
        QVERIFY2(m_console->starting("下载异常: ").value(0).contains(failureText),
                 qPrintable(m_console->all().join('\n')));
        QVERIFY(!m_home->isDownloading());

        // The fault goes away: the next check downloads it.
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        if (QFileInfo(part()).isDir() && !QFileInfo(part()).isSymLink())
            QVERIFY(QDir(part()).removeRecursively());
        else
            QFile::remove(part());
        if (QFileInfo(installer()).isDir())
            QVERIFY(QDir(installer()).removeRecursively());
        QVERIFY(m_service->clearFailure("download"));
        m_console->clear();
        QVERIFY(nextPeriodicCheck());
        verifyCompleted();
    }

    // Only http and https addresses are fetched; anything else fails like a failed download.
    void downloadAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("ftp") << "ftp://127.0.0.1/veltrano.exe";
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("no host") << "http:///download";
        QTest::newRow("not an address") << "安装包";
    }
    void downloadAddresses()
    {
        QFETCH(QString, url);
        QString error;
        bool done = false;
        AppVersionInfo elsewhere = offer();
        elsewhere.downloadUrlWin = url.toStdString();
        m_updater->_downloadExe(task(), elsewhere, [&](const QString &, const QString &e) {
            error = e;
            done = true;
        });
        QVERIFY(m_home->isDownloading());
        QTRY_VERIFY(done);
        QVERIFY(error.startsWith("unsupported download address"));
        QCOMPARE(m_console->starting("下载异常: unsupported download address").size(), 1);
        QVERIFY(!m_home->isDownloading());
        QVERIFY(!QFileInfo::exists(installer()));
    }

    // The dialog's two forms: the close mark hides only for a forced update whose installer is
    // complete and verified, and the button is live only then — progress 1 alone is not enough.
    void dialogForms_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("closeVisible");
        QTest::addColumn<bool>("ready");
        QTest::newRow("optional, complete") << false << 1.0 << true << true << true;
        QTest::newRow("optional, 0.99") << false << 0.99 << false << true << false;
        QTest::newRow("forced, complete") << true << 1.0 << true << false << true;
        QTest::newRow("forced, 0.99") << true << 0.99 << false << true << false;
        QTest::newRow("forced, at 1 but not verified") << true << 1.0 << false << true << false;
    }
    void dialogForms()
    {
        QFETCH(bool, force);
        QFETCH(double, progress);
        QFETCH(bool, completed);
        QFETCH(bool, closeVisible);
        QFETCH(bool, ready);
        Navigator::instance()->addObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->pushNamed("home");
        m_home->updateProgress("1", "1", progress);
        m_home->updateDownloadCompleted(completed);
        m_home->updateVersionInfo(true, Json{{"version", "9.9.9"}, {"force_update", force}, {"md5", "00"}});
        m_home->bannerTapped(completed);
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(m_home->isShow());
        QCOMPARE(MyNavigatorObserver::instance().currentPage, QString());
        QCOMPARE(dialog->forceUpdate(), force);
        QCOMPARE(dialog->closeVisible(), closeVisible);
        QCOMPARE(dialog->ready(), ready);
        // The installer's state moves while it is shown: both follow.
        QSignalSpy changed(dialog, &UpdateDialog::progressChanged);
        m_home->updateDownloadCompleted(!completed);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dialog->ready(), !ready);
        QCOMPARE(dialog->closeVisible(), !force || ready);
        m_home->updateDownloadCompleted(completed);

        dialog->buttonTapped();
        QCOMPARE(m_console->starting("DIANLIGENGXIN").last(), "DIANLIGENGXIN" + QString::number(progress));
        // Not ready, nothing happens; ready, there is no installer to check: either way nothing is launched,
        // and a forced dialog over an installer that cannot be launched shows its close mark.
        QTRY_VERIFY(!dialog->isLaunching());
        QVERIFY(m_launcher->opened.isEmpty());
        QVERIFY(dialog->closeVisible());
        dialog->closeTapped();
        QVERIFY(!openDialog());
        QVERIFY(!m_home->isShow());
        Navigator::instance()->removeObserver(&MyNavigatorObserver::instance());
    }

    // A finished download on the home screen opens the dialog; closed, the next check opens it
    // again, but not while a lesson is on top.
    void dialogComesBackAtEveryCheckOnHome()
    {
        Navigator::instance()->addObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->pushNamed("home");
        m_updater->startPeriodicCheck();
        QVERIFY(check());
        verifyCompleted();
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(m_home->isShow());
        QCOMPARE(dialog->apkPath(), m_home->apkPath());
        QCOMPARE(m_console->starting("当前页面: home").size(), 1);

        // Open: the current page is the dialog's, so a check does not open a second one.
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(Navigator::instance()->depth(), 2);
        dialog->closeTapped();
        QVERIFY(!m_home->isShow());
        QVERIFY(!openDialog());
        QVERIFY(nextPeriodicCheck());
        QVERIFY(openDialog());
        QVERIFY(m_home->isShow());
        openDialog()->closeTapped();

        Navigator::instance()->pushNamed("video");
        QVERIFY(nextPeriodicCheck());
        QCOMPARE(Navigator::instance()->topName(), QString("video"));
        QCOMPARE(m_console->starting("当前页面: video").size(), 1);
        QCOMPARE(downloadRanges().size(), 1);
        Navigator::instance()->removeObserver(&MyNavigatorObserver::instance());
    }

    // The launch: the file must exist and match its digest (any letter case), checked off the UI
    // thread; then it is handed to the system and, 500 ms later, the program ends with 0. An
    // installer that fails its check is deleted and no longer offered, so even a forced dialog
    // shows its close mark again; one the system refuses to open keeps its file but shows the
    // mark too.
    void installerLaunch_data()
    {
        QTest::addColumn<QString>("md5"); // "real", "REAL" or a literal digest
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("line"); // the debug line that tells why not; empty when launched
        QTest::addColumn<bool>("kept");     // the file is still there afterwards
        QTest::newRow("digest matches") << "real" << true << true << "" << true;
        QTest::newRow("digest in capitals") << "REAL" << true << true << "" << true;
        QTest::newRow("digest differs") << "0123456789abcdef0123456789abcdef" << true << true
                                        << "安装失败: MD5 mismatch" << false;
        QTest::newRow("digest empty") << "" << true << true << "安装失败: the update record gives no MD5" << true;
        QTest::newRow("no file") << "real" << false << true << "安装文件不存在" << false;
        QTest::newRow("system refuses") << "real" << true << false << "安装失败: the system did not accept" << true;
    }
    void installerLaunch()
    {
        QFETCH(QString, md5);
        QFETCH(bool, fileThere);
        QFETCH(bool, accepted);
        QFETCH(QString, line);
        QFETCH(bool, kept);
        // The installer's own path, with forward slashes, used as it is.
        const QString path = QDir::fromNativeSeparators(installer());
        QVERIFY(QFile::copy(served(m_small.get()), path));
        const QString real = QString::fromLatin1(md5OfFile(path));
        if (!fileThere)
            QFile::remove(path);
        m_launcher->accept = accepted;
        AppVersionInfo info;
        info.version = "9.9.9";
        info.md5 = (md5 == "real" ? real : md5 == "REAL" ? real.toUpper() : md5).toStdString();
        m_home->updateProgress("8", "8", 1.0);
        m_home->updateApkPath(path);
        m_home->updateDownloadCompleted(true);
        UpdateDialog *dialog = UpdateDialog::open(info, true, path);
        QVERIFY(!dialog->closeVisible());
        dialog->buttonTapped();
        QTRY_VERIFY(!dialog->isLaunching() || !m_launcher->opened.isEmpty());
        m_time->scheduler.advance(UpdateDialog::kExitDelayMs - 1);
        QVERIFY(m_launcher->exitCodes.isEmpty());
        m_time->scheduler.advance(1);
        if (line.isEmpty()) {
            QCOMPARE(m_launcher->opened, QStringList{path});
            QCOMPARE(m_launcher->exitCodes, QList<int>{0});
            // The signature is judged first; a program without one says why it is skipped.
            QCOMPARE(m_console->starting("安装包签名: ").size(), 1);
        } else {
            QCOMPARE(m_launcher->opened.size(), accepted ? 0 : 1);
            QVERIFY(m_launcher->exitCodes.isEmpty());
            QCOMPARE(m_console->starting(line).size(), 1);
            QVERIFY(openDialog()); // stays open
            QVERIFY(dialog->closeVisible());
            QCOMPARE(QFileInfo::exists(path), kept);
            QCOMPARE(m_home->isDownloadCompleted(), kept);
        }
        // No sign-out. (Route ticks of earlier cases may still leave the outbox meanwhile.)
        QVERIFY(m_service->requests("logout").isEmpty());
    }

    // A double tap: the second tap, while the first one's check runs or after the system took the
    // installer, starts nothing.
    void secondTapLaunchesNothing()
    {
        const QString path = QDir::fromNativeSeparators(installer());
        QVERIFY(QFile::copy(served(m_small.get()), path));
        AppVersionInfo info;
        info.md5 = md5OfFile(path).toStdString();
        m_home->updateApkPath(path);
        m_home->updateDownloadCompleted(true);
        UpdateDialog *dialog = UpdateDialog::open(info, true, path);
        dialog->buttonTapped();
        dialog->buttonTapped(); // during the check
        QTRY_COMPARE(m_launcher->opened.size(), 1);
        dialog->buttonTapped(); // within the 500 ms before the end
        QTest::qWait(100);
        m_time->scheduler.advance(UpdateDialog::kExitDelayMs);
        QCOMPARE(m_launcher->opened, QStringList{path});
        QCOMPARE(m_launcher->exitCodes, QList<int>{0});
        QCOMPARE(m_console->starting("DIANLIGENGXIN").size(), 1);
    }

    // Cut at 30 random offsets — connection drops and restarts of the updater against the same
    // settings folder — each download still ends byte-identical to the served installer.
    void killAndResumeLoop()
    {
        QRandomGenerator random(20261215);
        for (int round = 0; round < 30; ++round) {
            const qint64 cut = 1 + random.bounded(kSmallSize - 1);
            const bool restart = round % 2 == 1;
            const QString what = QString("round %1, %2 at %3").arg(round).arg(restart ? "restart" : "drop").arg(cut);
            QFile::remove(installer());
            QFile::remove(part());
            AppUpdater::clearDownloadProgress(task());
            InstanceRegistry::instance()->remove<HomeController>();
            newHome();
            if (!restart) {
                QVERIFY(m_service->setFailure("download", "drop", {{"after_bytes", cut}, {"times", 1}}));
                QVERIFY2(check(), qPrintable(what));
                QVERIFY2(!m_home->isDownloadCompleted(), qPrintable(what));
            } else {
                // The download holds still at the cut; the updater goes away with it running.
                QVERIFY(m_service->setFailure("download", "stall",
                                              {{"after_bytes", cut}, {"stall_ms", 3000}, {"times", 1}}));
                m_updater->checkUpdate(m_screen);
                QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(part()).size() >= cut; }, 30000), qPrintable(what));
                delete m_updater;
                StorageService::close();
                QVERIFY(StorageService::init() == StorageService::InitResult::Ok);
                m_updater = new AppUpdater;
                InstanceRegistry::instance()->remove<HomeController>();
                newHome();
            }
            QVERIFY2(check(), qPrintable(what));
            QVERIFY2(m_home->isDownloadCompleted(), qPrintable(what + "\n" + m_console->all().join('\n')));
            QVERIFY2(md5OfFile(installer()) == md5OfFile(served(m_service)), qPrintable(what));
        }
    }
};

QTEST_GUILESS_MAIN(TstAppUpdater)
#include "tst_app_updater.moc"
