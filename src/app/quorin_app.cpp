#include "app/quorin_app.h"

#include "app/app_fonts.h"
#include "app/curves.h"
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/loading_overlay.h"
#include "app/navigator.h"
#include "app/wall_picture_provider.h"
#include "components/custom_dialog.h"
#include "components/solution_html/solution_html_widget.h"
#include "components/toast.h"
#include "components/touch_forward_area.h"
#include "platform/allocator_arenas.h"
#include "platform/app_brightness.h"
#include "platform/graphics_warmup.h"
#include "platform/platform_types.h"
#include "utils/agent.h"
#include "utils/outbox.h"
#include "utils/scheduler.h"
#include "utils/stacktrace/call_stack.h"
#include "utils/storage_service.h"
#include "utils/text_format.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <clocale>
#include <stdexcept>

namespace {

template<typename T>
void registerSingleton(const char *name, T *object)
{
    qmlRegisterSingletonInstance<T>("Quorin", 1, 0, name, object);
}

NavigatorObserver *g_pageStackObserver = nullptr;

// After the last page left, long enough for the page stack's transition and the page's deferred deletion.
constexpr int kReturnFreedAfterMs = 3000;

} // namespace

QuorinApp::QuorinApp(QObject *parent)
    : QObject(parent)
{
}

QuorinApp::~QuorinApp()
{
    if (g_pageStackObserver)
        Navigator::instance()->removeObserver(g_pageStackObserver);
    InstanceRegistry::instance()->clear();
    Navigator::instance()->reset();
}

void QuorinApp::setPageStackObserver(NavigatorObserver *observer)
{
    g_pageStackObserver = observer;
}

void QuorinApp::prepareProcess()
{
    // Before any thread allocates.
    limitAllocatorArenas();
    // The video player renders through OpenGL inside the scene graph; this has to be decided
    // before the first window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Render on the GUI thread. On virtual displays and software OpenGL the threaded loop
    // stalled animations (a dialog stuck at its first frame); the basic loop runs them
    // smoothly everywhere, and the video player then renders on the same thread as its
    // events arrive. A user may still choose another loop through the environment.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    // Small pictures (icons, the logo, covers) share atlas textures, which the scene graph makes
    // the next power of two above the window: 2048 × 2048, 16 MB held from the first frame for a
    // few icons. A 512 × 512 atlas (1 MB) takes pictures up to 256 pixels; larger ones get
    // textures of their own size, and a full atlas is followed by another.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH") && qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void QuorinApp::registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerSingleton("DesignScale", DesignScale::instance());
    qmlRegisterSingletonInstance<DesignScale>("Quorin.Scale", 1, 0, "DesignScale", DesignScale::instance());
    registerSingleton("Navigator", Navigator::instance());
    registerSingleton("Registry", InstanceRegistry::instance());
    registerSingleton("Loading", LoadingOverlay::instance());
    registerSingleton("Toasts", ToastModel::instance());
    static Curves curves;
    registerSingleton("Curves", &curves);
    static TextFormatHelper textFormat;
    registerSingleton("TextFormat", &textFormat);
    qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/qml/components/S.qml")), "Quorin", 1, 0, "S");
    qmlRegisterUncreatableType<CustomDialog>("Quorin", 1, 0, "CustomDialogModel", QStringLiteral("opened from C++"));
    registerSolutionHtmlTypes();
    registerPlatformTypes();
    registerSingleton("AppBrightness", AppBrightness::instance());
    registerTouchForwardArea();
}

bool QuorinApp::start()
{
    // What the first screen can have begun beside the rest of the start-up.
    Navigator::prepareRoute(QString::fromLatin1(kFirstRoute));
    // The first screen's first request (its usage tick) would otherwise load them.
    Agent::loadTlsInBackground();
    // Window preparation: a failure here is not fatal; the window then keeps Qt's defaults.
    try {
        m_windowServiceReady = prepareWindow();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Window manager initialization failed (not critical on mobile): " + QString::fromUtf8(e.what());
    }

    // A desktop has no immersive system UI mode; nothing to ask for.

    switch (StorageService::init()) {
    case StorageService::InitResult::Ok:
        break;
    case StorageService::InitResult::NotWritable:
    case StorageService::InitResult::Unreadable:
        showFatal(QStringLiteral("无法打开本机设置文件：\n%1\n\n请确认该文件夹存在且可以写入，然后重新打开 Quorin双师。")
                      .arg(StorageService::filePath()));
        return false;
    }
    // What the service was still owed when the program last ended goes out from here on.
    Outbox::instance().open();

    // The video player parses numbers with the C locale whatever the system language is.
    std::setlocale(LC_NUMERIC, "C");

    // Desktop windows have no orientation to lock: landscape is the only way they are shown.
    return loadRootView();
}

