#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The details of a newer version offered by "checkNewVersion". Every field keeps its default
// unless the service sent it in a form that converts.
struct AppVersionInfo
{
    std::string remindTitle;
    std::string version;
    bool forceUpdate = false;
    bool noRemind = false;
    long long filesize = 0;
    std::string md5;
    std::string downloadUrl;
    std::string downloadFilename;
    std::string remindWord;
    std::string downloadUrlWin;

    static AppVersionInfo fromJson(const nlohmann::ordered_json &map);
    nlohmann::ordered_json toJson() const;
};

// The answer of "checkNewVersion": whether a newer version exists, and which.
struct AppVersionEntity
{
    bool update = false;
    std::optional<AppVersionInfo> info;

    static AppVersionEntity fromJson(const nlohmann::ordered_json &map);
    nlohmann::ordered_json toJson() const;
};
