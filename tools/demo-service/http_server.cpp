#include "http_server.h"

#include "crypto.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "connection_cut.h"

namespace demo {

namespace {

const char *jsonType = "application/json; charset=utf-8";

// Sleeps that end early when the server shuts down, so slow and throttled replies never hold up SIGTERM.
std::mutex sleepMutex;
std::condition_variable sleepWake;
std::atomic<bool> stopping{false};

// An outage cuts everything that is under way as well as refusing new connections: slow replies and files
// being sent watch this as they watch the stop.
using SteadyClock = std::chrono::steady_clock;
std::atomic<SteadyClock::rep> outageUntil{0};
std::atomic<int> outagesBegun{0};

bool inOutage()
{
    return SteadyClock::now().time_since_epoch().count() < outageUntil.load();
}

bool pause(long long milliseconds)
{
    std::unique_lock lock(sleepMutex);
    return !sleepWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                               [] { return stopping.load() || inOutage(); });
}

std::string dump(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void sendJson(httplib::Response &res, const Json &value, int status = 200)
{
    res.status = status;
    res.set_content(dump(value), jsonType);
}

void sendHtmlError(httplib::Response &res, int status)
{
    res.status = status;
    res.set_content("<!DOCTYPE html>\n<html><head><title>" + std::to_string(status) +
                        " Internal Server Error</title></head>\n<body><h1>Internal Server Error</h1>\n"
                        "<p>The server encountered an internal error and was unable to complete your request.</p>\n"
                        "</body></html>\n",
                    "text/html; charset=utf-8");
}

// Headers go out, then the connection closes before the body: the client sees a transport failure.
void dropConnection(httplib::Response &res, const char *type)
{
    res.set_content_provider(
        1024, type, [](size_t, size_t, httplib::DataSink &) { return false; });
}

std::string mimeType(const std::string &path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    if (ext == ".mp4")
        return "video/mp4";
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".svg")
        return "image/svg+xml";
    if (ext == ".html")
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

// SHA-256 digests of the media files, computed once per file and state.
std::string fileDigest(const std::string &path)
{
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::string, std::string>> digests; // path -> (state, digest)
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const auto written = std::filesystem::last_write_time(path, error);
    if (error)
        return {};
    const std::string state =
        std::to_string(size) + ":" + std::to_string(written.time_since_epoch().count());
    {
        std::lock_guard lock(mutex);
        const auto known = digests.find(path);
        if (known != digests.end() && known->second.first == state)
            return known->second.second;
    }
    const std::string digest = sha256OfFileBase64(path);
    std::lock_guard lock(mutex);
    digests[path] = {state, digest};
    return digest;
}

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

DemoServer::DemoServer(Service &service, FailureSwitches &switches, std::string mediaDir, bool quiet)
    : service_(service), switches_(switches), mediaDir_(std::move(mediaDir)), quiet_(quiet),
      server_(std::make_unique<httplib::Server>())
{
    httplib::Server &svr = *server_;
    // Slow replies and throttled videos hold a worker each; keep enough for a player, a download and the calls.
    svr.new_task_queue = [] { return new httplib::ThreadPool(24); };
    svr.set_payload_max_length(8 * 1024 * 1024);

    // A request that still arrives during an outage (on a connection accepted just before it) is cut like
    // the rest, whatever it asks for.
    svr.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        if (!inOutage())
            return httplib::Server::HandlerResponse::Unhandled;
        log(req.method + " " + req.path + " [outage: connection cut]");
        cutConnections(port_, req.remote_port);
        return httplib::Server::HandlerResponse::Handled;
    });
    svr.Post("/veltrano/f.php", [this](const httplib::Request &req, httplib::Response &res) { handleCall(req, res); });
    svr.Get(R"(/(hd|sd|covers|images|site|download)(/.*)?)",
            [this](const httplib::Request &req, httplib::Response &res) { serveFile(req.matches[1], req, res); });

