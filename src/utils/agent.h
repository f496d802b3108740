#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

// The one client of the classroom service. Every call is a form post of one JSON envelope
// to the endpoint; the reply envelope's "data" holds the function's answer. The client
// carries the service's call token from call to call, lets one call per function be in
// flight, and never fails towards its caller: every problem becomes a failure map
// {"errno": code, "errmsg": text}.
class Agent : public QObject
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // The result is the callback's to keep: it may move parts out of it instead of copying a large reply.
    using Callback = std::function<void(Json &result)>;
    using ErrorHandler = std::function<void(int code, const QString &failure)>;

    static Agent &instance();

    // Loads the TLS backend and its libraries on a pool thread. The first call loads them
    // otherwise, on the UI thread, in the way of whatever screen is being drawn.
    static void loadTlsInBackground();

    // Creates the process-wide client for an endpoint (start-up; tests point it elsewhere).
    void setEndPoint(const QUrl &endPoint) { m_endPoint = endPoint; }
    QUrl endPoint() const { return m_endPoint; }

    // Sends `func` with `params` and later runs `done` with the result, on the UI thread.
    // `done` is skipped when `context` (if given) has been destroyed meanwhile.
    void asyncCall(const QString &func, const Json &params, QObject *context, Callback done);

    // The usual test of a result: a map whose "errno" is a number greater than 0.
    static bool isRefusal(const Json &result);
    // The text of the answer to a second call of a function still in flight.
    static constexpr const char *kAlreadyCalled = "func already called";
    // A call that failed before the service answered it ("errno" -1: no connection, an unreadable or
    // misshapen reply, a limit of the client), as opposed to one the service refused; the answer to
    // a duplicate call is not one (nothing was sent).
    static bool isTransportFailure(const Json &result);
    // What a result says went wrong, as far as the client knows: the service could not be reached or the
    // transfer broke off (Network), the reply was over the size bound (TooLarge), it arrived whole but could not be
    // read as an answer (Unreadable), the server answered with an error status (ServerError), the service refused
    // the call (Refused), or nothing went wrong (None). The answer to a duplicate call is Duplicate.
    enum class FailureCause { None, Network, TooLarge, Unreadable, ServerError, Refused, Duplicate };
    static FailureCause failureCause(const Json &result);
    // The beginnings of the client's own failure texts that name their cause.
    static constexpr const char *kUnreadablePrefix = "unreadable reply: ";
    static constexpr const char *kTooLargePrefix = "reply larger than ";
    static constexpr const char *kServerErrorPrefix = "HTTP status ";
    static Json failure(const Json &code, const Json &message);

    bool hasToken() const { return m_token.has_value(); }
    void clearToken() { setToken(std::nullopt); }
    bool isPending(const QString &func) const { return m_pendingFuncs.contains(func); }
    std::map<int, ErrorHandler> errorHandlers;

signals:
    // The client got a call token where it had none, or lost the one it had.
    void tokenChanged();

public:

    // Inactivity limit of one call: a service that sends nothing for this long fails the
    // call instead of leaving it (and every later call of the function) waiting forever.
    static constexpr int kTransferTimeoutMs = 60000;

    // Bounds of one call, taken from the configuration at creation (tests set them): a reply
    // larger than `maxReplyBytes` is stopped while it arrives, and a call that has not completed
    // `deadlineMs` after it was sent fails, however steadily a slow reply trickles in.
    qint64 maxReplyBytes() const { return m_maxReplyBytes; }
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    int deadlineMs() const { return m_deadlineMs; }
    void setDeadlineMs(int ms) { m_deadlineMs = ms; }
    // Redirects are followed only to the endpoint's own scheme, host and port: the call's body
    // carries the password or the token, which no other host may receive.
    static bool sameOrigin(const QUrl &a, const QUrl &b);

    // Visible for tests: the text posted for a call, and the text decoding of a reply.
    QByteArray requestBody(const QString &func, const Json &params) const;
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType, QString *error);
    // Turns a decoded reply envelope into the call's result, updating the token.
    Json resultFromEnvelope(const QString &func, Json envelope);
    // Parses a reply body as JSON in the charset its Content-Type names; a UTF-8 body is parsed
    // as it is, without a decoded copy.
    static Json parseBody(const QByteArray &body, const QByteArray &contentType);

private:
    explicit Agent(QObject *parent = nullptr);
    void setToken(std::optional<std::string> token);
    struct CallState;
    // The failure path of a call: logs it, frees `func`, runs a handler registered for `code` and
    // returns the failure result (errno -1).
    Json failCall(const QString &func, const QString &text, int code);
    void finish(QNetworkReply *reply, const QString &func, const std::shared_ptr<CallState> &state,
                QPointer<QObject> context, bool hadContext, const Callback &done);

    QNetworkAccessManager *m_network = nullptr;
    QUrl m_endPoint;
    std::optional<std::string> m_token;
    QSet<QString> m_pendingFuncs;
    qint64 m_maxReplyBytes;
    int m_deadlineMs;
};

inline Agent &agent()
{
    return Agent::instance();
}
