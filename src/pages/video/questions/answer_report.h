#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// What the service is told of each attempt of a question activity ("questionAnswer"), and how a question's right
// letter is read. The reports go through the outbox, which keeps them until the service has answered.
namespace AnswerReport {

using Json = nlohmann::ordered_json;

// An id the service can use: a whole number above 0, given as a number or as its decimal text ("106").
std::optional<qint64> usableId(const Json &value);

// The parameters of one report: the question's id as text (as received), the student's and the lesson's ids, the
// status (1 right, 2 wrong or timed out) and the letter (empty after a timeout). nullopt, with a console line, when
// the student or the lesson has no usable id: such a report would be filed under the wrong lesson or student.
std::optional<Json> params(const Json &question, const Json &member, const Json &lessonId, int status,
                           const QString &answer);
// Hands one report to the outbox.
void send(Json params);
// The console line for the service's answer to a report.
QString logLineFor(const Json &result);

// The index of the question's right option: its "solution" read without surrounding blanks and in either case, as a
// letter of one of its `optionCount` options. nullopt when it names none.
std::optional<int> solutionIndex(const Json &question, int optionCount);

} // namespace AnswerReport
