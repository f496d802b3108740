// The sample school behind the demo service: teachers, classes, students, this week's schedule and lessons.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

using Json = nlohmann::ordered_json;

struct Campus {
    std::string province;
    std::string city;
    std::string site;
};

struct Teacher {
    int id = 0;
    std::string mobile;
    std::string name;
    std::string subject;
    Campus campus;
    std::vector<int> classIds;
    std::string salt;
    std::string passwordHash; // salted PBKDF2-SHA256, hex
};

struct SchoolClass {
    int id = 0;
    std::string label; // e.g. 三年级(2)班
    std::vector<std::string> students;
};

// The account that the start-up banner and the README offer to a new user.
struct DemoLogin {
    std::string mobile;
    std::string password;
};

class School {
public:
    School();

    static DemoLogin demoLogin();

    const Teacher *teacherByMobile(const std::string &mobile) const;
    const Teacher *teacherById(int id) const;
    bool checkPassword(const Teacher &teacher, const std::string &password) const;

    Json profile(const Teacher &teacher) const;
    // One entry per day of the week that holds `now` (Monday first), with today's classes placed around `now`
    // so that one is always running.
    Json weekSchedule(const Teacher &teacher, std::time_t now) const;
    // The lesson record for a class; empty when the class or the lesson is unknown.
    std::optional<Json> lesson(int lessonId, int classId, const std::string &baseUrl) const;
    bool hasQuestion(long long questionId) const;

    // Every video file name (without extension) the lessons refer to; the media generator makes the same set.
    static std::vector<std::string> videoNames();

private:
    const SchoolClass *classById(int id) const;

    std::vector<Teacher> teachers_;
    std::vector<SchoolClass> classes_;
};

// Replaces every "{{BASE}}" in text with baseUrl (the service's own address).
std::string withBase(std::string text, const std::string &baseUrl);

// Lesson catalogue (lessons.cpp): the record without students, or null when unknown.
Json lessonCatalog(int lessonId, const std::string &baseUrl);
std::string lessonName(int lessonId);
std::vector<long long> allQuestionIds();

} // namespace demo
