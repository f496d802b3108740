#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The first-try right answers of a lesson's activities and the ranking made of them. A record is
// {"answerTime": ms, "answerName": the student's name, "memberId": the student's "id"}; the ranking shows the first
// two, the third tells the records of one student apart.
namespace AnswerRecords {

using Json = nlohmann::ordered_json;

// The record of a right answer by `member` (a student map) after `answerTimeMs`.
Json recordFor(const Json &member, int answerTimeMs);
// `records` with `record` added at the end: a student has at most one record, so an earlier one of the same student
// (an activity left and entered again) is replaced.
Json withRecord(const Json &records, const Json &record);
// The records by answer time, smallest first, equal times in recording order.
Json sorted(const Json &records);
// mm:ss.hh of a time in milliseconds.
QString formatTime(qint64 ms);

} // namespace AnswerRecords
