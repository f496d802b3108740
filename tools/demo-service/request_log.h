// What the service received, kept for tests to assert on; secrets are masked before anything is stored.
#pragma once

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

inline constexpr const char *secretMask = "******";

// The text with every string value of a "password" or "token" key replaced by the mask; everything else, spacing
// and escapes included, is kept byte for byte. Works on text that is not valid JSON as far as it can be scanned.
std::string maskSecrets(const std::string &text);
// The same for a parsed value.
Json maskSecrets(const Json &value);

class RequestLog {
public:
    void addCall(Json entry);
    void addFile(Json entry);
    void clear();
    Json toJson() const;

private:
    mutable std::mutex mutex_;
    Json calls_ = Json::array();
    Json files_ = Json::array();
};

} // namespace demo
