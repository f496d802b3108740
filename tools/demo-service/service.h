// The eight service functions of the demo school, with sign-in sessions and the update offer.
#pragma once

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "school.h"

namespace demo {

struct UpdateOffer {
    std::string version = "1.0.0"; // a client older than this is offered the installer
    bool force = false;
    std::string remindWord = "1. 课堂答题支持图片与公式\n2. 画板笔迹更流畅\n3. 修复若干已知问题";
    std::string md5;      // with md5Set, the digest offered; otherwise the installer's real one
    bool md5Set = false;
    std::string fileName; // installer under <media>/download/
    std::string url;      // empty: the installer under this service's /download/
    long long fileSize = -1; // "filesize" as offered; -1: the installer's real size
    bool always = false;  // offered to every client, even one at or past this version (a service's mistake)
};

struct CallOutcome {
    Json reply;                       // "data"[func] of the response envelope
    std::optional<std::string> token; // the call token to hand back; empty sends null
};

class Service {
public:
    Service(School &school, UpdateOffer offer, std::string installerMd5, long long installerSize);

    // Runs one function. `token` is the envelope's "token" (empty when the key was left out).
    CallOutcome call(const std::string &func, const Json &param, const std::optional<std::string> &token,
                     const std::string &baseUrl);

    // The service's clock runs this many seconds ahead of the real one (negative: behind).
    void setClockOffset(std::time_t seconds) { clockOffset_ = seconds; }
    std::time_t now() const;

    void setUpdateOffer(const UpdateOffer &offer);
    UpdateOffer updateOffer() const;
    void resetUpdateOffer();
    // Whether the token belongs to a signed-in teacher; the request log records only this.
    bool tokenValid(const std::string &token) const;

private:
    enum class TokenState { Missing, Invalid, Valid };
    TokenState tokenState(const std::optional<std::string> &token, int *teacherId) const;

    CallOutcome login(const Json &param);
    CallOutcome siteNameGet(const Json &param, const std::optional<std::string> &token);
    CallOutcome tick(const Json &param, const std::optional<std::string> &token);
    CallOutcome questionAnswer(const Json &param, const std::optional<std::string> &token);
    CallOutcome checkNewVersion(const Json &param, const std::optional<std::string> &token,
                                const std::string &baseUrl);

    School &school_;
    const UpdateOffer initialOffer_;
    const std::string installerMd5_;
    const long long installerSize_;
    std::time_t clockOffset_ = 0;

    mutable std::mutex mutex_;
    UpdateOffer offer_;
    std::map<std::string, int> sessions_; // token -> teacher id
    std::map<std::string, int> devices_;  // device id -> teacher id of its latest sign-in
};

// Success and refusal replies as the client reads them.
Json success(Json data);
Json refusal(int code, const std::string &message);
// -1, 0 or 1 as a is older than, equal to or newer than b ("1.2.10" > "1.2.9").
int compareVersions(const std::string &a, const std::string &b);

} // namespace demo
