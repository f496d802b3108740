#include "service.h"

#include <cstdlib>
#include <ctime>

#include "crypto.h"

namespace demo {

namespace {

// Values the client sends as texts may come as numbers, and the other way round; read both.
std::string textParam(const Json &param, const char *key)
{
    const auto it = param.find(key);
    if (it == param.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::optional<long long> intParam(const Json &param, const char *key)
{
    const auto it = param.find(key);
    if (it == param.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<long long>();
    if (it->is_number_float())
        return static_cast<long long>(it->get<double>());
    if (it->is_string()) {
        const std::string text = it->get<std::string>();
        char *end = nullptr;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (!text.empty() && end && *end == '\0')
            return value;
        // "17.0" is how a client that keeps ids as reals writes 17.
        const double real = std::strtod(text.c_str(), &end);
        if (!text.empty() && end && *end == '\0')
            return static_cast<long long>(real);
    }
    return std::nullopt;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

Json campusJson(const Campus &campus)
{
    return {{"province", campus.province}, {"city", campus.city}, {"site", campus.site}};
}

} // namespace

Json success(Json data)
{
    return {{"data", std::move(data)}};
}

Json refusal(int code, const std::string &message)
{
    return {{"errno", code}, {"errMsg", message}};
}

int compareVersions(const std::string &a, const std::string &b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        long long x = 0, y = 0;
        while (i < a.size() && a[i] != '.')
            x = x * 10 + (a[i] >= '0' && a[i] <= '9' ? a[i] - '0' : 0), ++i;
        while (j < b.size() && b[j] != '.')
            y = y * 10 + (b[j] >= '0' && b[j] <= '9' ? b[j] - '0' : 0), ++j;
        if (x != y)
            return x < y ? -1 : 1;
        ++i, ++j;
    }
    return 0;
}

Service::Service(School &school, UpdateOffer offer, std::string installerMd5, long long installerSize)
    : school_(school), initialOffer_(offer), installerMd5_(std::move(installerMd5)), installerSize_(installerSize),
      offer_(std::move(offer))
{
}

std::time_t Service::now() const
{
    return std::time(nullptr) + clockOffset_;
}

void Service::setUpdateOffer(const UpdateOffer &offer)
{
    std::lock_guard lock(mutex_);
    offer_ = offer;
}

UpdateOffer Service::updateOffer() const
{
    std::lock_guard lock(mutex_);
    return offer_;
}

void Service::resetUpdateOffer()
{
    std::lock_guard lock(mutex_);
    offer_ = initialOffer_;
}

bool Service::tokenValid(const std::string &token) const
{
    std::lock_guard lock(mutex_);
    return sessions_.count(token) > 0;
}

Service::TokenState Service::tokenState(const std::optional<std::string> &token, int *teacherId) const
{
    if (!token || token->empty())
        return TokenState::Missing;
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(*token);
    if (it == sessions_.end())
        return TokenState::Invalid;
    if (teacherId)
        *teacherId = it->second;
    return TokenState::Valid;
}

CallOutcome Service::call(const std::string &func, const Json &param, const std::optional<std::string> &token,
                          const std::string &baseUrl)
{
    if (func == "login")
        return login(param);
    if (func == "siteNameGet")
        return siteNameGet(param, token);
    if (func == "tick")
        return tick(param, token);
    if (func == "checkNewVersion")
        return checkNewVersion(param, token, baseUrl);
    if (func == "questionAnswer")
        return questionAnswer(param, token);

    // The remaining functions act for a signed-in teacher and refuse without a live token.
    int teacherId = 0;
    switch (tokenState(token, &teacherId)) {
    case TokenState::Missing: return {refusal(2, "请先登录"), std::nullopt};
    case TokenState::Invalid: return {refusal(3, "登录已失效，请重新登录"), std::nullopt};
    case TokenState::Valid: break;
    }
    const Teacher *teacher = school_.teacherById(teacherId);
    if (!teacher)
        return {refusal(3, "登录已失效，请重新登录"), std::nullopt};

    if (func == "logout") {
        std::lock_guard lock(mutex_);
        sessions_.erase(*token);
        return {success(nullptr), std::nullopt};
    }
    if (func == "index") {
        return {success({{"profile", school_.profile(*teacher)},
                         {"lessons", school_.weekSchedule(*teacher, now())}}),
                token};
    }
    if (func == "lesson") {
        const auto classId = intParam(param, "class_id");
        const auto lessonId = intParam(param, "lesson_id");
        if (!classId || !lessonId)
            return {refusal(1, "缺少课程参数"), token};
        auto record = school_.lesson(static_cast<int>(*lessonId), static_cast<int>(*classId), baseUrl);
        if (!record)
            return {refusal(4, "课程不存在"), token};
        return {success(std::move(*record)), token};
    }
    return {refusal(404, "未知的服务函数：" + func), token};
}

CallOutcome Service::login(const Json &param)
{
    const std::string mobile = trimmed(textParam(param, "mobile"));
    const std::string password = textParam(param, "password");
    if (mobile.empty() || password.empty())
        return {refusal(1, "请输入手机号和密码"), std::nullopt};
    const Teacher *teacher = school_.teacherByMobile(mobile);
    // One message for an unknown number and a wrong password, so the form does not reveal which numbers exist.
    if (!teacher || !school_.checkPassword(*teacher, password))
        return {refusal(1, "手机号或密码错误"), std::nullopt};
    const std::string token = randomHex(16);
    std::lock_guard lock(mutex_);
    sessions_[token] = teacher->id;
    const std::string device = textParam(param, "device_id");
    if (!device.empty())
        devices_[device] = teacher->id;
    return {success(teacher->id), token};
}

CallOutcome Service::siteNameGet(const Json &param, const std::optional<std::string> &token)
{
    int tokenTeacher = 0;
    const bool valid = tokenState(token, &tokenTeacher) == TokenState::Valid;
    const std::optional<std::string> next = valid ? token : std::nullopt;
    const std::string device = textParam(param, "device_id");
    if (device.empty())
        return {refusal(1, "设备未授权"), next};
    int teacherId = tokenTeacher;
    {
        std::lock_guard lock(mutex_);
        const auto it = devices_.find(device);
        if (it != devices_.end())
            teacherId = it->second;
    }
    const Teacher *teacher = school_.teacherById(teacherId);
    if (!teacher)
        teacher = school_.teacherByMobile(School::demoLogin().mobile);
    return {success(campusJson(teacher->campus)), next};
}

CallOutcome Service::tick(const Json &param, const std::optional<std::string> &token)
{
    // Ticks are counted signed in or not (the sign-in screen sends them too), but a token that is no longer
    // valid means the teacher was signed out here, and the minute tick is how the classroom finds out.
    const TokenState state = tokenState(token, nullptr);
    if (state == TokenState::Invalid)
        return {refusal(3, "登录已失效，请重新登录"), std::nullopt};
    const std::optional<std::string> next = state == TokenState::Valid ? token : std::nullopt;
    const std::string type = textParam(param, "type");
    if (type != "enter" && type != "exit" && type != "tick")
        return {refusal(1, "未知的统计类型"), next};
    return {success(true), next};
}

CallOutcome Service::questionAnswer(const Json &param, const std::optional<std::string> &token)
{
    switch (tokenState(token, nullptr)) {
    case TokenState::Missing: return {refusal(2, "请先登录"), std::nullopt};
    case TokenState::Invalid: return {refusal(3, "登录已失效，请重新登录"), std::nullopt};
    case TokenState::Valid: break;
    }
    const auto questionId = intParam(param, "id");
    if (!questionId || !school_.hasQuestion(*questionId))
        return {refusal(6, "题目不存在"), token};
    const auto status = intParam(param, "status");
    if (!status || (*status != 1 && *status != 2))
        return {refusal(5, "答题状态无效"), token};
    if (!intParam(param, "member_id"))
        return {refusal(1, "缺少学生编号"), token};
    return {success({{"recorded", true}}), token};
}

CallOutcome Service::checkNewVersion(const Json &param, const std::optional<std::string> &token,
                                     const std::string &baseUrl)
{
    const std::optional<std::string> next =
        tokenState(token, nullptr) == TokenState::Valid ? token : std::nullopt;
    const UpdateOffer offer = updateOffer();
    const std::string current = textParam(param, "app_version");
    if (!offer.always && (current.empty() || compareVersions(current, offer.version) >= 0))
        return {success({{"update", false}, {"info", nullptr}}), next};
    Json info = {{"remind_title", "发现新版本"},
                 {"version", offer.version},
                 {"force_update", offer.force},
                 {"no_remind", false},
                 {"filesize", offer.fileSize >= 0 ? offer.fileSize : installerSize_},
                 {"md5", offer.md5Set ? offer.md5 : installerMd5_},
                 {"download_url", ""},
                 {"download_filename", "veltrano.exe"},
                 {"remind_word", offer.remindWord},
                 {"download_url_win", offer.url.empty() ? baseUrl + "/download/" + offer.fileName : offer.url}};
    return {success({{"update", true}, {"info", info}}), next};
}

} // namespace demo
