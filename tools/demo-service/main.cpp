// quorin-demo-service: a loopback stand-in for the classroom service, with a sample school and its media.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crypto.h"
#include "http_server.h"
#include "school.h"
#include "service.h"
#include "stop_request.h"
#include "switches.h"

#ifndef QUORIN_DEMO_MEDIA_DIR
#define QUORIN_DEMO_MEDIA_DIR "demo-media"
#endif

namespace {

constexpr const char *installerFile = "veltrano-setup.exe";

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: quorin-demo-service --port N [--media-dir DIR] [--fail FUNC=MODE[,key=value...]]...\n"
                 "                           [--latest-version V] [--force-update] [--now YYYY-MM-DDTHH:MM:SS] [--quiet]\n"
                 "  --port N            port on 127.0.0.1 (0 picks a free one)\n"
                 "  --media-dir DIR     generated media (default %s)\n"
                 "  --fail FUNC=MODE    failure switch, e.g. index=refuse,errno=5 or hd=throttle,bytes_per_sec=50000\n"
                 "  --latest-version V  clients older than V are offered the installer (default 1.0.0)\n"
                 "  --force-update      the offered update cannot be declined\n"
                 "  --now TIME          the service's clock starts at this local time and runs on from there\n"
                 "                      (the week's schedule is made around it; default: the real time)\n"
                 "  --quiet             no request log on stderr\n",
                 QUORIN_DEMO_MEDIA_DIR);
}

} // namespace

int main(int argc, char **argv)
{
    int port = -1;
    std::string mediaDir = QUORIN_DEMO_MEDIA_DIR;
    bool quiet = false;
    demo::UpdateOffer offer;
    offer.fileName = installerFile;
    demo::FailureSwitches switches;
    std::time_t clockOffset = 0;

    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        auto value = [&](const char *name) -> std::string {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "%s needs a value\n", name);
                std::exit(2);
            }
            return args[++i];
        };
        if (arg == "--port") {
            port = std::atoi(value("--port").c_str());
        } else if (arg == "--media-dir") {
            mediaDir = value("--media-dir");
        } else if (arg == "--fail") {
            std::string error;
            auto failure = demo::FailureSwitches::parseFlag(value("--fail"), &error);
            if (!failure) {
                std::fprintf(stderr, "--fail: %s\n", error.c_str());
                return 2;
            }
            switches.set(*failure);
        } else if (arg == "--latest-version") {
            offer.version = value("--latest-version");
        } else if (arg == "--force-update") {
            offer.force = true;
        } else if (arg == "--now") {
            const std::string text = value("--now");
            std::tm local{};
            std::istringstream in(text);
            in >> std::get_time(&local, "%Y-%m-%dT%H:%M:%S");
            if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
                std::fprintf(stderr, "--now: expected YYYY-MM-DDTHH:MM:SS, got %s\n", text.c_str());
                return 2;
            }
            local.tm_isdst = -1;
            clockOffset = std::mktime(&local) - std::time(nullptr);
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (port < 0 || port > 65535) {
        usage(stderr);
        return 2;
    }
    if (!std::filesystem::is_directory(mediaDir))
        std::fprintf(stderr, "warning: media folder %s does not exist; videos and pictures will be missing\n",
                     mediaDir.c_str());

    // Before the server's worker threads exist: a stop request reaches the waiter below only.
    demo::prepareStopRequest();

    const std::string installer = mediaDir + "/download/" + installerFile;
    std::error_code error;
    const auto installerSize = std::filesystem::file_size(installer, error);
    demo::School school;
    demo::Service service(school, offer, demo::md5OfFile(installer),
                          error ? 0 : static_cast<long long>(installerSize));
    service.setClockOffset(clockOffset);
    demo::DemoServer server(service, switches, mediaDir, quiet);

    const int bound = server.bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    const demo::DemoLogin login = demo::School::demoLogin();
    // Tests read the first line to learn the port: it must come first and be flushed at once.
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    // The demo account is public sample data, printed so a new user can sign in; real accounts never are.
    std::printf("demo login: %s / %s\n", login.mobile.c_str(), login.password.c_str());
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread waiter([&server, &finished, quiet] {
        demo::waitForStopRequest();
        if (finished)
            return;
        server.stop();
        // Requests in progress end at once (slow replies and throttled files watch for the stop); what can remain
        // are idle keep-alive connections, which the server would otherwise wait out for seconds.
        for (int i = 0; i < 50 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished) {
            if (!quiet)
                std::fprintf(stderr, "demo service stopped\n");
            std::fflush(nullptr);
            std::_Exit(0);
        }
    });
    const bool ok = server.run();
    finished = true;
    // run() also returns when the server fails: wake the waiter if it still waits.
    demo::requestStop();
    waiter.join();
    if (!quiet)
        std::fprintf(stderr, "demo service stopped\n");
    return ok ? 0 : 1;
}
