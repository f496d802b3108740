// The anchor of the start-up and memory benchmarks: the least a Qt Quick program pays for one
// full-screen window with a line of text, started the way Quorin starts (same graphics API,
// same render loop), and linking nothing but Qt Quick.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
Window {
    width: 1920; height: 1080; visible: true; color: "#1d5fa8"
    Text { anchors.centerIn: parent; text: "Quorin"; color: "white"; font.pixelSize: 48 }
}
)");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
