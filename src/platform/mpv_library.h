// libmpv, loaded when the first player or sound needs it instead of at program start. It brings in some two hundred
// libraries (FFmpeg with its codecs, the audio and video outputs) that the sign-in and home screens never use, and
// every library loaded before the first frame is a library the loader resolves symbols against for every plugin
// opened after it.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

namespace MpvLibrary {

// The libmpv functions the program calls, in the C API's own names.
struct Functions
{
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_set_property_async) set_property_async;
    decltype(&::mpv_get_property_string) get_property_string;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_set_property_string) set_property_string;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_command_async) command_async;
    decltype(&::mpv_command_node_async) command_node_async;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_error_string) error_string;
    decltype(&::mpv_free) free;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_update) render_context_update;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
};

// Loads libmpv once (from any thread) and returns its functions; null when it cannot be loaded or lacks one of
// them, which is logged once. A player without libmpv behaves as one whose core could not be created.
const Functions *load();

// The functions of the library already loaded: only for code that holds an mpv handle, which exists only once
// load() has succeeded.
const Functions &functions();

// Starts loading on a background thread, so that the first lesson does not wait for it.
void preload();

// Whether the library has been loaded into the process (for tests and benchmarks).
bool isLoaded();

} // namespace MpvLibrary
