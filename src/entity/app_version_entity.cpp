#include "entity/app_version_entity.h"

#include "entity/json_convert_content.h"

namespace {

template<typename T>
void take(const nlohmann::ordered_json &map, const char *key, T &field)
{
    if (auto value = jsonConvert.convertField<T>(map, key))
        field = *value;
}

} // namespace

AppVersionInfo AppVersionInfo::fromJson(const nlohmann::ordered_json &map)
{
    AppVersionInfo info;
    take(map, "remind_title", info.remindTitle);
    take(map, "version", info.version);
    take(map, "force_update", info.forceUpdate);
    take(map, "no_remind", info.noRemind);
    take(map, "filesize", info.filesize);
    take(map, "md5", info.md5);
    take(map, "download_url", info.downloadUrl);
    take(map, "download_filename", info.downloadFilename);
    take(map, "remind_word", info.remindWord);
    take(map, "download_url_win", info.downloadUrlWin);
    return info;
}

nlohmann::ordered_json AppVersionInfo::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["remind_title"] = remindTitle;
    out["version"] = version;
    out["force_update"] = forceUpdate;
    out["no_remind"] = noRemind;
    out["filesize"] = filesize;
    out["md5"] = md5;
    out["download_url"] = downloadUrl;
    out["download_filename"] = downloadFilename;
    out["remind_word"] = remindWord;
    out["download_url_win"] = downloadUrlWin;
    return out;
}

AppVersionEntity AppVersionEntity::fromJson(const nlohmann::ordered_json &map)
{
    AppVersionEntity entity;
    take(map, "update", entity.update);
    entity.info = jsonConvert.convertField<AppVersionInfo>(map, "info");
    return entity;
}

nlohmann::ordered_json AppVersionEntity::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["update"] = update;
    out["info"] = info ? info->toJson() : nlohmann::ordered_json(nullptr);
    return out;
}
