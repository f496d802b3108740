// Faults on Windows are structured exceptions: the filter for those no one handled writes the report and lets the
// system go on as it would have (Windows Error Reporting, the end of the program).
#include "utils/log_file/crash_report.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {

CrashReport::Writer g_writer = nullptr;
std::atomic<bool> g_reported{false};

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS *info)
{
    if (!g_reported.exchange(true) && g_writer) {
        const unsigned long code =
            info && info->ExceptionRecord ? static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode) : 0UL;
        char what[64];
        const char *name = code == EXCEPTION_ACCESS_VIOLATION    ? " (invalid memory access)"
                           : code == EXCEPTION_STACK_OVERFLOW    ? " (stack overflow)"
                           : code == EXCEPTION_INT_DIVIDE_BY_ZERO ? " (division by zero)"
                                                                  : "";
        std::snprintf(what, sizeof what, "exception 0x%08lX%s", code, name);
        g_writer(what);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void CrashReport::install(Writer writer)
{
    g_writer = writer;
    SetUnhandledExceptionFilter(onUnhandledException);
}
