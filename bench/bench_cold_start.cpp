// Cold start to the first drawn frame, for the real program ("app") and for a bare Qt Quick
// window started the same way ("bare"). Prints the wall-clock moment of the first frame in
// milliseconds since the epoch and exits; bench/cold_start.py turns that into figures.
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "screens.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {
void report()
{
    std::printf("first-frame-epoch-ms %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
} // namespace

int main(int argc, char *argv[])
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);

    if (bare) {
        QQmlApplicationEngine engine;
        engine.loadData("import QtQuick\nWindow { width: 1920; height: 1080; visible: true;"
                        " Rectangle { anchors.fill: parent; color: '#1E2B2A' } }");
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (!window)
            return 1;
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, report, Qt::SingleShotConnection);
        return app.exec();
    }

    registerScreens();

    QuorinApp root;
    QObject::connect(&root, &QuorinApp::firstFrameDrawn, &app, report, Qt::SingleShotConnection);
    if (!root.start())
        return 1;
    return app.exec();
}
