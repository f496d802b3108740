// Failure switches: per service function or media prefix, what to break on the next requests.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

struct Failure {
    std::string target; // a service function ("index") or a media target ("hd", "sd", ..., "media" for all)
    std::string mode;
    Json params = Json::object(); // errno, errmsg, status, message, delay_ms, bytes_per_sec, after_bytes, ...
    int remaining = -1;           // requests left to break; -1 breaks every request until cleared

    long long number(const char *key, long long fallback) const;
    std::string text(const char *key, const std::string &fallback) const;
    Json toJson() const;
};

bool isServiceFunction(const std::string &name);
bool isMediaTarget(const std::string &name);

class FailureSwitches {
public:
    // "func=mode" or "func=mode,key=value,..." as given on the command line.
    static std::optional<Failure> parseFlag(const std::string &text, std::string *error);
    // {"func": ..., "mode": ..., "times": n, other keys are mode parameters} as posted to /admin/fail.
    static std::optional<Failure> parseJson(const Json &body, std::string *error);

    void set(Failure failure);
    bool clear(const std::string &target);
    void reset();
    // The switch that applies to the target, counting one use; "media" applies to every media target.
    std::optional<Failure> take(const std::string &target);
    Json toJson() const;

private:
    static bool validate(const Failure &failure, std::string *error);

    mutable std::mutex mutex_;
    std::map<std::string, Failure> switches_;
};

} // namespace demo
