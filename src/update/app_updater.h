#pragma once

#include "entity/app_version_entity.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

class HomeController;
class InstallerDownload;
class QNetworkAccessManager;

// Keeps the program up to date: asks the service every minute whether a newer version exists,
// downloads its installer in the background (resuming where an earlier attempt stopped),
// publishes the progress to the home screen's controller and opens the update dialog once the
// installer is complete and the teacher is on the home screen.
//
// One updater serves the whole program (instance()); the download it runs outlives a sign-out,
// so the guard against a second download is the updater's, and every progress report goes to
// whichever home controller is registered at that moment.
class AppUpdater : public QObject
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // An empty error means success; `path` is the installer's path (empty when the download was
    // refused because another one is running).
    using DownloadDone = std::function<void(const QString &path, const QString &error)>;

    struct Progress
    {
        qint64 done = 0;
        qint64 total = 0;
    };

    static constexpr int kCheckPeriodMs = 60000;

    explicit AppUpdater(QObject *parent = nullptr);
    ~AppUpdater() override;
    static AppUpdater *instance();

    // Every 60 s a check with the latest screen; never cancelled.
    Q_INVOKABLE void startPeriodicCheck();
    // One check and the download it may start; `screen` is the home screen asking.
    Q_INVOKABLE void checkUpdate(QObject *screen);
    // What a check does with the "checkNewVersion" answer (the service's result or a failure map).
    void _applyCheckResult(QObject *screen, const Json &result);
    // Downloads the installer for task `taskId`; `done` runs once, on the event loop.
    void _downloadExe(const QString &taskId, const QString &url, DownloadDone done);

    static Progress getDownloadProgress(const QString &taskId);
    static void saveDownloadProgress(const QString &taskId, qint64 done, qint64 total);
    static void clearDownloadProgress(const QString &taskId);

    // Opens the update dialog when `screen` is still there.
    void showUpdateDialog(QObject *screen, const Json &info);
    // Opens the update dialog over the page on top (the banner asks for it).
    void openDialog(const Json &info);

    // The installed program's version text: the download's task id and "app_version".
    static QString installedVersion();
    // The temporary folder + "/veltrano.exe" in the platform's own separators; empty when there
    // is no temporary folder.
    static QString installerPath();
    // Bytes as whole mebibytes, halves up: 1572864 -> "2".
    static QString megabytesText(qint64 bytes);

    bool isDownloadRunning() const { return m_download != nullptr; }
    QObject *lastScreen() const { return m_lastScreen; }

    // A download that receives nothing for this long fails (the service client's limit).
    static int inactivityLimitMs;

signals:
    // A check has ended, with the download it waited for.
    void checkFinished();
    // The running download has ended (successfully or not).
    void downloadFinished(const QString &path, const QString &error);

private:
    // The registered home controller, told that the updater's download is running.
    HomeController *home() const;
    void onProgress(qint64 received, qint64 expected);
    void onRestartedFromZero();
    void onDownloadEnded(const QString &error);

    QNetworkAccessManager *m_network;
    QPointer<QObject> m_lastScreen;
    InstallerDownload *m_download = nullptr;
    QString m_taskId;
    qint64 m_offset = 0;
    qint64 m_total = 0;
    DownloadDone m_done;
};

// QML: the singleton "Updater" and the update dialog's type; called from QuorinApp::registerQmlTypes.
void registerUpdateTypes();
