// The installer download of AppUpdater, step by step: an installer already verified on disk is
// used as it is; a part that is already whole is checked and moved without asking the server
// again; otherwise the rest is fetched. Every installer is checked against the offer's MD5 (off
// the UI thread) before it takes the installer's name, in one step that replaces the old one.
#include "update/app_updater.h"

#include "pages/home/home_controller.h"
#include "routes/my_navigator_observer.h"
#include "update/installer_check.h"
#include "update/installer_download.h"
#include "update/update_offer.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <filesystem>
#include <system_error>

namespace {

QString offerKeyOf(const QString &taskId)
{
    return taskId + QStringLiteral("_offer");
}

QString validatorKeyOf(const QString &taskId)
{
    return taskId + QStringLiteral("_validator");
}

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

void AppUpdater::_downloadExe(const QString &taskId, const AppVersionInfo &offer, DownloadDone done)
{
    auto later = [this, done](const QString &path, const QString &error) {
        QMetaObject::invokeMethod(this, [done, path, error] { done(path, error); }, Qt::QueuedConnection);
    };
    HomeController *controller = home();
    if (!controller) {
        later(QString(), QStringLiteral("no HomeController is registered"));
        return;
    }
    if (m_busy || controller->isDownloading()) {
        qDebug().noquote() << "已有下载任务，无法开始新下载";
        later(QString(), QString());
        return;
    }
    // The installer's files have fixed names: another program on this machine writing them (a second
    // start, an earlier build still running) must not have them cut or deleted under it.
    const QString installer = installerPath();
    if (!installer.isEmpty()) {
        auto lock = std::make_unique<QLockFile>(installer + QStringLiteral(".lock"));
        // Held for as long as a download runs; only a holder that has gone makes it stale.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
        } else if (lock->error() == QLockFile::LockFailedError) {
            qDebug().noquote() << "另一个程序正在下载更新包，跳过本次下载";
            later(QString(), QString());
            return;
        }
        // Otherwise no lock can be made there at all; the download itself says why.
    }
    m_busy = true;
    controller->updateDownloadStatus(true);
    StorageService::setString(QStringLiteral("current_task_id"), taskId);
    StorageService::setBool(QStringLiteral("is_download_completed"), false);
    m_taskId = taskId;
    m_offer = offer;
    m_done = std::move(done);
    useInstallerOnDisk();
}

void AppUpdater::saveDownloadSource(const QString &taskId, const AppVersionInfo &offer, const QByteArray &validator)
{
    StorageService::setString(offerKeyOf(taskId), UpdateOffer::key(offer));
    StorageService::setString(validatorKeyOf(taskId), QString::fromLatin1(validator));
}

void AppUpdater::useInstallerOnDisk()
{
    // An installer verified in an earlier run (or before a sign-out) is not fetched again.
    const QString installer = installerPath();
    const QFileInfo there(installer);
    if (installer.isEmpty() || !there.isFile() || (m_offer.filesize > 0 && there.size() != m_offer.filesize)) {
        usePartOrFetch();
        return;
    }
    InstallerCheck::verify(this, installer, UpdateOffer::md5(m_offer), false, [this](const InstallerVerdict &verdict) {
        if (!verdict.ok) {
            // Another build's installer: it is replaced once this one is whole.
            usePartOrFetch();
            return;
        }
        qDebug().noquote() << "安装包已在本机且校验通过，无需下载: " + installerPath();
        succeed(verdict.size);
    });
}

void AppUpdater::usePartOrFetch()
{
    const QString part = partialPath(m_offer);
    const QString key = UpdateOffer::key(m_offer);
    // Parts of other offers (and of builds that named theirs otherwise) are of no use any more.
    if (!part.isEmpty()) {
        const QFileInfo mine(part);
        const QStringList others = mine.dir().entryList({QFileInfo(installerPath()).fileName() + QStringLiteral("*.part")},
                                                        QDir::Files);
        for (const QString &name : others)
            if (name != mine.fileName())
                QFile::remove(mine.dir().filePath(name));
    }
    Progress stored = getDownloadProgress(m_taskId);
    if ((stored.done > 0 || stored.total > 0) && StorageService::getString(offerKeyOf(m_taskId)).value_or(QString()) != key) {
        // Progress of another offer's download.
        stored = {};
        saveDownloadProgress(m_taskId, 0, 0);
    }
    m_offset = stored.done;
    m_total = stored.total;
    // A part already whole (its move failed, or the program ended before its check) needs nothing more
    // from the server: asking for the bytes after its end would only get a 416 and a fresh start.
    if (stored.total > 0 && stored.done == stored.total && QFileInfo(part).size() == stored.total) {
        qDebug().noquote() << "安装包已下载完整，开始校验";
        verifyPart();
        return;
    }
    fetch();
}

void AppUpdater::fetch()
{
    const QByteArray validator =
        m_offset > 0 ? StorageService::getString(validatorKeyOf(m_taskId)).value_or(QString()).toLatin1() : QByteArray();
    m_download = new InstallerDownload(m_network, QUrl(QString::fromStdString(m_offer.downloadUrlWin)),
                                       partialPath(m_offer), m_offset, m_total, validator, m_offer.filesize,
                                       inactivityLimitMs, this);
    connect(m_download, &InstallerDownload::progress, this, &AppUpdater::onProgress);
    connect(m_download, &InstallerDownload::accepted, this, &AppUpdater::onAccepted);
    connect(m_download, &InstallerDownload::restartedFromZero, this, &AppUpdater::onRestartedFromZero);
    connect(m_download, &InstallerDownload::finished, this, &AppUpdater::onFetchEnded);
    m_download->start();
}

