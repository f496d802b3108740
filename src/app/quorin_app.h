#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include <QQuickWindow>

class NavigatorObserver;
class QTimer;
class QQmlApplicationEngine;

// The root of the program: runs the start-up sequence and owns the QML engine and the
// window. Created once by main(); GUI tests create one the same way.
class QuorinApp : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Quorin双师";
    // The screen every start opens on.
    static constexpr const char *kFirstRoute = "login";

    explicit QuorinApp(QObject *parent = nullptr);
    ~QuorinApp() override;

    // Steps 2 to 6 of start-up (the application object exists already). Returns false when
    // the program cannot go on; the reason has been shown to the user.
    bool start();

    QQuickWindow *window() const { return m_window; }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }

    // Things to do once before any QGuiApplication exists.
    static void prepareProcess();
    // The shell's QML types (scale, page stack, registry, dialogs, toasts, platform items), for
    // the app and for GUI tests. Screens register their own types and routes.
    static void registerQmlTypes();
    // Follows the page stack from the moment the root view is loaded until the app goes.
    static void setPageStackObserver(NavigatorObserver *observer);

signals:
    // The first frame of the first page has been drawn.
    void firstFrameDrawn();

private:
    bool prepareWindow();
    bool loadRootView();
    void applyWindowOptions();
    void showFatal(const QString &message);

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QTimer *m_returnFreed = nullptr;
    bool m_windowServiceReady = false;
};
