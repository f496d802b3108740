#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

// The lesson's JSON as QML reads it. The one place of the lesson screen that bridges JSON and QVariant.
QVariantMap jsonToVariantMap(const nlohmann::ordered_json &map);
nlohmann::ordered_json variantMapToJson(const QVariantMap &map);

// A JSON list behind a QML property: converted on the first read after a change and served as is until the next
// change, so a view that reads the list on every binding does not convert it every time, and a list that changes
// many times while nobody reads it (the segments while a lesson loads) is not converted at all.
class JsonListCache
{
public:
    void invalidate() { m_valid = false; }
    const QVariantList &get(const nlohmann::ordered_json &list) const;

private:
    mutable QVariantList m_list;
    mutable bool m_valid = false;
};
