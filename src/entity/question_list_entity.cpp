/*
 * Turns question records from the service's JSON into structs and back again. Reading nests: the
 * question converts its "content", which in turn converts the caption and options, and
 * JsonConvertError thrown there rises out of the innermost fromJson. Writing keeps every key, with
 * null standing for an absent number or nested object.
 */
#include "entity/question_list_entity.h"

#include "entity/json_convert_content.h"

namespace {

using Json = nlohmann::ordered_json;

template<typename T>
void take(const Json &map, const char *key, T &field)
{
    // When the converter yields no value the field keeps what it held, which for a freshly built
    // struct is the empty string.
    if (auto value = jsonConvert.convertField<T>(map, key))
        field = *value;
}

Json orNull(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

QuestionListContentContent QuestionListContentContent::fromJson(const Json &map)
{
    QuestionListContentContent body;
    take(map, "caption", body.caption);
    const auto options = map.find("options");
    // No options at all is accepted: the question keeps its caption and an empty list.
    if (options == map.end() || options->is_null())
        return body;
    if (!options->is_array())
        throw JsonConvertError(std::string("options is not a list: ") + options->type_name());
    for (const Json &option : *options) {
        // A missing option would shift every later letter onto the wrong text.
        if (option.is_null())
            throw JsonConvertError("options holds a null");
        // An option that yields no string still takes its place as empty text, so with three
        // options the last one stays third.
        body.options.push_back(jsonConvert.convert<std::string>(option).value_or(std::string()));
    }
    return body;
}

Json QuestionListContentContent::toJson() const
{
    Json out = Json::object();
    out["caption"] = caption;
    out["options"] = options;
    return out;
}

std::string QuestionListContentContent::toString() const
{
    return toJson().dump();
}

QuestionListContent QuestionListContent::fromJson(const Json &map)
{
    QuestionListContent body;
    take(map, "type", body.type);
    body.content = jsonConvert.convertField<QuestionListContentContent>(map, "content");
    take(map, "solution", body.solution);
    take(map, "explains", body.explains);
    return body;
}

Json QuestionListContent::toJson() const
{
    Json out = Json::object();
    out["type"] = type;
    // The nested toJson runs only when a body is held; null is written otherwise, so the key is
    // there either way.
    out["content"] = content ? content->toJson() : Json(nullptr);
    out["solution"] = solution;
    out["explains"] = explains;
    return out;
}

QuestionListEntity QuestionListEntity::fromJson(const Json &map)
{
    QuestionListEntity question;
    question.questionId = jsonConvert.convertField<double>(map, "question_id");
    take(map, "type", question.type);
    question.content = jsonConvert.convertField<QuestionListContent>(map, "content");
    question.timiLimit = jsonConvert.convertField<double>(map, "timi_limit");
    return question;
}

Json QuestionListEntity::toJson() const
{
    Json out = Json::object();
    out["question_id"] = orNull(questionId);
    out["type"] = type;
    out["content"] = content ? content->toJson() : Json(nullptr);
    out["timi_limit"] = orNull(timiLimit);
    return out;
}
