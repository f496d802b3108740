#include "platform/graphics_warmup.h"

#include <QByteArray>
#include <QtGlobal>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <thread>

namespace GraphicsWarmUp {
namespace {

std::thread g_worker;
// Written by the worker, read after it has been joined.
EGLDisplay g_display = EGL_NO_DISPLAY;

bool worthDoing()
{
    // Another platform plugin (offscreen, a framebuffer) may never load the display's driver.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

void start()
{
    if (g_worker.joinable() || !worthDoing())
        return;
    // Setting up an EGL display loads the driver the window's context will use (Mesa picks the machine's graphics
    // device, or its software rasteriser where there is none) with its libraries; they stay loaded while the
    // display is held. A display without a window system: the program's one connection to the window system stays
    // Qt's (a second one, made here while Qt made its own, now and then kept Qt's from being made at all on a virtual
    // X server that resets between clients). Another vendor's EGL that does not know this platform gives no display:
    // nothing is loaded ahead then.
    g_worker = std::thread([] {
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor))
            g_display = display;
        eglReleaseThread();
    });
}

void wait()
{
    if (g_worker.joinable())
        g_worker.join();
}

void release()
{
    wait();
    if (g_display != EGL_NO_DISPLAY) {
        eglTerminate(g_display);
        g_display = EGL_NO_DISPLAY;
    }
}

} // namespace GraphicsWarmUp
