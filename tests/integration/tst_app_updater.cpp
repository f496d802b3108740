// The self-update against the demo service over loopback: the check and what each answer does,
// the installer download streamed to disk with its progress and resume (dropped connections,
// stored progress, ranges ignored or refused, no length), the one-download guard across a
// sign-out, every download failure, the update dialog's forms and the checked launch, and a
// loop of downloads cut at random offsets. The 60 s period runs on the manual scheduler.
#include "agent_support.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "demo_service.h"
#include "entity/app_version_entity.h"
#include "entity/json_convert_content.h"
#include "pages/home/home_controller.h"
#include "routes/my_navigator_observer.h"
#include "screens.h"
#include "storage_support.h"
#include "update/app_updater.h"
#include "update/update_dialog.h"
#include "update_support.h"
#include "utils/logger.h"
#include "utils/storage_service.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

using Json = Agent::Json;

namespace {

constexpr qint64 kMiB = 1048576;
constexpr qint64 kBigSize = 50 * kMiB;
constexpr qint64 kSmallSize = 4 * kMiB + 12345;
const QString kTask = QStringLiteral(QUORIN_VERSION);

// JSON written with single quotes, which read better inside C++ strings.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

// One progress report as the home controller received it, with the stored keys at that moment.
struct Report
{
    QString downloadedMb;
    QString totalMb;
    double progress;
    qint64 storedDone;
    qint64 storedTotal;
};

} // namespace

