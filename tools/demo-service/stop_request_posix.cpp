// Stop requests on Linux: SIGTERM and SIGINT, taken by one thread with sigwait so that every other
// thread (the server's workers) never sees them.
#include "stop_request.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace demo {

namespace {
sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}
} // namespace

void prepareStopRequest()
{
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void waitForStopRequest()
{
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
}

void requestStop()
{
    // Process-wide: it wakes the waiter if it still waits, and stays blocked and pending otherwise.
    kill(getpid(), SIGTERM);
}

} // namespace demo