    svr.Post("/admin/fail", [this](const httplib::Request &req, httplib::Response &res) { handleAdminFail(req, res); });
    svr.Get("/admin/fail", [this](const httplib::Request &, httplib::Response &res) {
        sendJson(res, {{"ok", true}, {"switches", switches_.toJson()}});
    });
    svr.Post("/admin/outage", [this](const httplib::Request &req, httplib::Response &res) {
        const Json body = Json::parse(req.body, nullptr, false);
        const Json seconds = body.is_object() ? body.value("seconds", Json()) : Json();
        if (!seconds.is_number() || seconds.get<double>() <= 0 || seconds.get<double>() > 3600) {
            sendJson(res, {{"ok", false}, {"error", "expected {\"seconds\": N} with 0 < N <= 3600"}}, 400);
            return;
        }
        const auto ms = static_cast<long long>(seconds.get<double>() * 1000);
        log("admin: outage for " + std::to_string(ms) + " ms");
        sendJson(res, {{"ok", true}, {"ms", ms}});
        beginOutage(ms, req.remote_port);
    });
    svr.Post("/admin/update",
             [this](const httplib::Request &req, httplib::Response &res) { handleAdminUpdate(req, res); });
    svr.Post("/admin/reset", [this](const httplib::Request &, httplib::Response &res) {
        switches_.reset();
        requests_.clear();
        service_.resetUpdateOffer();
        log("admin: reset");
        sendJson(res, {{"ok", true}});
    });
    svr.Get("/admin/requests",
            [this](const httplib::Request &, httplib::Response &res) { sendJson(res, requests_.toJson()); });
    svr.Get("/", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content("Quorin demo service\n\nservice:   " + baseUrl() + "/veltrano/f.php\nHD host:   " + baseUrl() +
                            "/hd\nSD host:   " + baseUrl() + "/sd\nsite base: " + baseUrl() + "/site/\n",
                        "text/plain; charset=utf-8");
    });
}

DemoServer::~DemoServer() = default;

int DemoServer::bind(int port)
{
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    return port_;
}

