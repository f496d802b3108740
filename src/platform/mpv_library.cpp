#include "platform/mpv_library.h"

#include <QDebug>
#include <QLibrary>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace MpvLibrary {
namespace {

// The name mpv's own builds give the shared library: libmpv.so.2 on Linux, libmpv-2.dll on Windows.
#ifdef Q_OS_WIN
QLibrary *openLibrary() { return new QLibrary(QStringLiteral("libmpv-2")); }
#else
QLibrary *openLibrary() { return new QLibrary(QStringLiteral("mpv"), 2); }
#endif

std::atomic<const Functions *> g_loaded{nullptr};
std::once_flag g_once;

template <typename Pointer>
bool resolve(QLibrary &library, Pointer &slot, const char *name)
{
    slot = reinterpret_cast<Pointer>(library.resolve(name));
    if (!slot)
        qWarning() << "mpv: the library has no" << name;
    return slot != nullptr;
}

void loadOnce()
{
    // Kept for the life of the process: players and sounds come and go, the library stays.
    QLibrary *library = openLibrary();
    if (!library->load()) {
        qWarning() << "mpv: the library could not be loaded:" << library->errorString();
        return;
    }
    static Functions f;
    const bool all = resolve(*library, f.create, "mpv_create") && resolve(*library, f.initialize, "mpv_initialize")
                     && resolve(*library, f.terminate_destroy, "mpv_terminate_destroy")
                     && resolve(*library, f.set_option_string, "mpv_set_option_string")
                     && resolve(*library, f.set_property_async, "mpv_set_property_async")
                     && resolve(*library, f.get_property_string, "mpv_get_property_string")
                     && resolve(*library, f.get_property, "mpv_get_property")
                     && resolve(*library, f.set_property_string, "mpv_set_property_string")
                     && resolve(*library, f.observe_property, "mpv_observe_property")
                     && resolve(*library, f.command_async, "mpv_command_async")
                     && resolve(*library, f.command_node_async, "mpv_command_node_async")
                     && resolve(*library, f.set_wakeup_callback, "mpv_set_wakeup_callback")
                     && resolve(*library, f.wait_event, "mpv_wait_event")
                     && resolve(*library, f.error_string, "mpv_error_string") && resolve(*library, f.free, "mpv_free")
                     && resolve(*library, f.free_node_contents, "mpv_free_node_contents")
                     && resolve(*library, f.render_context_create, "mpv_render_context_create")
                     && resolve(*library, f.render_context_free, "mpv_render_context_free")
                     && resolve(*library, f.render_context_render, "mpv_render_context_render")
                     && resolve(*library, f.render_context_update, "mpv_render_context_update")
                     && resolve(*library, f.render_context_set_update_callback,
                                "mpv_render_context_set_update_callback");
    if (all)
        g_loaded.store(&f);
}

} // namespace

const Functions *load()
{
    std::call_once(g_once, loadOnce);
    return g_loaded.load();
}

const Functions &functions()
{
    const Functions *f = g_loaded.load();
    Q_ASSERT(f);
    return *f;
}

void preload()
{
    if (!g_loaded.load())
        QThreadPool::globalInstance()->start([] { load(); });
}

bool isLoaded() { return g_loaded.load() != nullptr; }

} // namespace MpvLibrary
