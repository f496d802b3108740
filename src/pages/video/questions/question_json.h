#pragma once

#include "entity/json_convert_content.h"

#include <QString>

#include <nlohmann/json.hpp>

// Reading the lesson's question and student maps by key, as the activity, its records and its reports do.
namespace QuestionJson {

using Json = nlohmann::ordered_json;

inline const Json &nullJson()
{
    static const Json null;
    return null;
}

// A key of a map, null when it is no map or lacks the key.
inline const Json &field(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullJson();
    const auto it = map.find(key);
    return it == map.end() ? nullJson() : *it;
}

inline QString textOf(const Json &value)
{
    return value.is_null() ? QString() : QString::fromStdString(JsonConvert::textOf(value));
}

// The text and options of a question.
inline const Json &bodyOf(const Json &question)
{
    return field(field(question, "content"), "content");
}

inline QString letterAt(int index)
{
    return QString(QChar(u'A' + index));
}

} // namespace QuestionJson
