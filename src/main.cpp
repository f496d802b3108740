#include "app/quorin_app.h"
#include "utils/config.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include <cstdio>

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorin"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORIN_VERSION));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(QuorinApp::kTitle));

    QString error;
    bool help = false;
    const auto config = AppConfig::load(QGuiApplication::arguments().mid(1), {}, &error, &help);
    if (help) {
        std::fputs(AppConfig::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!config) {
        std::fprintf(stderr, "quorin: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    AppConfig::setCurrent(*config);

    QuorinApp root;
    if (!root.start()) {
        // The reason is on screen (when a window could be shown); leave once it is closed.
        if (root.engine() && !root.engine()->rootObjects().isEmpty())
            app.exec();
        return 1;
    }
    return app.exec();
}
