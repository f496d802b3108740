#include "school.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "crypto.h"

namespace demo {

namespace {

struct Seed {
    int id;
    const char *mobile;
    const char *password;
    const char *name;
    const char *subject;
    Campus campus;
    std::vector<int> classIds;
};

// Demo accounts are published in the README; only their salted hashes are kept once the school is built.
const std::vector<Seed> &seeds()
{
    static const std::vector<Seed> list = {
        {1001, "13800000001", "quorin2024", "王晓雯", "数学", {"浙江省", "杭州市", "西湖校区"}, {301, 302}},
        {1002, "13800000002", "teach2024", "李明", "数学", {"浙江省", "杭州市", "西湖校区"}, {401}},
        {1003, "13900000003", "class2024", "陈静", "数学", {"江苏省", "南京市", "鼓楼校区"}, {402, 301}},
    };
    return list;
}

std::vector<SchoolClass> makeClasses()
{
    return {
        {301, "三年级(2)班",
         {"张子涵", "李梓萱", "王浩然", "刘欣怡", "陈一诺", "杨子轩", "赵雨桐", "黄俊熙", "周可馨", "吴宇航"}},
        {302, "三年级(5)班", {"徐若曦", "孙博文", "马思远", "朱语桐", "胡天佑", "郭梦琪", "何嘉怡", "高子墨"}},
        {401, "四年级(1)班",
         {"林沐阳", "罗诗涵", "郑皓轩", "梁雨萱", "谢明哲", "宋佳琪", "唐浩宇", "许婉清", "韩子谦", "冯安然", "邓一鸣",
          "曹欣妍"}},
        {402, "四年级(3)班", {"彭景行", "曾晨曦", "萧乐瑶", "田思齐", "董雅琳", "袁子豪", "潘语嫣", "蒋博涛", "蔡若彤"}},
        // Taught by nobody, so on no schedule: a small class for a quick quiz, and a class without students yet.
        {404, "兴趣小组", {"方子晴", "石一帆", "白沐辰", "夏语桐"}},
        {405, "新建班级", {}},
    };
}

std::string twoDigits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string clock(int secondsOfDay)
{
    return twoDigits(secondsOfDay / 3600) + ":" + twoDigits(secondsOfDay / 60 % 60) + ":" +
           twoDigits(secondsOfDay % 60);
}

const char *weekdayName(unsigned isoIndex)
{
    static const char *names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    return names[isoIndex % 7];
}

// A class of the schedule before it is written as JSON.
struct Slot {
    int begin; // seconds of the day
    int end;
    int lessonId;
};

// Lesson numbers follow the course order, so a class's "no" stays the same whichever day it falls on.
int lessonNo(int lessonId)
{
    switch (lessonId) {
    case 101: return 5;
    case 102: return 6;
    case 103: return 1;
    case 104: return 2;
    case 105: return 3;
    case 106: return 4;
    case 107: return 7;
    }
    return 0;
}

} // namespace

std::string withBase(std::string text, const std::string &baseUrl)
{
    static const std::string marker = "{{BASE}}";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + baseUrl.size()))
        text.replace(at, marker.size(), baseUrl);
    return text;
}

School::School() : classes_(makeClasses())
{
    for (const Seed &seed : seeds()) {
        Teacher teacher;
        teacher.id = seed.id;
        teacher.mobile = seed.mobile;
        teacher.name = seed.name;
        teacher.subject = seed.subject;
        teacher.campus = seed.campus;
        teacher.classIds = seed.classIds;
        teacher.salt = randomHex(16);
        teacher.passwordHash = hashPassword(teacher.salt, seed.password);
        teachers_.push_back(std::move(teacher));
    }
}

DemoLogin School::demoLogin()
{
    return {seeds().front().mobile, seeds().front().password};
}

const Teacher *School::teacherByMobile(const std::string &mobile) const
{
    for (const Teacher &teacher : teachers_)
        if (teacher.mobile == mobile)
            return &teacher;
    return nullptr;
}

const Teacher *School::teacherById(int id) const
{
    for (const Teacher &teacher : teachers_)
        if (teacher.id == id)
            return &teacher;
    return nullptr;
}

bool School::checkPassword(const Teacher &teacher, const std::string &password) const
{
    return constantTimeEquals(teacher.passwordHash, hashPassword(teacher.salt, password));
}

const SchoolClass *School::classById(int id) const
{
    for (const SchoolClass &schoolClass : classes_)
        if (schoolClass.id == id)
            return &schoolClass;
    return nullptr;
}

