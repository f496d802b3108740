#pragma once

#include "entity/app_version_entity.h"
#include "utils/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class HomeController;
class InstallerDownload;
class QLockFile;
class QNetworkAccessManager;
struct InstallerVerdict;

// Keeps the program up to date: asks the service every minute whether a newer version exists,
// downloads its installer in the background (resuming where an earlier attempt stopped),
// publishes the progress to the home screen's controller and opens the update dialog once the
// installer is complete, verified and the teacher is on the home screen.
//
// One updater serves the whole program (instance()); the download it runs outlives a sign-out,
// so the guard against a second download is the updater's, and every progress report goes to
// whichever home controller is registered at that moment. The download keeps its own copy of the
// offer it fetches: a later check that fails cannot take the version, digest or force from it.
//
// "Complete" means complete and verified: the installer's MD5 is compared with the offer's (off
// the UI thread) before it is moved to its name. A file that fails is deleted with its stored
// progress and fetched again after a growing wait, a bounded number of times; an installer that
// was never verified is never offered for launch.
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
    // An installer that fails its check is fetched again at most this many times per offer and run,
    // after waits of 1, 2 and 4 minutes.
    static constexpr int kMaxRefetches = 3;
    static constexpr qint64 kFirstRetryWaitMs = 60000;
    // A move onto the installer's name that failed (the old one held open) is retried after waits
    // that double from a minute up to this.
    static constexpr qint64 kLongestMoveWaitMs = 30 * 60000;

    explicit AppUpdater(QObject *parent = nullptr);
    ~AppUpdater() override;
    static AppUpdater *instance();

    // Every 60 s a check with the latest screen. One timer for the program, however many home
    // screens ask for it.
    Q_INVOKABLE void startPeriodicCheck();
    // One check and the download it may start; `screen` is the home screen asking.
    Q_INVOKABLE void checkUpdate(QObject *screen);
    // What a check does with the "checkNewVersion" answer (the service's result or a failure map).
    void _applyCheckResult(QObject *screen, const Json &result);
    // Downloads the installer of `offer` for task `taskId`; `done` runs once, on the event loop.
    void _downloadExe(const QString &taskId, const AppVersionInfo &offer, DownloadDone done);

    static Progress getDownloadProgress(const QString &taskId);
    static void saveDownloadProgress(const QString &taskId, qint64 done, qint64 total);
    static void clearDownloadProgress(const QString &taskId);
    // Kept beside the progress: the offer the stored part belongs to and the validator (ETag or
    // Last-Modified) of the answer it came from.
    static void saveDownloadSource(const QString &taskId, const AppVersionInfo &offer, const QByteArray &validator);

    // Opens the update dialog when `screen` is still there.
    void showUpdateDialog(QObject *screen, const Json &info);
    // Opens the update dialog over the page on top (the banner asks for it).
    void openDialog(const Json &info);
    // The dialog found the installer at `path` unusable at launch (gone, changed, refused): it is no
    // longer offered, and it is fetched again as after a failed check.
    void installerUnusable(const QString &path, const QString &reason);

    // The installed program's version text: the download's task id and "app_version".
    static QString installedVersion();
    // Whether `offered` names a version after `installed` ("1.2.10" after "1.2.9"); a version text
    // with no number to compare is taken as newer (the service said so).
    static bool isNewer(const QString &offered, const QString &installed);
    // The temporary folder + "/veltrano.exe" in the platform's own separators; empty when there
    // is no temporary folder.
    static QString installerPath();
    // Where the download of `offer` is written until it is complete and verified: named after the
    // offer's address and digest, so a part of another build is never continued.
    static QString partialPath(const AppVersionInfo &offer);
    // Bytes as whole mebibytes, halves up: 1572864 -> "2".
    static QString megabytesText(qint64 bytes);

    // A download, or the check of its result, is running.
    bool isDownloadRunning() const { return m_busy; }
    QObject *lastScreen() const { return m_lastScreen; }

    // A download that receives nothing for this long fails (the service client's limit).
    static int inactivityLimitMs;

signals:
    // A check has ended, with the download it waited for.
    void checkFinished();
    // The running download has ended (successfully or not).
    void downloadFinished(const QString &path, const QString &error);

private:
    // What the updater remembers of one offer (its address and digest) in this run.
    struct OfferHistory
    {
        QString key;
        int rejected = 0;        // installers of this offer that failed their check
        int moveFailures = 0;    // moves onto the installer's name that failed in a row
        qint64 notBeforeMs = 0;  // no new attempt before this time
    };

    // The registered home controller, told that the updater's download is running.
    HomeController *home() const;
    OfferHistory &historyOf(const AppVersionInfo &offer);
    bool givenUp(const AppVersionInfo &offer);

    // The steps of a download, in order: an installer already there, a part already whole, the network.
    void useInstallerOnDisk();
    void usePartOrFetch();
    void fetch();
    void onProgress(qint64 received, qint64 expected);
    void onAccepted(const QByteArray &validator);
    void onRestartedFromZero();
    void onFetchEnded(const QString &error, bool rejected);
    void verifyPart();
    void onPartVerified(const InstallerVerdict &verdict);
    // Ends the download: `error` empty for success.
    void succeed(qint64 size);
    void reject(const QString &error);
    void failDownload(const QString &error);
    void finishDownload(const QString &path, const QString &error);
    void forgetCompleted(HomeController *controller);

    QNetworkAccessManager *m_network;
    QPointer<QObject> m_lastScreen;
    Scheduler::TimerId m_periodic = 0;

    // The running download.
    bool m_busy = false;
    InstallerDownload *m_download = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    AppVersionInfo m_offer;
    QString m_taskId;
    qint64 m_offset = 0;
    qint64 m_total = 0;
    DownloadDone m_done;

    // The offer whose installer is complete and verified on disk (empty key: none).
    QString m_completedKey;
    AppVersionInfo m_completedOffer;
    OfferHistory m_history;
};

// QML: the singleton "Updater" and the update dialog's type; called from QuorinApp::registerQmlTypes.
void registerUpdateTypes();
