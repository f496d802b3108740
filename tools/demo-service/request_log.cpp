#include "request_log.h"

#include <cctype>

namespace demo {

namespace {

// Index just past the JSON string that opens at `at` (which holds a double quote); the decoded text goes to `out`
// only as far as needed to recognise key names (escapes are kept as written).
size_t skipString(const std::string &text, size_t at, std::string *out)
{
    size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (out)
                out->append(text, i, 2);
            i += 2;
            continue;
        }
        if (out)
            out->push_back(text[i]);
        ++i;
    }
    return i < text.size() ? i + 1 : i;
}

size_t skipSpace(const std::string &text, size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

} // namespace

std::string maskSecrets(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out.push_back(text[i++]);
            continue;
        }
        std::string name;
        const size_t end = skipString(text, i, &name);
        out.append(text, i, end - i);
        i = end;
        if (name != "password" && name != "token")
            continue;
        size_t colon = skipSpace(text, i);
        if (colon >= text.size() || text[colon] != ':')
            continue;
        const size_t value = skipSpace(text, colon + 1);
        if (value >= text.size() || text[value] != '"')
            continue;
        out.append(text, i, value - i);
        out += '"';
        out += secretMask;
        out += '"';
        i = skipString(text, value, nullptr);
    }
    return out;
}

Json maskSecrets(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto &[key, item] : value.items())
            out[key] = ((key == "password" || key == "token") && item.is_string()) ? Json(secretMask)
                                                                                   : maskSecrets(item);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &item : value)
            out.push_back(maskSecrets(item));
        return out;
    }
    return value;
}

void RequestLog::addCall(Json entry)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(entry));
}

void RequestLog::addFile(Json entry)
{
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(entry));
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    calls_ = Json::array();
    files_ = Json::array();
}

Json RequestLog::toJson() const
{
    std::lock_guard lock(mutex_);
    return {{"count", calls_.size()}, {"requests", calls_}, {"file_count", files_.size()}, {"files", files_}};
}

} // namespace demo