void AppUpdater::onAccepted(const QByteArray &validator)
{
    // Kept with the progress: a later attempt continues only this offer's part, and only while the
    // server still has the same file.
    saveDownloadSource(m_taskId, m_offer, validator);
}

void AppUpdater::onProgress(qint64 received, qint64 expected)
{
    if (expected <= 0)
        return;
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
    saveDownloadProgress(m_taskId, 0, 0);
}

void AppUpdater::onFetchEnded(const QString &error, bool rejected)
{
    const qint64 size = m_download->onDisk();
    m_download->deleteLater();
    m_download = nullptr;
    if (!error.isEmpty()) {
        if (rejected)
            reject(error);
        else
            failDownload(error);
        return;
    }
    // Whole on disk: recorded before the check, so that a failed move or a kill continues from here
    // without another request.
    m_total = size;
    saveDownloadProgress(m_taskId, size, size);
    verifyPart();
}

void AppUpdater::verifyPart()
{
    InstallerCheck::verify(this, partialPath(m_offer), UpdateOffer::md5(m_offer), false,
                           [this](const InstallerVerdict &verdict) { onPartVerified(verdict); });
}

void AppUpdater::onPartVerified(const InstallerVerdict &verdict)
{
    if (!verdict.ok) {
        if (verdict.missing) {
            // Deleted under us (a cleaner of the temporary folder): nothing to resume from.
            saveDownloadProgress(m_taskId, 0, 0);
            failDownload(verdict.error);
        } else {
            reject(verdict.error);
        }
        return;
    }
    // One step that replaces the installer of an earlier download: there is never a moment without
    // one, and a failed move leaves both files as they were.
    const QString installer = installerPath();
    std::error_code error;
    std::filesystem::rename(nativePath(partialPath(m_offer)), nativePath(installer), error);
    OfferHistory &history = historyOf(m_offer);
    if (error) {
        // Held open (an installer window of an earlier try, a virus scan): the part stays, whole, and the
        // move is tried again later.
        ++history.moveFailures;
        history.notBeforeMs = Scheduler::instance()->nowMs() +
                              std::min(kLongestMoveWaitMs, kFirstRetryWaitMs << std::min(history.moveFailures - 1, 10));
        failDownload(QStringLiteral("cannot move the download to ") + installer + ": " +
                     QString::fromLocal8Bit(error.message()));
        return;
    }
    history.moveFailures = 0;
    succeed(verdict.size);
}

void AppUpdater::succeed(qint64 size)
{
    const QString installer = installerPath();
    m_busy = false;
    m_lock.reset();
    clearDownloadProgress(m_taskId);
    m_completedKey = UpdateOffer::key(m_offer);
    m_completedOffer = m_offer;
    HomeController *controller = home();
    if (controller) {
        controller->updateApkPath(QDir::fromNativeSeparators(installer));
        // Complete, whether or not the server announced a length on the way.
        controller->updateProgress(megabytesText(size), megabytesText(size), 1.0);
        controller->updateDownloadStatus(false);
        controller->updateDownloadCompleted(true);
    }
    StorageService::setString(QStringLiteral("apk_path"), installer);
    StorageService::setBool(QStringLiteral("is_download_completed"), true);

    const QString page = MyNavigatorObserver::instance().currentPage;
    qDebug().noquote() << "当前页面: " + page;
    // The offer this download fetched, whatever later checks made of the banner's copy.
    if (page == QLatin1String("home") && m_lastScreen && controller)
        showUpdateDialog(m_lastScreen, m_offer.toJson());
    finishDownload(installer, QString());
}

void AppUpdater::reject(const QString &error)
{
    m_busy = false;
    m_lock.reset();
    qDebug().noquote() << "下载异常: " + error;
    // Nothing of it is any use: the next attempt starts from nothing, after a wait.
    QFile::remove(partialPath(m_offer));
    saveDownloadProgress(m_taskId, 0, 0);
    OfferHistory &history = historyOf(m_offer);
    ++history.rejected;
    history.notBeforeMs = Scheduler::instance()->nowMs() + (kFirstRetryWaitMs << std::min(history.rejected - 1, 8));
    if (history.rejected > kMaxRefetches)
        qDebug().noquote() << "安装包多次校验失败，本次运行不再下载此版本";
    if (HomeController *controller = home()) {
        controller->updateProgress(QStringLiteral("0"), QStringLiteral("0"), 0.0);
        controller->updateDownloadStatus(false);
    }
    finishDownload(QString(), error);
}

void AppUpdater::failDownload(const QString &error)
{
    m_busy = false;
    m_lock.reset();
    qDebug().noquote() << "下载异常: " + error;
    if (HomeController *controller = home())
        controller->updateDownloadStatus(false);
    finishDownload(QString(), error);
}

void AppUpdater::finishDownload(const QString &path, const QString &error)
{
    DownloadDone done = std::move(m_done);
    m_done = nullptr;
    emit downloadFinished(path, error);
    if (done)
        done(path, error);
}
