#include "update/update_dialog.h"

#include "app/instance_registry.h"
#include "app/navigator.h"
#include "pages/home/home_controller.h"
#include "update/app_updater.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QCryptographicHash>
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
    if (m_home)
        connect(m_home, &HomeController::progressChanged, this, &UpdateDialog::progressChanged);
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
    const double now = progress();
    qDebug().noquote() << "DIANLIGENGXIN" + QString::number(now);
    if (now == 1.0)
        _installApk();
}

void UpdateDialog::_installApk()
{
    QString path = AppUpdater::installerPath();
    if (!m_apkPath.isEmpty())
        path = m_apkPath;
    if (!QFile::exists(path)) {
        qDebug().noquote() << "安装文件不存在";
        return;
    }
    const QString expected = QString::fromStdString(m_info.md5).trimmed();
    if (expected.isEmpty()) {
        // Code from the network is never run without a digest to check it against.
        qDebug().noquote() << "安装失败: the update record gives no MD5 digest; the installer is not run unchecked";
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "安装失败: cannot read " + path + ": " + file.errorString();
        return;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) {
        qDebug().noquote() << "安装失败: cannot read " + path + ": " + file.errorString();
        return;
    }
    const QString actual = QString::fromLatin1(hash.result().toHex());
    if (actual.compare(expected, Qt::CaseInsensitive) != 0) {
        qDebug().noquote() << "安装失败: MD5 mismatch: the installer has " + actual + ", the update record says " +
                                  expected;
        return;
    }
    if (!InstallerLauncher::instance()->openFile(path)) {
        qDebug().noquote() << "安装失败: the system did not accept opening " + path;
        return;
    }
    Scheduler::instance()->singleShot(kExitDelayMs, nullptr, [] {
        InstallerLauncher::instance()->endProgram(programWindow(), 0);
    });
}
