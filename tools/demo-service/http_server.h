// The demo service's HTTP face: the call endpoint, the media file server and the test-control endpoints.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "request_log.h"
#include "service.h"
#include "switches.h"

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace demo {

class DemoServer {
public:
    DemoServer(Service &service, FailureSwitches &switches, std::string mediaDir, bool quiet);
    ~DemoServer();

    // Binds 127.0.0.1:port (0 picks a free port); returns the bound port, or -1.
    int bind(int port);
    // Serves until stop() is called from another thread.
    bool run();
    void stop();
    // Every connection fails for the given time, as on a network that has gone away: what is under way is cut,
    // new connections are refused (nobody listens on the port); the admin endpoints too.
    // The connection from sparedPort (the one asking, when above 0) is left to receive its answer.
    void beginOutage(long long milliseconds, int sparedPort = 0);

private:
    std::string baseUrl() const;
    void handleCall(const httplib::Request &req, httplib::Response &res);
    void serveFile(const std::string &target, const httplib::Request &req, httplib::Response &res);
    void handleAdminFail(const httplib::Request &req, httplib::Response &res);
    void handleAdminUpdate(const httplib::Request &req, httplib::Response &res);
    void log(const std::string &line) const;

    Service &service_;
    FailureSwitches &switches_;
    RequestLog requests_;
    const std::string mediaDir_;
    const bool quiet_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
};

} // namespace demo