class TstAppUpdater : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DemoService> m_big;
    std::unique_ptr<DemoService> m_small;
    DemoService *m_service = nullptr;
    ScopedManualScheduler *m_time = nullptr;
    AppUpdater *m_updater = nullptr;
    HomeController *m_home = nullptr;
    QObject *m_screen = nullptr;
    std::unique_ptr<ConsoleLines> m_console;
    std::unique_ptr<RecordingLauncher> m_launcher;
    QList<Report> m_reports;

    QString served(DemoService *service) const
    {
        return m_dir.filePath(service == m_big.get() ? "media-big" : "media-small") + "/download/veltrano-setup.exe";
    }
    static QString installer() { return AppUpdater::installerPath(); }
    static QString part() { return AppUpdater::installerPath() + ".part"; }

    void use(DemoService *service)
    {
        m_service = service;
        agent().setEndPoint(service->serviceUrl());
    }
    HomeController *newHome()
    {
        m_home = InstanceRegistry::instance()->put(new HomeController);
        // The controller sets progress, then the two texts: each report is completed by the later signals.
        connect(m_home, &HomeController::progressChanged, this, [this] {
            const auto stored = AppUpdater::getDownloadProgress(kTask);
            const Report previous = m_reports.isEmpty() ? Report{"0", "0", 0, 0, 0} : m_reports.last();
            m_reports << Report{previous.downloadedMb, previous.totalMb, m_home->progress(), stored.done, stored.total};
        });
        connect(m_home, &HomeController::downloadedMbChanged, this, [this] {
            if (!m_reports.isEmpty())
                m_reports.last().downloadedMb = m_home->downloadedMb();
        });
        connect(m_home, &HomeController::totalMbChanged, this, [this] {
            if (!m_reports.isEmpty())
                m_reports.last().totalMb = m_home->totalMb();
        });
        return m_home;
    }
    // Runs one check (as the home screen's first frame does) and waits for its end.
    bool check(AppUpdater *updater = nullptr)
    {
        updater = updater ? updater : m_updater;
        QSignalSpy spy(updater, &AppUpdater::checkFinished);
        updater->checkUpdate(m_screen);
        const bool ended = QTest::qWaitFor([&] { return spy.count() > 0; }, 60000);
        QCoreApplication::sendPostedEvents(this); // the last queued reports
        return ended;
    }
    // Lets the periodic check run once and waits for it.
    bool nextPeriodicCheck()
    {
        QSignalSpy spy(m_updater, &AppUpdater::checkFinished);
        m_time->scheduler.advance(AppUpdater::kCheckPeriodMs);
        const bool ended = QTest::qWaitFor([&] { return spy.count() > 0; }, 60000);
        QCoreApplication::sendPostedEvents(this);
        return ended;
    }
    // The ranges the updater asked for. Qt's HTTP layer may send a request again by itself when the
    // server closes the connection under it; that copy repeats the dropped request word for word and
    // its answer never reaches the updater (the reply has already failed), so it is not counted.
    QStringList downloadRanges() const
    {
        QStringList out;
        QJsonObject previous;
        for (const auto &entry : m_service->fileRequests()) {
            const QJsonObject request = entry.toObject();
            if (request.value("target").toString() != "download")
                continue;
            const bool resent = previous.value("failure").toString() == "drop" &&
                                previous.value("range") == request.value("range") &&
                                request.value("failure").isNull();
            previous = request;
            if (!resent)
                out << request.value("range").toString();
        }
        return out;
    }
    // Leaves the first `bytes` of the served installer as an interrupted download.
    void seedPartial(qint64 bytes, qint64 storedDone, qint64 storedTotal, const QByteArray &tail = {})
    {
        QFile source(served(m_service));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QFile target(part());
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(target.write(source.read(bytes)), bytes);
        target.write(tail);
        AppUpdater::saveDownloadProgress(kTask, storedDone, storedTotal);
    }
    UpdateDialog *openDialog() const
    {
        const Route *top = Navigator::instance()->top();
        return top && top->isDialog() ? qobject_cast<UpdateDialog *>(top->dialog) : nullptr;
    }
    void verifyCompleted()
    {
        QVERIFY2(QFileInfo::exists(installer()), qPrintable(m_console->all().join('\n')));
        QCOMPARE(md5OfFile(installer()), md5OfFile(served(m_service)));
        QVERIFY(!QFileInfo::exists(part()));
        QCOMPARE(AppUpdater::getDownloadProgress(kTask).done, 0);
        QVERIFY(!StorageService::getString("current_task_id").has_value());
        QCOMPARE(StorageService::getBool("is_download_completed"), std::optional<bool>(true));
        QCOMPARE(StorageService::getString("apk_path"), std::optional<QString>(installer()));
        QCOMPARE(m_home->apkPath(), QDir::fromNativeSeparators(installer()));
        QVERIFY(m_home->isDownloadCompleted());
        QVERIFY(!m_home->isDownloading());
    }
    void verifyFailedDownload(const QString &failureText)
    {
        QCOMPARE(m_console->starting("下载异常: ").size(), 1);
        QCOMPARE(m_console->starting("更新包下载失败: ").size(), 1);
        QVERIFY2(m_console->starting("下载异常: ").first().contains(failureText),
                 qPrintable(m_console->starting("下载异常: ").first()));
        QVERIFY(!m_home->isDownloading());
        QVERIFY(!m_updater->isDownloadRunning());
        QVERIFY(!m_home->isDownloadCompleted());
        QVERIFY(!QFileInfo::exists(installer()));
    }