Json School::profile(const Teacher &teacher) const
{
    Json classes = Json::array();
    for (int id : teacher.classIds)
        if (const SchoolClass *schoolClass = classById(id))
            classes.push_back({{"class_id", id}, {"name", schoolClass->label}});
    return {{"id", teacher.id},
            {"name", teacher.name},
            {"mobile", teacher.mobile},
            {"site", teacher.campus.site},
            {"province", teacher.campus.province},
            {"city", teacher.campus.city},
            {"subject", teacher.subject},
            {"avatar", ""},
            {"classes", classes}};
}

Json School::weekSchedule(const Teacher &teacher, std::time_t now) const
{
    using namespace std::chrono;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    const year_month_day today{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                               day{static_cast<unsigned>(local.tm_mday)}};
    const sys_days todayDays{today};
    const unsigned todayIndex = weekday{todayDays}.iso_encoding() - 1; // Monday = 0
    const sys_days monday = todayDays - days{todayIndex};
    const int nowSeconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;

    Json week = Json::array();
    for (unsigned index = 0; index < 7; ++index) {
        const year_month_day date{monday + days{index}};
        std::vector<Slot> slots;
        if (index == todayIndex) {
            // Today always has a running class: it began up to 25 minutes ago and lasts 45 minutes.
            const int begin = std::max(0, (nowSeconds / 60 - 20) / 5 * 5) * 60;
            const int end = std::min(86399, begin + 45 * 60);
            if (begin >= 60 * 60)
                slots.push_back({begin - 60 * 60, begin - 15 * 60, 102});
            slots.push_back({begin, end, 101});
            if (end + 15 * 60 + 45 * 60 <= 86399)
                slots.push_back({end + 15 * 60, end + 15 * 60 + 45 * 60, 103});
            if (end + 75 * 60 + 30 * 60 <= 86399)
                slots.push_back({end + 75 * 60, end + 75 * 60 + 30 * 60, 104});
        } else if (index < 5) {
            slots.push_back({9 * 3600, 9 * 3600 + 40 * 60, index % 2 == 0 ? 101 : 102});
            slots.push_back({14 * 3600, 14 * 3600 + 40 * 60, index % 2 == 0 ? 103 : 104});
        } else if (index == 5) {
            slots.push_back({10 * 3600, 10 * 3600 + 40 * 60, 102});
        }
        // Sunday stays free unless it is today: a day heading without classes is part of the sample.

        const std::string isoDate = std::to_string(static_cast<int>(date.year())) + "-" +
                                    twoDigits(static_cast<int>(static_cast<unsigned>(date.month()))) + "-" +
                                    twoDigits(static_cast<int>(static_cast<unsigned>(date.day())));
        Json classes = Json::array();
        for (size_t n = 0; n < slots.size(); ++n) {
            const Slot &slot = slots[n];
            const int classId = teacher.classIds[n % teacher.classIds.size()];
            const SchoolClass *schoolClass = classById(classId);
            Json entry = {{"schedule_date", isoDate},
                          {"begin_time", clock(slot.begin)},
                          {"end_time", clock(slot.end)},
                          {"lesson_no", "第" + std::to_string(lessonNo(slot.lessonId)) + "课"},
                          {"name", lessonName(slot.lessonId)},
                          {"ab", schoolClass ? schoolClass->label : std::string()}};
            // Some classes carry no difficulty at all, as the real schedule does.
            if (slot.lessonId != 103)
                entry["difficulty"] = std::to_string(slot.lessonId == 101 ? 2 : slot.lessonId == 102 ? 3 : 1);
            entry["class_id"] = classId;
            entry["no"] = lessonNo(slot.lessonId);
            entry["lesson_id"] = slot.lessonId;
            classes.push_back(std::move(entry));
        }
        week.push_back({{"day", std::to_string(static_cast<unsigned>(date.month())) + "月" +
                                    std::to_string(static_cast<unsigned>(date.day())) + "日"},
                        {"week", weekdayName(index)},
                        {"date", isoDate},
                        {"lessons", classes}});
    }
    return week;
}

std::optional<Json> School::lesson(int lessonId, int classId, const std::string &baseUrl) const
{
    const SchoolClass *schoolClass = classById(classId);
    Json record = lessonCatalog(lessonId, baseUrl);
    if (!schoolClass || record.is_null())
        return std::nullopt;
    Json members = Json::array();
    int memberId = classId * 100;
    for (const std::string &student : schoolClass->students)
        members.push_back({{"id", ++memberId}, {"name", student}, {"answerStaus", 0}, {"avatar", ""}});
    Json out = {{"lesson_id", lessonId},
                {"name", lessonName(lessonId)},
                {"class_id", classId},
                {"class_name", schoolClass->label},
                {"no", lessonNo(lessonId)},
                {"members", members}};
    out["list"] = record["list"];
    return out;
}

bool School::hasQuestion(long long questionId) const
{
    const auto ids = allQuestionIds();
    return std::find(ids.begin(), ids.end(), questionId) != ids.end();
}

} // namespace demo
