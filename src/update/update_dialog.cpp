#include "update/update_dialog.h"

#include "app/instance_registry.h"
#include "app/navigator.h"
#include "pages/home/home_controller.h"
#include "update/app_updater.h"
#include "update/installer_check.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

class SystemLauncher final : public InstallerLauncher
{
public:
    bool openFile(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    void endProgram(QWindow *window, int exitCode) override
    {
        if (window) {
            window->showMinimized();
            window->destroy();
        }
        // No sign-out and no exit tick: the settings written so far are kept, then the process
        // ends at once, before anything else runs.
        StorageService::flush();
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(exitCode);
    }
};

InstallerLauncher *g_launcher = nullptr;

QWindow *programWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow *>(window))
            return window;
    }
    return nullptr;
}

} // namespace

InstallerLauncher *InstallerLauncher::instance()
{
    static SystemLauncher system;
    return g_launcher ? g_launcher : &system;
}

void InstallerLauncher::setInstance(InstallerLauncher *launcher)
{
    g_launcher = launcher;
}

UpdateDialog::UpdateDialog(AppVersionInfo info, bool forceUpdate, QString apkPath, QObject *parent)
    : QObject(parent)
    , m_info(std::move(info))
    , m_forceUpdate(forceUpdate)
    , m_apkPath(std::move(apkPath))
    , m_home(InstanceRegistry::instance()->find<HomeController>())
{
    if (m_home) {
        connect(m_home, &HomeController::progressChanged, this, &UpdateDialog::progressChanged);
        connect(m_home, &HomeController::isDownloadCompletedChanged, this, &UpdateDialog::progressChanged);
    }
}

UpdateDialog *UpdateDialog::open(const AppVersionInfo &info, bool forceUpdate, const QString &apkPath)
{
    auto *dialog = new UpdateDialog(info, forceUpdate, apkPath);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    QPointer<UpdateDialog> guard(dialog);
    const quint64 id = Navigator::instance()->pushDialog(
        dialog, QUrl(QStringLiteral("qrc:/qml/update/UpdateDialog.qml")), [guard]() {
            if (guard)
                guard->onRouteRemoved();
        });
    dialog->attachRoute(id);
    return dialog;
}

double UpdateDialog::progress() const
{
    return m_home ? m_home->progress() : 0.0;
}

bool UpdateDialog::ready() const
{
    return m_home && m_home->isDownloadCompleted();
}

void UpdateDialog::closeTapped()
{
    if (!isOpen() || !closeVisible())
        return;
    if (m_home)
        m_home->changeIsShow(false);
    if (Navigator::instance()->contains(m_routeId))
        Navigator::instance()->removeRoute(m_routeId);
}

void UpdateDialog::onRouteRemoved()
{
    m_routeId = 0;
    emit closed();
    deleteLater();
}

void UpdateDialog::buttonTapped()
{
    // A second tap of an eager hand must not start a second installer before the program ends.
    if (isLaunching())
        return;
    qDebug().noquote() << "DIANLIGENGXIN" + QString::number(progress());
    if (ready())
        _installApk();
}

void UpdateDialog::_installApk()
{
    QString path = AppUpdater::installerPath();
    if (!m_apkPath.isEmpty())
        path = m_apkPath;
    if (!QFile::exists(path)) {
        qDebug().noquote() << "安装文件不存在";
        // Removed since it was checked (a cleaner of the temporary folder): fetched again.
        AppUpdater::instance()->installerUnusable(path, QStringLiteral("no installer at ") + path);
        return;
    }
    const QString expected = QString::fromStdString(m_info.md5).trimmed();
    if (expected.isEmpty()) {
        // Code from the network is never run without a digest to check it against.
        qDebug().noquote() << "安装失败: the update record gives no MD5 digest; the installer is not run unchecked";
        m_launchFailed = true;
        emit progressChanged();
        return;
    }
    m_checking = true;
    emit progressChanged();
    InstallerCheck::verify(this, path, expected, true,
                           [this, path](const InstallerVerdict &verdict) { onChecked(path, verdict); });
}

void UpdateDialog::onChecked(const QString &path, const InstallerVerdict &verdict)
{
    m_checking = false;
    if (!verdict.signatureNote.isEmpty())
        qDebug().noquote() << "安装包签名: " + verdict.signatureNote;
    if (!verdict.ok) {
        qDebug().noquote() << (verdict.missing ? QStringLiteral("安装文件不存在") : "安装失败: " + verdict.error);
        // Changed, cut or refused since it was downloaded: no longer offered, and fetched again.
        AppUpdater::instance()->installerUnusable(path, verdict.error);
        emit progressChanged();
        return;
    }
    if (!InstallerLauncher::instance()->openFile(path)) {
        qDebug().noquote() << "安装失败: the system did not accept opening " + path;
        m_launchFailed = true;
        emit progressChanged();
        return;
    }
    m_launched = true;
    emit progressChanged();
    Scheduler::instance()->singleShot(kExitDelayMs, nullptr, [] {
        InstallerLauncher::instance()->endProgram(programWindow(), 0);
    });
}
