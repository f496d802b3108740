/*
 * Converts lesson JSON to and from QVariant through shared helpers; the list cache converts its
 * argument only on the first read after invalidate().
 */
#include "pages/video/json_list_cache.h"

#include "utils/json_variant.h"

QVariantMap jsonToVariantMap(const nlohmann::ordered_json &map)
{
    return jsonToVariant(map).toMap();
}

nlohmann::ordered_json variantMapToJson(const QVariantMap &map)
{
    return variantToJson(QVariant(map));
}

const QVariantList &JsonListCache::get(const nlohmann::ordered_json &list) const
{
    if (!m_valid) {
        m_list = jsonToVariant(list).toList();
        m_valid = true;
    }
    return m_list;
}
