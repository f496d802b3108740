#include "update/app_updater.h"

#include "app/instance_registry.h"
#include "entity/json_convert_content.h"
#include "pages/home/home_controller.h"
#include "routes/my_navigator_observer.h"
#include "update/installer_check.h"
#include "update/installer_download.h"
#include "update/update_dialog.h"
#include "update/update_offer.h"
#include "utils/agent.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QVersionNumber>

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

// Beside the progress: which offer it belongs to, and the validator of the answer the part came from.
QString offerKey(const QString &taskId)
{
    return taskId + QStringLiteral("_offer");
}

QString validatorKey(const QString &taskId)
{
    return taskId + QStringLiteral("_validator");
}

bool isFailureMap(const nlohmann::ordered_json &result)
{
    return result.is_object() && result.contains("errno");
}

} // namespace

AppUpdater::AppUpdater(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

AppUpdater::~AppUpdater()
{
    // A download cut here resumes from its stored progress at the next check; a check of a file
    // still running stops (it answers to this object only).
    delete m_download;
    if (m_periodic)
        Scheduler::instance()->cancel(m_periodic);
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

bool AppUpdater::isNewer(const QString &offered, const QString &installed)
{
    qsizetype rest = 0;
    const QVersionNumber theirs = QVersionNumber::fromString(offered.trimmed(), &rest);
    if (theirs.isNull())
        return true;
    return QVersionNumber::compare(theirs, QVersionNumber::fromString(installed)) > 0;
}

QString AppUpdater::installerPath()
{
    // Qt gives no temporary folder when the configured one does not exist.
    const QString temp = QDir::tempPath();
    return temp.isEmpty() ? QString() : QDir::toNativeSeparators(temp + QStringLiteral("/veltrano.exe"));
}

QString AppUpdater::partialPath(const AppVersionInfo &offer)
{
    const QString installer = installerPath();
    return installer.isEmpty() ? QString() : installer + '.' + UpdateOffer::key(offer) + QStringLiteral(".part");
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
    StorageService::remove(offerKey(taskId));
    StorageService::remove(validatorKey(taskId));
    StorageService::remove(QStringLiteral("current_task_id"));
}

HomeController *AppUpdater::home() const
{
    auto *controller = InstanceRegistry::instance()->find<HomeController>();
    // A controller created while the download runs (after a sign-in) learns of it here.
    if (controller && m_busy)
        controller->updateDownloadStatus(true);
    return controller;
}

AppUpdater::OfferHistory &AppUpdater::historyOf(const AppVersionInfo &offer)
{
    const QString key = UpdateOffer::key(offer);
    if (m_history.key != key)
        m_history = OfferHistory{key};
    return m_history;
}

bool AppUpdater::givenUp(const AppVersionInfo &offer)
{
    return historyOf(offer).rejected > kMaxRefetches;
}

void AppUpdater::startPeriodicCheck()
{
    // Every home screen asks (one per sign-in); a second timer would only double the checks.
    if (m_periodic && Scheduler::instance()->isActive(m_periodic))
        return;
    m_periodic = Scheduler::instance()->periodic(kCheckPeriodMs, this, [this] { checkUpdate(m_lastScreen); });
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
        if (!controller)
            throw std::runtime_error("no HomeController is registered");
        // A check that overlapped another one learnt nothing: what the other one finds stands.
        if (isFailureMap(result) && result.value("errmsg", Json()) == "func already called") {
            qDebug().noquote() << "更新检查重复，保持当前状态";
            emit checkFinished();
            return;
        }
        if (!result.is_object())
            throw std::runtime_error("the result is not a JSON object: " + JsonConvert::textOf(result));
        const AppVersionEntity entity = AppVersionEntity::fromJson(result);
        qDebug().noquote() << QStringLiteral("序列化检查更新结果: ") + (entity.update ? "true" : "false") + "    " +
                                  QString::fromStdString(entity.info ? entity.info->toJson().dump() : "null");
        // A service that could not be asked says nothing about an installer already on its way or on disk.
        if (isFailureMap(result) && (m_busy || controller->isDownloadCompleted())) {
            qDebug().noquote() << "更新检查失败，保留当前下载: " +
                                      QString::fromStdString(JsonConvert::textOf(result.value("errmsg", Json())));
            emit checkFinished();
            return;
        }
        if (!entity.update || !entity.info) {
            controller->updateVersionInfo(false, nullptr);
            emit checkFinished();
            return;
        }
        const AppVersionInfo &offer = *entity.info;
        const QString version = QString::fromStdString(offer.version);
        const char *unusable = nullptr;
        if (!isNewer(version, installedVersion()))
            unusable = "the offered version is not newer than the installed one";
        else if (!InstallerCheck::isDigest(UpdateOffer::md5(offer)))
            unusable = "the offer's md5 is not 32 hexadecimal digits, so its installer could never be checked";
        else if (givenUp(offer))
            unusable = "its installer failed its check too often in this run";
        if (unusable) {
            qDebug().noquote() << QStringLiteral("忽略更新 ") + version + " (" + installedVersion() + "): " +
                                      QString::fromLatin1(unusable);
            controller->updateVersionInfo(false, nullptr);
            emit checkFinished();
            return;
        }
        const Json info = offer.toJson();
        if (controller->isDownloadCompleted()) {
            if (UpdateOffer::key(offer) == m_completedKey) {
                const QString page = MyNavigatorObserver::instance().currentPage;
                qDebug().noquote() << "当前页面: " + page;
                if (page == QLatin1String("home"))
                    showUpdateDialog(screen, info);
                emit checkFinished();
                return;
            }
            // Another installer is offered now: the one on disk is not it.
            forgetCompleted(controller);
        }
        controller->updateVersionInfo(true, info);
        if (controller->isDownloading()) {
            qDebug().noquote() << "已有下载任务正在进行，跳过本次下载";
            emit checkFinished();
            return;
        }
        const qint64 wait = historyOf(offer).notBeforeMs - Scheduler::instance()->nowMs();
        if (wait > 0) {
            qDebug().noquote() << QStringLiteral("更新包稍后重试下载: in ") + QString::number((wait + 999) / 1000) + " s";
            emit checkFinished();
            return;
        }
        _downloadExe(installedVersion(), offer, [this](const QString &, const QString &error) {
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

void AppUpdater::forgetCompleted(HomeController *controller)
{
    m_completedKey.clear();
    m_completedOffer = AppVersionInfo();
    StorageService::setBool(QStringLiteral("is_download_completed"), false);
    if (controller) {
        controller->updateDownloadCompleted(false);
        controller->updateApkPath(QString());
        controller->updateProgress(QStringLiteral("0"), QStringLiteral("0"), 0.0);
    }
}

void AppUpdater::installerUnusable(const QString &path, const QString &reason)
{
    qDebug().noquote() << "安装包不可用，将重新下载: " + reason;
    if (!m_completedKey.isEmpty()) {
        OfferHistory &history = historyOf(m_completedOffer);
        ++history.rejected;
        history.notBeforeMs = Scheduler::instance()->nowMs() + (kFirstRetryWaitMs << std::min(history.rejected - 1, 8));
    }
    // Only the installer's own name is ever removed here.
    if (QDir::fromNativeSeparators(path) == QDir::fromNativeSeparators(installerPath()))
        QFile::remove(installerPath());
    forgetCompleted(home());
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
