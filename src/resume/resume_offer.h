#pragma once

#include "resume/lesson_place.h"

#include <QString>

#include <nlohmann/json.hpp>

// Whether the teacher who has just signed in is offered to go on with the lesson a crash or a power cut left open.
namespace ResumeOffer {

using Json = nlohmann::ordered_json;

// A place older than this belongs to another day's teaching.
inline constexpr qint64 kMaxAgeMs = 12LL * 60 * 60 * 1000;

enum class Verdict {
    Offer,         // ask the teacher
    OtherTeacher,  // someone else left it: kept for them
    TooOld,        // more than kMaxAgeMs ago: dropped
    NotInSchedule, // the schedule no longer holds that lesson: dropped
};

struct Decision
{
    Verdict verdict;
    // For an offer: the schedule's class of that lesson.
    Json entry;
};

// `lessonDays` is the home screen's schedule. A place written after `nowMs` (the clock was put back) counts as new.
Decision decide(const LessonPlace &place, qint64 teacherId, qint64 nowMs, const Json &lessonDays);

// "继续上次的课程？" and, on a line of its own, the class and the lesson as the schedule names them.
QString question(const Json &entry);

} // namespace ResumeOffer
