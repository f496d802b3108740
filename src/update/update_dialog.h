#pragma once

#include "entity/app_version_entity.h"

#include <QObject>
#include <QPointer>
#include <QString>

class HomeController;
struct InstallerVerdict;
class QWindow;

// How a verified installer is started and the program ended so that the installer can replace
// it. Production asks the desktop to open the file with its default handler (ShellExecute on
// Windows, the desktop's opener elsewhere) and ends the process; tests put in a recorder.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;
    // True once the system has accepted the request.
    virtual bool openFile(const QString &path) = 0;
    // Minimises and destroys the window (neither awaited) and ends the process with `exitCode`.
    virtual void endProgram(QWindow *window, int exitCode) = 0;

    static InstallerLauncher *instance();
    // Does not take ownership; nullptr restores the system's launcher.
    static void setInstance(InstallerLauncher *launcher);
};

// The prompt offering a downloaded update: the version, its release note and the button that
// launches the installer once it is complete. A forced update cannot be dismissed once its
// installer is ready. It is an unnamed route over the home screen; only its close mark closes it.
class UpdateDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString remindWord READ remindWord CONSTANT)
    Q_PROPERTY(bool forceUpdate READ forceUpdate CONSTANT)
    Q_PROPERTY(QString apkPath READ apkPath CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY progressChanged)
    Q_PROPERTY(bool closeVisible READ closeVisible NOTIFY progressChanged)

public:
    static constexpr int kExitDelayMs = 500;

    UpdateDialog(AppVersionInfo info, bool forceUpdate, QString apkPath, QObject *parent = nullptr);

    // Opens the dialog over the page on top; the object lives until its route has gone.
    static UpdateDialog *open(const AppVersionInfo &info, bool forceUpdate, const QString &apkPath);

    const AppVersionInfo &info() const { return m_info; }
    QString version() const { return QString::fromStdString(m_info.version); }
    QString remindWord() const { return QString::fromStdString(m_info.remindWord); }
    bool forceUpdate() const { return m_forceUpdate; }
    QString apkPath() const { return m_apkPath; }
    // The home controller's download progress, followed while the dialog is shown.
    double progress() const;
    // The installer is complete and verified (not merely at progress 1), and no launch is under way.
    bool ready() const;
    // A forced update hides it only over an installer that is ready; an installer that could not
    // be launched never keeps the teacher from the class.
    bool closeVisible() const { return !(m_forceUpdate && ready()) || m_launchFailed; }
    bool isOpen() const { return m_routeId != 0; }
    // The installer is being checked before its launch, or has been handed to the system.
    bool isLaunching() const { return m_checking || m_launched; }

    Q_INVOKABLE void closeTapped();
    // A tap anywhere on the button's row.
    Q_INVOKABLE void buttonTapped();
    // Checks the installer (its digest and, where the program is signed, its signature; off the UI
    // thread), hands it to the system and ends the program; a failure leaves the dialog open (the
    // console says why). Taps while it runs, and after the system took the installer, do nothing.
    void _installApk();

signals:
    void progressChanged();
    void closed();

private:
    void attachRoute(quint64 routeId) { m_routeId = routeId; }
    void onRouteRemoved();

    AppVersionInfo m_info;
    bool m_forceUpdate;
    QString m_apkPath;
    void onChecked(const QString &path, const InstallerVerdict &verdict);

    QPointer<HomeController> m_home;
    quint64 m_routeId = 0;
    bool m_checking = false;
    bool m_launched = false;
    bool m_launchFailed = false;
};
