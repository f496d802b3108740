#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

// The arguments of the lesson route ("video"): the three values of a schedule entry that name a lesson, handed on
// to the service unchanged. The home screen builds them from the class it opens, the lesson controller asks for the
// lesson with them and the question screen reads the lesson's id from them.
namespace LessonRoute {

inline constexpr const char *kKeys[] = {"class_id", "no", "lesson_id"};

// The three values taken from `source` (a schedule entry or the route's own arguments), in their fixed order; a
// value that is missing there is null.
inline nlohmann::ordered_json argumentsFrom(const nlohmann::ordered_json &source)
{
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    for (const char *key : kKeys)
        arguments[key] = source.is_object() && source.contains(key) ? source[key] : nlohmann::ordered_json();
    return arguments;
}

// "lesson_id" as an integer, when it is one.
inline std::optional<std::int64_t> lessonId(const nlohmann::ordered_json &arguments)
{
    if (!arguments.is_object() || !arguments.contains("lesson_id") || !arguments["lesson_id"].is_number_integer())
        return std::nullopt;
    return arguments["lesson_id"].get<std::int64_t>();
}

} // namespace LessonRoute
