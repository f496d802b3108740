#include "app/quorin_app.h"
#include "instance/single_instance.h"
#include "platform/graphics_warmup.h"
#include "platform/program_path.h"
#include "screens.h"
#include "utils/config.h"
#include "utils/log_file/log_file.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Flags are read before anything else so that a mistake is reported even where no
    // display can be opened.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString error;
    bool help = false;
    const QString programDir = QString::fromStdU16String(programDirectory().u16string());
    const auto config = AppConfig::load(args, AppConfig::findIniFile(programDir), &error, &help);
    if (help) {
        std::fputs(AppConfig::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!config) {
        std::fprintf(stderr, "quorin: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    AppConfig::setCurrent(*config);
    // Beside the rest of start-up, the display's driver is loaded ahead of the first window.
    GraphicsWarmUp::start();

    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorin"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORIN_VERSION));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(QuorinApp::kTitle));
    // One program per user: a second start brings the first one's window forward and ends.
    SingleInstance instance;
    if (instance.claim(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)) ==
        SingleInstance::Claim::AnotherRunning) {
        std::fputs("quorin: 程序已在运行，已切换到正在运行的窗口\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    // A windowed program has no console on Windows: what the running program logs also goes to a file that support
    // can read.
    LogFile::start();

    registerScreens();
    QuorinApp root;
    QObject::connect(&instance, &SingleInstance::activationRequested, &root, [&root] {
        std::fputs("quorin: 再次启动，已切换到本窗口\n", stdout);
        std::fflush(stdout);
        QQuickWindow *window = root.window();
        if (!window)
            return;
        if (window->visibility() == QWindow::Minimized || !window->isVisible())
            window->showMaximized();
        window->raise();
        window->requestActivate();
    });
    const bool started = root.start();
    // The reason is on screen (when a window could be shown); leave once it is closed.
    const int code = started || (root.engine() && !root.engine()->rootObjects().isEmpty()) ? app.exec() : 0;
    GraphicsWarmUp::release();
    LogFile::stop();
    return started ? code : 1;
}