bool QuorinApp::prepareWindow()
{
    if (!QGuiApplication::primaryScreen())
        throw std::runtime_error("no screen is available");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    AppFonts::install();
    return true;
}

bool QuorinApp::loadRootView()
{
    registerQmlTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImageProvider(QString::fromLatin1(WallPictureProvider::kId), new WallPictureProvider);
    // Loading the view makes the window, and with it the driver's set-up for the window's display.
    GraphicsWarmUp::wait();
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/app/Main.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        showFatal(QStringLiteral("界面加载失败，请重新安装 Quorin双师。"));
        return false;
    }
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window) {
        showFatal(QStringLiteral("界面加载失败，请重新安装 Quorin双师。"));
        return false;
    }
    connect(m_window, &QQuickWindow::frameSwapped, this, &QuorinApp::firstFrameDrawn, Qt::SingleShotConnection);
    // Only error entries read the program's debug information (their whole call stack). It is
    // read ahead on a background thread, but only once the first page is on screen: on a
    // two-core machine the decompression competes with everything the first frame needs.
    connect(this, &QuorinApp::firstFrameDrawn, this, [] { CallStack::warmUpInBackground(); }, Qt::SingleShotConnection);
    // Decoded ahead for a screen that did not take it (another one came first): not kept.
    connect(this, &QuorinApp::firstFrameDrawn, this, [] { WallPictureProvider::dropAhead(); }, Qt::SingleShotConnection);
    // The window's context now holds the driver.
    connect(this, &QuorinApp::firstFrameDrawn, this, [] { GraphicsWarmUp::release(); }, Qt::SingleShotConnection);
    auto syncScale = [this]() { DesignScale::instance()->setWindowSize(m_window->width(), m_window->height()); };
    connect(m_window, &QWindow::widthChanged, this, syncScale);
    connect(m_window, &QWindow::heightChanged, this, syncScale);

    if (g_pageStackObserver)
        Navigator::instance()->addObserver(g_pageStackObserver);
    // A screen that was left has let go of its pictures, players and textures once its page has gone, after the
    // page stack's transition. The allocator is then asked to hand the freed memory back, off the UI thread.
    // Resource upkeep, not a rule of the program: real time.
    m_returnFreed = new QTimer(this);
    m_returnFreed->setSingleShot(true);
    m_returnFreed->setInterval(kReturnFreedAfterMs);
    connect(m_returnFreed, &QTimer::timeout, this, [] { QThreadPool::globalInstance()->start([] { returnFreedMemory(); }); });
    connect(Navigator::instance(), &Navigator::routeHidden, m_returnFreed, [this](quint64, bool dialog) {
        if (!dialog)
            m_returnFreed->start();
    });
    Navigator::instance()->pushNamed(QString::fromLatin1(kFirstRoute));

    if (m_windowServiceReady)
        applyWindowOptions();
    else
        m_window->show();
    syncScale();
    return true;
}

void QuorinApp::applyWindowOptions()
{
    QQuickWindow *w = m_window;
    w->setTitle(QString::fromUtf8(kTitle));
    // Normal title bar with minimise and close; the maximise button is left out on purpose.
    w->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    w->resize(1920, 1080);
    if (QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        w->setPosition(avail.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    w->requestActivate();
    w->showMaximized();
    // Without a window manager (kiosk sessions, virtual displays) nobody honours the
    // maximise request; fill the screen ourselves so the layout still fits it.
    QPointer<QQuickWindow> guard(w);
    Scheduler::instance()->singleShot(300, w, [guard]() {
        if (!guard || guard->visibility() == QWindow::FullScreen)
            return;
        QScreen *screen = guard->screen();
        if (!screen)
            return;
        const QRect avail = screen->availableGeometry();
        if (guard->geometry().width() > avail.width() || guard->geometry().height() > avail.height()
            || (guard->windowStates() & Qt::WindowMaximized && guard->geometry() != avail
                && guard->frameGeometry() == guard->geometry()))
            guard->setGeometry(avail);
    });
}

void QuorinApp::showFatal(const QString &message)
{
    qCritical().noquote() << message;
    registerQmlTypes();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->setInitialProperties({{QStringLiteral("fatalMessage"), message}});
    GraphicsWarmUp::wait();
    m_engine->load(QUrl(QStringLiteral("qrc:/qml/app/FatalWindow.qml")));
}
