// Faults on Linux are signals: a handler on a stack of its own (a stack that overflowed has no room left for it)
// writes the report and gives the signal back to the system, which ends the program with it as before.
#include "utils/log_file/crash_report.h"

#include <atomic>
#include <csignal>
#include <vector>

#include <unistd.h>

namespace {

CrashReport::Writer g_writer = nullptr;
std::atomic<bool> g_reported{false};

const char *nameOf(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic fault)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    default:
        return "fatal signal";
    }
}

void onFatalSignal(int signal)
{
    if (!g_reported.exchange(true) && g_writer) {
        // Should writing hang (the thread that crashed held a lock the writing needs), the program still ends.
        alarm(5);
        g_writer(nameOf(signal));
    }
    // The handler was reset to the default as it was entered: the signal, raised again, ends the program.
    std::raise(signal);
}

} // namespace

void CrashReport::install(Writer writer)
{
    g_writer = writer;
    static std::vector<char> stack(256 * 1024);
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    sigaltstack(&alternate, nullptr);

    struct sigaction action{};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}
