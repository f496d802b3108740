// What the updater's tests share: two demo services (a 50 MiB and a 4 MiB installer), a fresh
// settings store and temporary folder per case, a home controller whose progress reports are
// recorded with the stored keys, the console's lines, a recording launcher, and the checks that
// a download finished or failed as it should. The 60 s period runs on the manual scheduler.
#pragma once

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
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace updater_fixture {

using Json = Agent::Json;

inline constexpr qint64 kMiB = 1048576;
inline constexpr qint64 kBigSize = 50 * kMiB;
inline constexpr qint64 kSmallSize = 4 * kMiB + 12345;

// JSON written with single quotes, which read better inside C++ strings.
inline QByteArray j(const char *text)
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

} // namespace updater_fixture

class UpdaterFixture : public QObject
{
    Q_OBJECT
public:
    using Json = Agent::Json;
    using Report = updater_fixture::Report;
    static inline constexpr qint64 kMiB = updater_fixture::kMiB;
    static inline constexpr qint64 kBigSize = updater_fixture::kBigSize;
    static inline constexpr qint64 kSmallSize = updater_fixture::kSmallSize;
    static QString task() { return QStringLiteral(QUORIN_VERSION); }
    static inline QByteArray j(const char *text) { return updater_fixture::j(text); }

protected:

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
    // The offer the current service makes now, as the updater reads it.
    AppVersionInfo offer() const
    {
        const QJsonObject reply = m_service->call("checkNewVersion", {{"app_version", "0.0.1"}});
        const QJsonObject info = reply.value("data").toObject().value("checkNewVersion").toObject().value("data")
                                     .toObject().value("info").toObject();
        return AppVersionInfo::fromJson(Json::parse(QJsonDocument(info).toJson().toStdString()));
    }
    // Where the download of the current offer is written until it is whole and verified.
    QString part() const { return AppUpdater::partialPath(offer()); }
    // Runs _downloadExe for the current offer and waits for its end; the error (empty: success).
    QString download(bool *refused = nullptr)
    {
        bool done = false;
        QString error, path;
        m_updater->_downloadExe(task(), offer(), [&](const QString &p, const QString &e) {
            path = p;
            error = e;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000))
            return "no end";
        if (refused)
            *refused = error.isEmpty() && path.isEmpty();
        return error;
    }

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
            const auto stored = AppUpdater::getDownloadProgress(task());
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
        AppUpdater::saveDownloadProgress(task(), storedDone, storedTotal);
        AppUpdater::saveDownloadSource(task(), offer(), {});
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
        QCOMPARE(AppUpdater::getDownloadProgress(task()).done, 0);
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

    // initTestCase: the two services.
    void startServices()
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

    // init: a fresh case.
    void startCase()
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

    // cleanup
    void endCase()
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

};