private slots:
    void initTestCase()
    {
        // The "home" route, and the dialog opener the updater hands the home controller.
        registerScreens();
        logger.setSink([](std::string_view) {});
        QVERIFY(writeInstaller(m_dir.filePath("media-big"), kBigSize, 11));
        QVERIFY(writeInstaller(m_dir.filePath("media-small"), kSmallSize, 12));
        m_big = std::make_unique<DemoService>(
            QStringList{"--latest-version", "9.9.9", "--quiet", "--media-dir", m_dir.filePath("media-big")});
        QVERIFY2(m_big->isRunning(), qPrintable(m_big->errorString()));
        m_small = std::make_unique<DemoService>(
            QStringList{"--latest-version", "9.9.9", "--quiet", "--media-dir", m_dir.filePath("media-small")});
        QVERIFY2(m_small->isRunning(), qPrintable(m_small->errorString()));
    }

    void init()
    {
        QDir(m_dir.filePath("tmp")).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath("tmp")));
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        m_time = new ScopedManualScheduler;
        QVERIFY(freshSettingsStore());
        QVERIFY(m_big->reset());
        QVERIFY(m_small->reset());
        use(m_small.get());
        agent().clearToken();
        AppUpdater::inactivityLimitMs = Agent::kTransferTimeoutMs;
        Navigator::instance()->reset();
        MyNavigatorObserver::instance().currentPage = "video";
        QCoreApplication::sendPostedEvents(this);
        m_reports.clear();
        m_screen = new QObject;
        m_updater = new AppUpdater;
        newHome();
        m_console = std::make_unique<ConsoleLines>();
        m_launcher = std::make_unique<RecordingLauncher>();
    }

    void cleanup()
    {
        m_launcher.reset();
        m_console.reset();
        delete m_updater;
        m_updater = nullptr;
        delete m_screen;
        InstanceRegistry::instance()->clear();
        Navigator::instance()->reset();
        (void)QTest::qWaitFor([] { return !agent().isPending("checkNewVersion") && !agent().isPending("index"); },
                              5000);
        delete m_time;
        m_time = nullptr;
    }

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
        QCOMPARE(AppUpdater::getDownloadProgress(kTask).done, kMiB);
        QCOMPARE(AppUpdater::getDownloadProgress(kTask).total, kBigSize);
        QCOMPARE(StorageService::getString("current_task_id"), std::optional<QString>(kTask));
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
            AppUpdater::saveDownloadProgress(kTask, stored, 0);
        if (!failure.isEmpty())
            QVERIFY(m_service->setFailure("download", failure));
        QVERIFY(check());
        QCOMPARE(downloadRanges(), ranges);
        verifyCompleted();
        QCOMPARE(m_home->totalMb(), AppUpdater::megabytesText(kSmallSize));
        QCOMPARE(m_home->progress(), 1.0);
    }

    // No length announced: no progress at all, even once complete, so the dialog's button stays
    // grey.
    void noLengthLeavesProgressAtZero()
    {
        MyNavigatorObserver::instance().currentPage = "home";
        QVERIFY(m_service->setFailure("download", "nolength"));
        QVERIFY(check());
        verifyCompleted();
        QVERIFY(m_reports.isEmpty());
        QCOMPARE(m_home->progress(), 0.0);
        QCOMPARE(m_home->downloadedMb(), QString("0"));
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->ready());
        dialog->buttonTapped();
        QCOMPARE(m_console->starting("DIANLIGENGXIN").size(), 1);
        QVERIFY(m_launcher->opened.isEmpty());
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
        m_updater->_downloadExe(kTask, m_service->baseUrl().toString() + "/download/veltrano-setup.exe",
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
        m_updater->_downloadExe(kTask, url, [&](const QString &, const QString &e) {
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

    // The dialog's two forms: the close mark hides only for a forced update that is ready, and
    // the button is live only at progress 1.
    void dialogForms_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("closeVisible");
        QTest::addColumn<bool>("ready");
        QTest::newRow("optional, complete") << false << 1.0 << true << true;
        QTest::newRow("optional, 0.99") << false << 0.99 << true << false;
        QTest::newRow("forced, complete") << true << 1.0 << false << true;
        QTest::newRow("forced, 0.99") << true << 0.99 << true << false;
    }
    void dialogForms()
    {
        QFETCH(bool, force);
        QFETCH(double, progress);
        QFETCH(bool, closeVisible);
        QFETCH(bool, ready);
        Navigator::instance()->addObserver(&MyNavigatorObserver::instance());
        Navigator::instance()->pushNamed("home");
        m_home->updateProgress("1", "1", progress);
        m_home->updateVersionInfo(true, Json{{"version", "9.9.9"}, {"force_update", force}, {"md5", "00"}});
        m_home->bannerTapped(progress == 1.0);
        UpdateDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(m_home->isShow());
        QCOMPARE(MyNavigatorObserver::instance().currentPage, QString());
        QCOMPARE(dialog->forceUpdate(), force);
        QCOMPARE(dialog->closeVisible(), closeVisible);
        QCOMPARE(dialog->ready(), ready);
        // Progress moves while it is shown: both follow.
        QSignalSpy changed(dialog, &UpdateDialog::progressChanged);
        m_home->updateProgress("1", "1", progress == 1.0 ? 0.5 : 1.0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dialog->ready(), !ready);
        QCOMPARE(dialog->closeVisible(), !force || ready);
        m_home->updateProgress("1", "1", progress);

        dialog->buttonTapped();
        QCOMPARE(m_console->starting("DIANLIGENGXIN").last(), "DIANLIGENGXIN" + QString::number(progress));
        QVERIFY(m_launcher->opened.isEmpty()); // 0.99 does nothing; at 1 the digest "00" does not match
        dialog->closeTapped();
        QCOMPARE(openDialog() == nullptr, closeVisible);
        QCOMPARE(m_home->isShow(), !closeVisible);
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

    // The launch: the file must exist and match a non-empty digest (any letter case); then it is
    // handed to the system and, 500 ms later, the program ends with 0.
    void installerLaunch_data()
    {
        QTest::addColumn<QString>("md5"); // "real", "REAL" or a literal digest
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("line"); // the debug line that tells why not; empty when launched
        QTest::newRow("digest matches") << "real" << true << true << "";
        QTest::newRow("digest in capitals") << "REAL" << true << true << "";
        QTest::newRow("digest differs") << "0123456789abcdef0123456789abcdef" << true << true << "安装失败: MD5 mismatch";
        QTest::newRow("digest empty") << "" << true << true << "安装失败: the update record gives no MD5";
        QTest::newRow("no file") << "real" << false << true << "安装文件不存在";
        QTest::newRow("system refuses") << "real" << true << false << "安装失败: the system did not accept";
    }
    void installerLaunch()
    {
        QFETCH(QString, md5);
        QFETCH(bool, fileThere);
        QFETCH(bool, accepted);
        QFETCH(QString, line);
        // A path with forward slashes, used as it is.
        const QString path = m_dir.filePath("tmp/saved/veltrano.exe");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::copy(served(m_small.get()), path));
        const QString real = QString::fromLatin1(md5OfFile(path));
        if (!fileThere)
            QFile::remove(path);
        m_launcher->accept = accepted;
        AppVersionInfo info;
        info.version = "9.9.9";
        info.md5 = (md5 == "real" ? real : md5 == "REAL" ? real.toUpper() : md5).toStdString();
        m_home->updateProgress("8", "8", 1.0);
        UpdateDialog *dialog = UpdateDialog::open(info, true, path);
        dialog->buttonTapped();
        m_time->scheduler.advance(UpdateDialog::kExitDelayMs - 1);
        QVERIFY(m_launcher->exitCodes.isEmpty());
        m_time->scheduler.advance(1);
        if (line.isEmpty()) {
            QCOMPARE(m_launcher->opened, QStringList{path});
            QCOMPARE(m_launcher->exitCodes, QList<int>{0});
        } else {
            QCOMPARE(m_launcher->opened.size(), accepted ? 0 : 1);
            QVERIFY(m_launcher->exitCodes.isEmpty());
            QCOMPARE(m_console->starting(line).size(), 1);
            QVERIFY(openDialog()); // stays open; the teacher may press again
        }
        // No sign-out, no exit tick.
        QVERIFY(m_service->requests("logout").isEmpty());
        QVERIFY(m_service->requests("tick").isEmpty());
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
            AppUpdater::clearDownloadProgress(kTask);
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
