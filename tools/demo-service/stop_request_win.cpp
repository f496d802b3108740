// Stop requests on Windows: the console's control events (Ctrl+C, Ctrl+Break, closing), which
// arrive on a thread of their own, set an event that waitForStopRequest waits on.
#include "stop_request.h"

#include <windows.h>

namespace demo {

namespace {
HANDLE stopEvent()
{
    // Manual reset: once asked, the service stays asked.
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI onConsoleEvent(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        SetEvent(stopEvent());
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void prepareStopRequest()
{
    stopEvent();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void waitForStopRequest() { WaitForSingleObject(stopEvent(), INFINITE); }

void requestStop() { SetEvent(stopEvent()); }

} // namespace demo
