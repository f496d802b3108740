/*
 * Runs the update cycle from check to dialog. checkUpdate() asks the agent, _applyCheckResult()
 * reads the answer and may call _downloadExe(), and the InstallerDownload it starts reports back
 * to onProgress(), onRestartedFromZero() and onDownloadEnded(). Byte counts are stored under the
 * task id, so a later attempt can resume the partial file. m_taskId, m_offset, m_total and m_done
 * describe the single running download, and home() looks up the controller afresh for each report.
 */
#include "update/app_updater.h"

#include "app/instance_registry.h"
#include "entity/json_convert_content.h"
#include "pages/home/home_controller.h"
#include "routes/my_navigator_observer.h"
#include "update/installer_download.h"
#include "update/update_dialog.h"
#include "utils/agent.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlEngine>

// Read when a download is created, so a new value affects only downloads started afterwards.
int AppUpdater::inactivityLimitMs = Agent::kTransferTimeoutMs;

namespace {

QString progressKey(const QString &taskId)
{
    return taskId + QStringLiteral("_progress");
}

QString totalKey(const QString &taskId)
{
    return taskId + QStringLiteral("_total");
}

// The download is written here and takes the installer's name only once it is complete, so a
// cut download never leaves a half-written installer under the name that gets launched.
QString partialPath(const QString &installer)
{
    return installer + QStringLiteral(".part");
}

} // namespace

