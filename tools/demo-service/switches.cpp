#include "switches.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace demo {

namespace {

constexpr std::array serviceFunctions = {"login", "siteNameGet", "tick",           "logout",
                                         "index", "lesson",      "questionAnswer", "checkNewVersion"};
constexpr std::array mediaTargets = {"hd", "sd", "covers", "images", "site", "download", "media"};
constexpr std::array functionModes = {"refuse", "html",     "status",   "token_null", "slow",       "drop",
                                      "no_reply", "redirect", "huge", "trickle",    "http_error", "cut", "crowd"};
constexpr std::array mediaModes = {"throttle", "norange", "drop",  "slow",   "html",
                                   "notfound", "nolength", "stall", "shorter", "corrupt"};

template<typename List>
bool contains(const List &list, const std::string &name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

Json flagValue(const std::string &text)
{
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::strtoll(text.c_str(), nullptr, 10);
    if (text.size() > 1 && text[0] == '-' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::strtoll(text.c_str(), nullptr, 10);
    return text;
}

} // namespace

long long Failure::number(const char *key, long long fallback) const
{
    const auto it = params.find(key);
    if (it == params.end())
        return fallback;
    if (it->is_number())
        return it->get<long long>();
    if (it->is_string())
        return std::strtoll(it->get<std::string>().c_str(), nullptr, 10);
    return fallback;
}

std::string Failure::text(const char *key, const std::string &fallback) const
{
    const auto it = params.find(key);
    if (it == params.end() || it->is_null())
        return fallback;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

Json Failure::toJson() const
{
    Json out = {{"func", target}, {"mode", mode}, {"times", remaining}};
    for (const auto &[key, value] : params.items())
        out[key] = value;
    return out;
}

bool isServiceFunction(const std::string &name)
{
    return contains(serviceFunctions, name);
}

bool isMediaTarget(const std::string &name)
{
    return contains(mediaTargets, name);
}

bool FailureSwitches::validate(const Failure &failure, std::string *error)
{
    if (isServiceFunction(failure.target)) {
        if (contains(functionModes, failure.mode))
            return true;
        *error = "unknown mode \"" + failure.mode + "\" for a service function";
        return false;
    }
    if (isMediaTarget(failure.target)) {
        if (contains(mediaModes, failure.mode))
            return true;
        *error = "unknown mode \"" + failure.mode + "\" for media";
        return false;
    }
    *error = "unknown target \"" + failure.target + "\"";
    return false;
}

std::optional<Failure> FailureSwitches::parseFlag(const std::string &text, std::string *error)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        *error = "expected FUNC=MODE[,key=value...], got \"" + text + "\"";
        return std::nullopt;
    }
    Failure failure;
    failure.target = text.substr(0, equals);
    std::string rest = text.substr(equals + 1);
    size_t start = 0;
    bool first = true;
    while (start <= rest.size()) {
        const auto comma = rest.find(',', start);
        const std::string part = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (first) {
            failure.mode = part;
            first = false;
        } else if (!part.empty()) {
            const auto eq = part.find('=');
            if (eq == std::string::npos) {
                *error = "expected key=value, got \"" + part + "\"";
                return std::nullopt;
            }
            const std::string key = part.substr(0, eq);
            const Json value = flagValue(part.substr(eq + 1));
            if (key == "times")
                failure.remaining = value.is_number() ? value.get<int>() : -1;
            else
                failure.params[key] = value;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (!validate(failure, error))
        return std::nullopt;
    return failure;
}

std::optional<Failure> FailureSwitches::parseJson(const Json &body, std::string *error)
{
    if (!body.is_object() || !body.contains("func") || !body["func"].is_string() || !body.contains("mode") ||
        !body["mode"].is_string()) {
        *error = "expected an object with the strings \"func\" and \"mode\"";
        return std::nullopt;
    }
    Failure failure;
    for (const auto &[key, value] : body.items()) {
        if (key == "func")
            failure.target = value.get<std::string>();
        else if (key == "mode")
            failure.mode = value.get<std::string>();
        else if (key == "times")
            failure.remaining = value.is_number_integer() ? value.get<int>() : -1;
        else
            failure.params[key] = value;
    }
    if (!validate(failure, error))
        return std::nullopt;
    return failure;
}

void FailureSwitches::set(Failure failure)
{
    std::lock_guard lock(mutex_);
    switches_[failure.target] = std::move(failure);
}

bool FailureSwitches::clear(const std::string &target)
{
    std::lock_guard lock(mutex_);
    return switches_.erase(target) > 0;
}

void FailureSwitches::reset()
{
    std::lock_guard lock(mutex_);
    switches_.clear();
}

std::optional<Failure> FailureSwitches::take(const std::string &target)
{
    std::lock_guard lock(mutex_);
    auto it = switches_.find(target);
    if (it == switches_.end() && isMediaTarget(target))
        it = switches_.find("media");
    if (it == switches_.end())
        return std::nullopt;
    Failure failure = it->second;
    if (it->second.remaining > 0 && --it->second.remaining == 0)
        switches_.erase(it);
    if (failure.remaining == 0)
        return std::nullopt;
    return failure;
}

Json FailureSwitches::toJson() const
{
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const auto &[target, failure] : switches_)
        out.push_back(failure.toJson());
    return out;
}

} // namespace demo
