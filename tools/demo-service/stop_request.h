// How the demo service is asked to stop: SIGTERM or SIGINT on Linux, Ctrl+C, Ctrl+Break or the
// console's closing on Windows (stop_request_<platform>.cpp).
#pragma once

namespace demo {

// Before any thread is started: the stop requests are kept for waitForStopRequest alone.
void prepareStopRequest();
// Blocks until the service is asked to stop, or until requestStop.
void waitForStopRequest();
// Ends waitForStopRequest from inside the service.
void requestStop();

} // namespace demo