bool DemoServer::run()
{
    for (int outagesSeen = 0;; outagesSeen = outagesBegun) {
        const bool ok = server_->listen_after_bind();
        // Connections kept open from before an outage can hold the return for a few seconds: a short outage may
        // be over by now, and the port is taken again all the same.
        if (stopping || outagesBegun == outagesSeen)
            return ok;
        // An outage: nobody listens on the port (connections are refused) until it is over, then the same port
        // is taken again.
        {
            std::unique_lock lock(sleepMutex);
            sleepWake.wait(lock, [] { return stopping.load() || !inOutage(); });
        }
        if (stopping)
            return true;
        bool bound = false;
        for (int attempt = 0; attempt < 50 && !bound && !stopping; ++attempt) {
            bound = server_->bind_to_port("127.0.0.1", port_);
            if (!bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!bound)
            return stopping.load();
        log("outage over: listening again");
    }
}

void DemoServer::beginOutage(long long milliseconds, int sparedPort)
{
    const auto until = (SteadyClock::now() + std::chrono::milliseconds(milliseconds)).time_since_epoch().count();
    auto current = outageUntil.load();
    while (current < until && !outageUntil.compare_exchange_weak(current, until)) {
    }
    ++outagesBegun;
    // Waking every pause cuts slow replies and throttled files; closing the listening socket refuses new
    // connections. The waiter in run() wakes again once the outage is over.
    sleepWake.notify_all();
    // Nobody listens from now on; the connections already open are cut once the asking one has its answer.
    server_->stop();
    std::thread([this, milliseconds, sparedPort] {
        // The connection that asked for the outage still has its answer to receive; it closes after that.
        cutConnections(port_, -sparedPort);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        sleepWake.notify_all();
    }).detach();
}

void DemoServer::stop()
{
    {
        std::lock_guard lock(sleepMutex);
        stopping = true;
    }
    sleepWake.notify_all();
    server_->stop();
}

std::string DemoServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void DemoServer::log(const std::string &line) const
{
    if (quiet_)
        return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void DemoServer::handleCall(const httplib::Request &req, httplib::Response &res)
{
    // The envelope follows "param=" unencoded and may hold raw '&' and '%': take the raw body, never the
    // form-decoded fields.
    const std::string &body = req.body;
    const auto at = body.find("param=");
    const Json envelope = at == std::string::npos ? Json(nullptr)
                                                  : Json::parse(body.substr(at + 6), nullptr, false);

    std::vector<std::pair<std::string, Json>> calls;
    bool wellFormed = envelope.is_object() && envelope.contains("funcs") && envelope["funcs"].is_array() &&
                      !envelope["funcs"].empty();
    if (wellFormed) {
        for (const Json &call : envelope["funcs"]) {
            if (!call.is_object() || !call.contains("func") || !call["func"].is_string()) {
                wellFormed = false;
                break;
            }
            const auto param = call.find("param");
            calls.emplace_back(call["func"].get<std::string>(),
                               param != call.end() && param->is_object() ? *param : Json::object());
        }
    }
    std::optional<std::string> token;
    if (wellFormed && envelope.contains("token") && envelope["token"].is_string())
        token = envelope["token"].get<std::string>();

    Json funcs = Json::array();
    for (const auto &call : calls)
        funcs.push_back(call.first);
    requests_.addCall({{"func", calls.empty() ? std::string() : calls.front().first},
                       {"funcs", funcs},
                       {"param", calls.empty() ? Json(nullptr) : maskSecrets(calls.front().second)},
                       {"body", maskSecrets(body)},
                       {"content_type", req.get_header_value("Content-Type")},
                       {"token_sent", token.has_value()},
                       {"token_valid", token && service_.tokenValid(*token)},
                       {"time_ms", nowMs()}});
    log("POST /veltrano/f.php " + dump(funcs) + " " + (calls.empty() ? "" : dump(maskSecrets(calls.front().second))));

    if (!wellFormed) {
        sendJson(res, {{"status", 400}, {"message", "请求格式错误"}, {"token", nullptr}, {"data", Json::object()}});
        return;
    }

    std::optional<Failure> failure;
    for (const auto &call : calls)
        if ((failure = switches_.take(call.first)))
            break;
    if (failure) {
        log("  failure switch: " + dump(failure->toJson()));
        if (failure->mode == "slow") {
            // A reply parked when an outage begins is cut with it.
            if (!pause(failure->number("delay_ms", 3000)) && inOutage()) {
                cutConnections(port_, req.remote_port);
                return;
            }
        } else if (failure->mode == "html") {
            sendHtmlError(res, static_cast<int>(failure->number("status", 500)));
            return;
        } else if (failure->mode == "drop") {
            dropConnection(res, jsonType);
            return;
        } else if (failure->mode == "redirect") {
            // By default to the same service under another origin ("localhost" for "127.0.0.1"): a client that
            // follows it posts the body here again, which the request log shows.
            res.status = static_cast<int>(failure->number("status", 307));
            res.set_header("Location", failure->text("location", "http://localhost:" + std::to_string(port_) +
                                                                     "/veltrano/f.php"));
            return;
        } else if (failure->mode == "status") {
            sendJson(res,
                     {{"status", failure->number("status", 401)},
                      {"message", failure->text("message", "登录已过期，请重新登录")},
                      {"token", nullptr},
                      {"data", Json::object()}},
                     static_cast<int>(failure->number("http_status", 200)));
            return;
        }
    }

    Json data = Json::object();
    std::optional<std::string> nextToken = token;
    for (const auto &[func, param] : calls) {
        if (failure && failure->target == func && failure->mode == "refuse") {
            data[func] = refusal(static_cast<int>(failure->number("errno", 1)),
                                 failure->text("errmsg", "演示服务拒绝了本次请求"));
            continue;
        }
        if (failure && failure->target == func && failure->mode == "no_reply")
            continue;
        CallOutcome outcome = service_.call(func, param, token, baseUrl());
        data[func] = std::move(outcome.reply);
        nextToken = outcome.token;
    }
    if (failure && failure->mode == "token_null")
        nextToken.reset();
    Json reply = {{"status", 200},
                     {"message", "success"},
                     {"token", nextToken ? Json(*nextToken) : Json(nullptr)},
                     {"data", data}};
    if (failure && failure->mode == "crowd") {
        // The function's answer with `students` (400000) generated students in place of its "members".
        Json &answers = reply["data"];
        const auto answer = answers.find(failure->target);
        if (answer != answers.end() && answer->is_object() && answer->contains("data") && (*answer)["data"].is_object()) {
            Json crowd = Json::array();
            const long long count = failure->number("students", 400000);
            for (long long i = 1; i <= count; ++i)
                crowd.push_back({{"id", 500000 + i}, {"name", "学生" + std::to_string(i)}});
            (*answer)["data"]["members"] = std::move(crowd);
        }
    }
    if (failure && failure->mode == "huge") {
        // The normal reply with a text of `bytes` bytes beside it.
        reply["padding"] = std::string(static_cast<size_t>(failure->number("bytes", 50LL * 1024 * 1024)), 'x');
    }
    if (failure && failure->mode == "trickle") {
        // The normal reply, one byte every `interval_ms` (1000): a reply that is always on its way.
        auto text = std::make_shared<std::string>(dump(reply));
        const long long interval = failure->number("interval_ms", 1000);
        res.set_content_provider(text->size(), jsonType,
                                 [text, interval](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (stopping || inOutage() || !sink.write(text->data() + offset, 1))
                                         return false;
                                     return pause(interval);
                                 });
        return;
    }
    if (failure && failure->mode == "http_error") {
        // The normal envelope, under an HTTP error status: a proxy or a failing server in front of the service.
        sendJson(res, reply, static_cast<int>(failure->number("status", 500)));
        return;
    }
    if (failure && failure->mode == "cut") {
        // The whole envelope, announced `missing_bytes` (1) longer than it is: the connection closes short of the
        // length, after a body that parses.
        auto text = std::make_shared<std::string>(dump(reply));
        const auto missing = static_cast<size_t>(std::max<long long>(1, failure->number("missing_bytes", 1)));
        res.set_content_provider(text->size() + missing, jsonType,
                                 [text](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (offset >= text->size())
                                         return false;
                                     return sink.write(text->data() + offset, text->size() - offset);
                                 });
        return;
    }
    sendJson(res, reply);
}

void DemoServer::serveFile(const std::string &target, const httplib::Request &req, httplib::Response &res)
{
    std::string relative = req.matches.size() > 2 ? std::string(req.matches[2]) : std::string();
    if (target == "site" && (relative.empty() || relative.back() == '/'))
        relative += "/index.html";
    const std::string range = req.get_header_value("Range");
    const std::string ifRange = req.get_header_value("If-Range");
    std::optional<Failure> failure = switches_.take(target);
    requests_.addFile({{"target", target},
                       {"path", req.path},
                       {"method", req.method},
                       {"range", range},
                       {"if_range", ifRange},
                       {"accept_encoding", req.get_header_value("Accept-Encoding")},
                       {"failure", failure ? Json(failure->mode) : Json(nullptr)},
                       {"time_ms", nowMs()}});
    log(req.method + " " + req.path + (range.empty() ? "" : " Range: " + range) +
        (failure ? " [" + failure->mode + "]" : ""));

    namespace fs = std::filesystem;
    const fs::path path = fs::path(mediaDir_) / target / fs::path(relative).relative_path();
    std::error_code error;
    if (relative.find("..") != std::string::npos || !fs::is_regular_file(path, error)) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    if (failure && failure->mode == "slow")
        pause(failure->number("delay_ms", 3000));
    if (failure && failure->mode == "slow" && inOutage()) {
        cutConnections(port_, req.remote_port);
        return;
    }
    if (failure) {
        if (failure->mode == "html") {
            sendHtmlError(res, static_cast<int>(failure->number("status", 500)));
            return;
        }
        if (failure->mode == "notfound") {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        if (failure->mode == "norange" || failure->mode == "nolength" || failure->number("norange", 0) != 0) {
            // The request object belongs to the server's connection loop and is only handed to us as const;
            // forgetting its ranges is the one way to make the library send the whole file with 200.
            const_cast<httplib::Request &>(req).ranges.clear();
        }
    }

    const auto size = static_cast<size_t>(fs::file_size(path, error));
    // Validators as file servers give them: a strong ETag of modification time and size, and the modification time.
    const auto modified = fs::last_write_time(path, error);
    const auto modifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%zx\"", static_cast<unsigned long long>(modifiedNs), size);
    // An HTTP date, written out by hand: no gmtime_r / gmtime_s pair for one line.
    using namespace std::chrono;
    const auto modifiedUtc = time_point_cast<seconds>(file_clock::to_sys(modified));
    const auto day = floor<days>(modifiedUtc);
    const year_month_day date{day};
    const hh_mm_ss time{modifiedUtc - day};
    static const char *const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char lastModified[64];
    std::snprintf(lastModified, sizeof lastModified, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  weekdays[weekday{day}.c_encoding()], unsigned(date.day()), months[unsigned(date.month()) - 1],
                  int(date.year()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", lastModified);
    // A range is served only while the validator the client holds still names this file.
    if (!ifRange.empty() && ifRange != etag && ifRange != lastModified)
        const_cast<httplib::Request &>(req).ranges.clear();
    // A range that starts past the end cannot be served: 416, as real file servers answer.
    if (!req.ranges.empty() && req.ranges.front().first >= 0 &&
        static_cast<size_t>(req.ranges.front().first) >= size) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (error || !*file) {
        res.status = 500;
        return;
    }
    const long long bytesPerSecond = failure && failure->mode == "throttle" ? failure->number("bytes_per_sec", 100000)
                                                                             : 0;
    const long long dropAfter = failure && failure->mode == "drop" ? failure->number("after_bytes", 65536) : -1;
    auto sent = std::make_shared<long long>(0);

    if (failure && failure->mode == "nolength") {
        // Chunked: the length is never announced.
        res.set_chunked_content_provider(mimeType(path.string()), [file, size](size_t offset, httplib::DataSink &sink) {
            if (stopping || inOutage())
                return false;
            if (offset >= size) {
                sink.done();
                return true;
            }
            std::vector<char> buffer(std::min<size_t>(size - offset, 64 * 1024));
            file->clear();
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            if (file->gcount() != static_cast<std::streamsize>(buffer.size()))
                return false;
            return sink.write(buffer.data(), buffer.size());
        });
        return;
    }
    const long long stallAfter = failure && failure->mode == "stall" ? failure->number("after_bytes", 65536) : -1;
    const long long corruptAt = failure && failure->mode == "corrupt" ? failure->number("at_byte", 1000) : -1;
    // The whole file's digest (RFC 9530), whatever part of it is sent: a client can check what it put together.
    const std::string digest = fileDigest(path.string());
    if (!digest.empty())
        res.set_header("Repr-Digest", "sha-256=:" + digest + ":");
    const long long stallMs = failure && failure->mode == "stall" ? failure->number("stall_ms", 120000) : 0;

    // A server whose Content-Length is short of its file: the body stops there, and the reply looks whole.
    const size_t announced = failure && failure->mode == "shorter"
                                 ? size - std::min<size_t>(size, static_cast<size_t>(failure->number("by_bytes", 1000)))
                                 : size;
    if (failure && failure->mode == "shorter")
        const_cast<httplib::Request &>(req).ranges.clear();
    // A server that ignores ranges does not offer them either.
    if (!failure || (failure->mode != "norange" && failure->number("norange", 0) == 0))
        res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(announced, mimeType(path.string()),
                             [file, sent, bytesPerSecond, dropAfter, stallAfter, stallMs, corruptAt](
                                 size_t offset, size_t length, httplib::DataSink &sink) {
                                 if (stopping || inOutage())
                                     return false;
                                 size_t chunk = std::min<size_t>(length, 64 * 1024);
                                 if (stallAfter >= 0) {
                                     if (*sent >= stallAfter) {
                                         // Silent with the connection open, then given up.
                                         pause(stallMs);
                                         return false;
                                     }
                                     chunk = std::min<size_t>(chunk, static_cast<size_t>(stallAfter - *sent));
                                 }
                                 if (bytesPerSecond > 0)
                                     chunk = std::min<size_t>(chunk, std::max<long long>(1, bytesPerSecond / 10));
                                 if (dropAfter >= 0) {
                                     if (*sent >= dropAfter)
                                         return false;
                                     chunk = std::min<size_t>(chunk, static_cast<size_t>(dropAfter - *sent));
                                 }
                                 std::vector<char> buffer(chunk);
                                 file->clear();
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 file->read(buffer.data(), static_cast<std::streamsize>(chunk));
                                 if (file->gcount() != static_cast<std::streamsize>(chunk))
                                     return false;
                                 // One byte of the file sent wrong, at the same place whatever the range.
                                 if (corruptAt >= static_cast<long long>(offset) &&
                                     corruptAt < static_cast<long long>(offset + chunk))
                                     buffer[static_cast<size_t>(corruptAt) - offset] ^= 0x5A;
                                 if (!sink.write(buffer.data(), chunk))
                                     return false;
                                 *sent += static_cast<long long>(chunk);
                                 // Pace whole chunks: ten per second at the requested rate.
                                 if (bytesPerSecond > 0 && !pause(100))
                                     return false;
                                 return true;
                             });
}

void DemoServer::handleAdminFail(const httplib::Request &req, httplib::Response &res)
{
    const Json body = Json::parse(req.body, nullptr, false);
    const Json items = body.is_array() ? body : Json::array({body});
    std::vector<Failure> parsed;
    for (const Json &item : items) {
        if (item.is_object() && item.value("mode", "") == "off" && item.contains("func")) {
            Failure off;
            off.target = item["func"].is_string() ? item["func"].get<std::string>() : "";
            off.mode = "off";
            parsed.push_back(off);
            continue;
        }
        std::string error;
        auto failure = FailureSwitches::parseJson(item, &error);
        if (!failure) {
            sendJson(res, {{"ok", false}, {"error", error}}, 400);
            return;
        }
        parsed.push_back(*failure);
    }
    for (Failure &failure : parsed) {
        log("admin: switch " + dump(failure.toJson()));
        if (failure.mode == "off")
            switches_.clear(failure.target);
        else
            switches_.set(std::move(failure));
    }
    sendJson(res, {{"ok", true}, {"switches", switches_.toJson()}});
}

void DemoServer::handleAdminUpdate(const httplib::Request &req, httplib::Response &res)
{
    const Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        sendJson(res, {{"ok", false}, {"error", "expected a JSON object"}}, 400);
        return;
    }
    UpdateOffer offer = service_.updateOffer();
    offer.version = body.value("version", offer.version);
    offer.force = body.value("force_update", offer.force);
    offer.remindWord = body.value("remind_word", offer.remindWord);
    if (body.contains("md5") && body["md5"].is_string()) {
        offer.md5 = body["md5"].get<std::string>();
        offer.md5Set = true; // an empty one included: a service that sends none
    }
    offer.url = body.value("url", offer.url);
    offer.fileSize = body.value("filesize", offer.fileSize);
    offer.always = body.value("always", offer.always);
    service_.setUpdateOffer(offer);
    log("admin: update offer " + offer.version);
    sendJson(res, {{"ok", true}, {"version", offer.version}, {"force_update", offer.force}});
}

} // namespace demo
