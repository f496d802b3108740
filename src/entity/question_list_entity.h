#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// The text and the answer options of a question. Building one fails (throws JsonConvertError) when "options" is
// not a list or holds a null: a question whose options cannot be shown in order is no question at all.
struct QuestionListContentContent
{
    std::string caption;
    std::vector<std::string> options;

    static QuestionListContentContent fromJson(const nlohmann::ordered_json &map);
    nlohmann::ordered_json toJson() const;
    // The JSON text of toJson().
    std::string toString() const;
};

// The body of a question: its text and options, the letter of the right option and the explanation.
struct QuestionListContent
{
    std::string type;
    std::optional<QuestionListContentContent> content;
    std::string solution;
    std::string explains;

    static QuestionListContent fromJson(const nlohmann::ordered_json &map);
    nlohmann::ordered_json toJson() const;
};

// One question of an in-class activity, as the lesson record carries it.
struct QuestionListEntity
{
    std::optional<double> questionId;
    std::string type;
    std::optional<QuestionListContent> content;
    std::optional<double> timiLimit;

    static QuestionListEntity fromJson(const nlohmann::ordered_json &map);
    nlohmann::ordered_json toJson() const;
};