AppUpdater::AppUpdater(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

AppUpdater::~AppUpdater()
{
    // A download cut here resumes from its stored progress at the next check.
    delete m_download;
}

AppUpdater *AppUpdater::instance()
{
    static AppUpdater *updater = new AppUpdater;
    return updater;
}

QString AppUpdater::installedVersion()
{
    return QStringLiteral(QUORIN_VERSION);
}

QString AppUpdater::installerPath()
{
    // Qt gives no temporary folder when the configured one does not exist.
    const QString temp = QDir::tempPath();
    return temp.isEmpty() ? QString() : QDir::toNativeSeparators(temp + QStringLiteral("/veltrano.exe"));
}

QString AppUpdater::megabytesText(qint64 bytes)
{
    // Exact integer rounding: no floating point between a byte count and its text.
    constexpr qint64 mib = 1048576;
    // Adding half a unit before the division rounds halves up: 524288 bytes give 1048576 / 1048576
    // = 1, while 524287 fall just short and give 0.
    return QString::number((bytes + mib / 2) / mib);
}

AppUpdater::Progress AppUpdater::getDownloadProgress(const QString &taskId)
{
    // A task with nothing stored reads as 0 of 0, which makes the download start from the
    // beginning.
    return {StorageService::getInt(progressKey(taskId)).value_or(0),
            StorageService::getInt(totalKey(taskId)).value_or(0)};
}

void AppUpdater::saveDownloadProgress(const QString &taskId, qint64 done, qint64 total)
{
    StorageService::setInt(progressKey(taskId), done);
    StorageService::setInt(totalKey(taskId), total);
}

void AppUpdater::clearDownloadProgress(const QString &taskId)
{
    StorageService::remove(progressKey(taskId));
    StorageService::remove(totalKey(taskId));
    StorageService::remove(QStringLiteral("current_task_id"));
}

HomeController *AppUpdater::home() const
{
    auto *controller = InstanceRegistry::instance()->find<HomeController>();
    // A controller created while the download runs (after a sign-in) learns of it here.
    if (controller && m_download)
        controller->updateDownloadStatus(true);
    return controller;
}

void AppUpdater::startPeriodicCheck()
{
    // m_lastScreen is read at each tick, so a screen passed to checkUpdate() later is used from
    // then on.
    Scheduler::instance()->periodic(kCheckPeriodMs, this, [this] { checkUpdate(m_lastScreen); });
}

void AppUpdater::checkUpdate(QObject *screen)
{
    m_lastScreen = screen;
    if (!home()) {
        qDebug().noquote() << "更新检查失败: no HomeController is registered";
        emit checkFinished();
        return;
    }
    // The screen may be destroyed before the answer comes. The guard is then null, and
    // showUpdateDialog() returns without opening anything.
    const QPointer<QObject> guard(screen);
    agent().asyncCall(QStringLiteral("checkNewVersion"), Json{{"app_version", installedVersion().toStdString()}}, this,
                      [this, guard](const Json &result) { _applyCheckResult(guard, result); });
}

void AppUpdater::_applyCheckResult(QObject *screen, const Json &result)
{
    try {
        qDebug().noquote() << "检查更新结果: " + QString::fromStdString(JsonConvert::textOf(result));
        HomeController *controller = home();
        // The exceptions thrown here end in the catch below, which logs them and still emits
        // checkFinished().
        if (!controller)
            throw std::runtime_error("no HomeController is registered");
        if (!result.is_object())
            throw std::runtime_error("the result is not a JSON object: " + JsonConvert::textOf(result));
        const AppVersionEntity entity = AppVersionEntity::fromJson(result);
        qDebug().noquote() << QStringLiteral("序列化检查更新结果: ") + (entity.update ? "true" : "false") + "    " +
                                  QString::fromStdString(entity.info ? entity.info->toJson().dump() : "null");
        if (!entity.update || !entity.info) {
            controller->updateVersionInfo(false, nullptr);
            emit checkFinished();
            return;
        }
        const Json info = entity.info->toJson();
        // An installer that is already complete is not fetched again; the dialog is offered once
        // more if the home page is on top.
        if (controller->isDownloadCompleted()) {
            const QString page = MyNavigatorObserver::instance().currentPage;
            qDebug().noquote() << "当前页面: " + page;
            if (page == QLatin1String("home"))
                showUpdateDialog(screen, info);
            emit checkFinished();
            return;
        }
        controller->updateVersionInfo(true, info);
        if (controller->isDownloading()) {
            qDebug().noquote() << "已有下载任务正在进行，跳过本次下载";
            emit checkFinished();
            return;
        }
        // From here checkFinished() waits for the callback, so the check ends only when its
        // download does. An empty error also covers a refused download, which leaves the running
        // one's status alone.
        _downloadExe(installedVersion(), QString::fromStdString(entity.info->downloadUrlWin),
                     [this](const QString &, const QString &error) {
                         if (!error.isEmpty()) {
                             qDebug().noquote() << "更新包下载失败: " + error;
                             if (HomeController *now = home())
                                 now->updateDownloadStatus(false);
                         }
                         emit checkFinished();
                     });
    } catch (const std::exception &e) {
        qDebug().noquote() << "更新检查失败: " + QString::fromUtf8(e.what());
        emit checkFinished();
    }
}

void AppUpdater::_downloadExe(const QString &taskId, const QString &url, DownloadDone done)
{
    // Used by the early returns, so that the caller's function never runs inside _downloadExe()
    // itself.
    auto later = [this, done](const QString &path, const QString &error) {
        QMetaObject::invokeMethod(this, [done, path, error] { done(path, error); }, Qt::QueuedConnection);
    };
    HomeController *controller = home();
    if (!controller) {
        later(QString(), QStringLiteral("no HomeController is registered"));
        return;
    }
    // m_download guards against a second download even when the controller was replaced after the
    // first one began.
    if (m_download || controller->isDownloading()) {
        qDebug().noquote() << "已有下载任务，无法开始新下载";
        later(QString(), QString());
        return;
    }
    controller->updateDownloadStatus(true);
    StorageService::setString(QStringLiteral("current_task_id"), taskId);
    StorageService::setBool(QStringLiteral("is_download_completed"), false);

    const QString installer = installerPath();
    const Progress stored = getDownloadProgress(taskId);
    m_taskId = taskId;
    // The offset stays fixed during the attempt, because onProgress() adds the bytes received
    // since its start to it.
    m_offset = stored.done;
    m_total = stored.total;
    m_done = std::move(done);
    m_download = new InstallerDownload(m_network, QUrl(url), partialPath(installer), m_offset, m_total,
                                       inactivityLimitMs, this);
    connect(m_download, &InstallerDownload::progress, this, &AppUpdater::onProgress);
    connect(m_download, &InstallerDownload::restartedFromZero, this, &AppUpdater::onRestartedFromZero);
    connect(m_download, &InstallerDownload::finished, this, &AppUpdater::onDownloadEnded);
    m_download->start();
}

void AppUpdater::onProgress(qint64 received, qint64 expected)
{
    // Without a known length there is no fraction to show, and nothing is stored.
    if (expected <= 0)
        return;
    // Resumed at 3000000 with no stored total and 7000000 expected, the total becomes 10000000;
    // after 2000000 received, done is 5000000 and the fraction 0.5.
    const qint64 done = m_offset + received;
    // Without a stored total, a resumed answer's length is only the rest: the whole is offset + rest.
    if (m_total < 1)
        m_total = m_offset + expected;
    saveDownloadProgress(m_taskId, done, m_total);
    if (HomeController *controller = home())
        controller->updateProgress(megabytesText(done), megabytesText(m_total), double(done) / double(m_total));
}

void AppUpdater::onRestartedFromZero()
{
    // The total of this new start comes from its own answer.
    m_offset = 0;
    m_total = 0;
    StorageService::remove(progressKey(m_taskId));
    StorageService::remove(totalKey(m_taskId));
}

void AppUpdater::onDownloadEnded(const QString &downloadError)
{
    // The download is still emitting its signal, so it must not be deleted directly. The pointer
    // is cleared before home() is called below, which would otherwise mark the controller as
    // downloading again.
    m_download->deleteLater();
    m_download = nullptr;
    // Moved out first, so the function can start another download with its own m_done without
    // being overwritten while it runs.
    DownloadDone done = std::move(m_done);
    m_done = nullptr;

    const QString installer = installerPath();
    QString error = downloadError;
    if (error.isEmpty()) {
        // Replaces an installer of an earlier download, if any.
        QFile::remove(installer);
        QFile part(partialPath(installer));
        // QFile::rename does not overwrite an existing file, which is why the old installer is
        // removed beforehand.
        if (!part.rename(installer))
            error = QStringLiteral("cannot move the download to ") + installer + ": " + part.errorString();
    }
    HomeController *controller = home();
    // The stored progress is kept on this path, so the next check can resume from it.
    if (!error.isEmpty()) {
        qDebug().noquote() << "下载异常: " + error;
        if (controller)
            controller->updateDownloadStatus(false);
        emit downloadFinished(QString(), error);
        if (done)
            done(QString(), error);
        return;
    }

    // The counts have served their purpose once the installer has its final name; left in place,
    // they would make the next download for this task id start from the old offset.
    clearDownloadProgress(m_taskId);
    if (controller) {
        // The controller gets the path with forward slashes, while the setting stored below keeps
        // the native separators.
        controller->updateApkPath(QDir::fromNativeSeparators(installer));
        controller->updateDownloadStatus(false);
        controller->updateDownloadCompleted();
    }
    StorageService::setString(QStringLiteral("apk_path"), installer);
    StorageService::setBool(QStringLiteral("is_download_completed"), true);

    const QString page = MyNavigatorObserver::instance().currentPage;
    qDebug().noquote() << "当前页面: " + page;
    // All three must hold: the home page on top, its screen still alive, and a controller to
    // supply the version details.
    if (page == QLatin1String("home") && m_lastScreen && controller)
        showUpdateDialog(m_lastScreen, controller->versionInfoJson());
    emit downloadFinished(installer, QString());
    if (done)
        done(installer, QString());
}

void AppUpdater::showUpdateDialog(QObject *screen, const Json &info)
{
    if (!screen)
        return;
    openDialog(info);
}

void AppUpdater::openDialog(const Json &info)
{
    HomeController *controller = home();
    if (!controller)
        return;
    controller->changeIsShow(true);
    // Anything but an object, such as null, is replaced by an empty object before it is parsed.
    const AppVersionInfo version = AppVersionInfo::fromJson(info.is_object() ? info : Json::object());
    UpdateDialog::open(version, version.forceUpdate, controller->apkPath());
}

void registerUpdateTypes()
{
    // The controller receives a function to call, so a request from its side reaches the same
    // updater that QML sees as "Updater".
    HomeController::setUpdateDialogOpener([](const nlohmann::ordered_json &versionInfo) {
        AppUpdater::instance()->openDialog(versionInfo);
    });
    qmlRegisterSingletonInstance("Quorin", 1, 0, "Updater", AppUpdater::instance());
    qmlRegisterUncreatableType<UpdateDialog>("Quorin", 1, 0, "UpdateDialog", QStringLiteral("from the updater"));
}
