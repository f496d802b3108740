#include "utils/agent.h"

#include "utils/config.h"
#include "utils/logger.h"
#include "utils/scheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QStringDecoder>
#include <QThreadPool>

#include <stdexcept>

namespace {

// Deeper replies are refused before they reach anything recursive (printing, copying).
constexpr int kMaxDepth = 512;

// Builds the document as the library's plain parser does, refusing it as soon as it nests too deep. The
// library's callback parser would check the depth too, but each time an object ends it looks through the
// whole enclosing container for values to drop: a list of 40,000 records took minutes.
class DepthLimitedBuilder
{
public:
    using Json = Agent::Json;

    explicit DepthLimitedBuilder(Json &root)
        : m_dom(root)
    {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return m_dom.number_float(value, text);
    }
    bool string(Json::string_t &value) { return m_dom.string(value); }
    bool binary(Json::binary_t &value) { return m_dom.binary(value); }
    bool start_object(std::size_t size)
    {
        enter();
        return m_dom.start_object(size);
    }
    bool key(Json::string_t &value) { return m_dom.key(value); }
    bool end_object()
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size)
    {
        enter();
        return m_dom.start_array(size);
    }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &error)
    {
        return m_dom.parse_error(position, token, error);
    }

private:
    void enter()
    {
        if (++m_depth > kMaxDepth)
            throw std::runtime_error("reply nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    int m_depth = 0;
};

template <typename Input>
Agent::Json parseJson(Input &&input)
{
    Agent::Json result;
    DepthLimitedBuilder builder(result);
    Agent::Json::sax_parse(std::forward<Input>(input), &builder);
    return result;
}

QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts.at(i).trimmed();
        if (p.toLower().startsWith("charset="))
            return p.mid(8).trimmed().replace('"', "").toLower();
    }
    return {};
}

// Writes the reply envelope to the log with its token masked, in place: a masked copy of a large envelope
// would cost as much memory again as the envelope itself.
void logEnvelope(Agent::Json &envelope)
{
    Agent::Json *token = nullptr;
    if (envelope.is_object()) {
        auto it = envelope.find("token");
        if (it != envelope.end() && !it->is_null())
            token = &*it;
    }
    Agent::Json hidden = Logger::kMask;
    if (token)
        std::swap(*token, hidden);
    logger.dump(LogValue(std::as_const(envelope)));
    if (token)
        std::swap(*token, hidden);
}

// Only a whole answer of a server that handled the request is read: an error status (a proxy's or a failing
// server's page, whatever its body) and a body cut short of its announced length are failures on the way, even
// when what arrived happens to parse.
void checkTransfer(QNetworkReply *reply, const QByteArray &body)
{
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (status != 0 && (status < 200 || status > 299)) {
        QString text = QString::fromLatin1(Agent::kServerErrorPrefix) + QString::number(status);
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (!reason.isEmpty())
            text += QLatin1Char(' ') + reason;
        // The body says what it is, for the log: a parse failure names an error page that is no envelope.
        try {
            (void)Agent::parseBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        } catch (const std::exception &e) {
            text += QStringLiteral("; body: ") + QString::fromUtf8(e.what());
        }
        throw std::runtime_error(text.toStdString());
    }
    // The announced length counts the bytes on the wire; a compressed body is longer once decoded.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool identity = reply->rawHeader("Content-Encoding").isEmpty();
    const qint64 expected = announced.isValid() ? announced.toLongLong() : -1;
    if (reply->error() != QNetworkReply::NoError || (identity && expected >= 0 && body.size() != expected)) {
        QString text = body.isEmpty() ? reply->errorString()
                                      : QStringLiteral("reply cut short after %1 bytes").arg(body.size());
        if (!body.isEmpty() && identity && expected >= 0)
            text += QStringLiteral(" of %1").arg(expected);
        if (!body.isEmpty() && reply->error() != QNetworkReply::NoError)
            text += QStringLiteral(": ") + reply->errorString();
        throw std::runtime_error(text.toStdString());
    }
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1) + " MB";
}

} // namespace

Agent::Agent(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_endPoint(AppConfig::current().endpoint())
    , m_maxReplyBytes(AppConfig::current().maxReplyBytes)
    , m_deadlineMs(int(AppConfig::current().callDeadlineMs))
{
}

struct Agent::CallState
{
    // Why the client itself ended the call (too large, too late, redirected away); empty otherwise.
    QString stoppedBecause;
};

bool Agent::sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b) && port(a) != -1;
}

void Agent::loadTlsInBackground()
{
    QThreadPool::globalInstance()->start([] { (void)QSslSocket::supportsSsl(); });
}

Agent &Agent::instance()
{
    static Agent *client = new Agent;
    return *client;
}

bool Agent::isRefusal(const Json &result)
{
    if (!result.is_object())
        return false;
    auto it = result.find("errno");
    return it != result.end() && it->is_number() && it->get<double>() > 0;
}

bool Agent::isTransportFailure(const Json &result)
{
    if (!result.is_object())
        return false;
    const auto code = result.find("errno");
    if (code == result.end() || !code->is_number() || code->get<double>() != -1)
        return false;
    const auto message = result.find("errmsg");
    return message == result.end() || !message->is_string() || message->get<std::string>() != kAlreadyCalled;
}

void Agent::setToken(std::optional<std::string> token)
{
    const bool had = m_token.has_value();
    m_token = std::move(token);
    if (had != m_token.has_value())
        emit tokenChanged();
}

Agent::FailureCause Agent::failureCause(const Json &result)
{
    if (!result.is_object())
        return FailureCause::None;
    const auto code = result.find("errno");
    if (code == result.end())
        return FailureCause::None;
    if (!code->is_number() || code->get<double>() != -1)
        return FailureCause::Refused;
    const auto message = result.find("errmsg");
    const std::string text = message != result.end() && message->is_string() ? message->get<std::string>() : "";
    if (text == kAlreadyCalled)
        return FailureCause::Duplicate;
    const auto startsWith = [&text](const char *prefix) { return text.rfind(prefix, 0) == 0; };
    if (startsWith(kUnreadablePrefix))
        return FailureCause::Unreadable;
    if (startsWith(kTooLargePrefix))
        return FailureCause::TooLarge;
    if (startsWith(kServerErrorPrefix))
        return FailureCause::ServerError;
    return FailureCause::Network;
}

Agent::Json Agent::failure(const Json &code, const Json &message)
{
    Json f = Json::object();
    f["errno"] = code;
    f["errmsg"] = message;
    return f;
}

QByteArray Agent::requestBody(const QString &func, const Json &params) const
{
    Json call = Json::object();
    call["func"] = func.toStdString();
    call["param"] = params.is_null() ? Json::object() : params;
    Json envelope = Json::object();
    envelope["funcs"] = Json::array({call});
    if (m_token)
        envelope["token"] = *m_token;
    // The JSON goes after "param=" as it is, not percent-encoded: the service reads it so.
    return QByteArrayLiteral("param=") + QByteArray::fromStdString(envelope.dump());
}

QString Agent::decodeBody(const QByteArray &body, const QByteArray &contentType, QString *error)
{
    QByteArray charset;
    QByteArray mediaType = contentType;
    const QList<QByteArray> parts = contentType.split(';');
    if (!parts.isEmpty())
        mediaType = parts.first().trimmed().toLower();
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts.at(i).trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty()) {
        // JSON is UTF-8 by its own standard; only other media types fall back to Latin-1.
        const bool json = mediaType == "application/json" || mediaType.endsWith("+json") || mediaType == "text/json";
        charset = json ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("ISO-8859-1");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) {
        *error = QStringLiteral("unsupported charset ") + QString::fromLatin1(charset);
        return {};
    }
    return decoder.decode(body);
}

Agent::Json Agent::parseBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    QString error;
    // JSON is UTF-8 by its own standard, so a UTF-8 body goes to the parser as it is. Only a body that is not
    // valid UTF-8 takes the decoder's way, which replaces the broken sequences.
    const bool utf8 = charset == "utf-8" || charset == "utf8" || (charset.isEmpty() && [&] {
                          const QByteArray media = contentType.split(';').first().trimmed().toLower();
                          return media == "application/json" || media.endsWith("+json") || media == "text/json";
                      }());
    if (utf8) {
        try {
            return parseJson(std::string_view(body.constData(), size_t(body.size())));
        } catch (const Json::parse_error &) {
            // falls through to the decoded text, which gives the failure its final text
        }
    }
    const QString text = decodeBody(body, contentType, &error);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    const QByteArray recoded = text.toUtf8();
    return parseJson(std::string_view(recoded.constData(), size_t(recoded.size())));
}

Agent::Json Agent::resultFromEnvelope(const QString &func, Json envelope)
{
    if (!envelope.is_object())
        throw std::runtime_error("reply envelope is not a JSON object");
    const auto status = envelope.find("status");
    if (status == envelope.end())
        throw std::runtime_error("reply envelope has no status");
    const bool ok = status->is_number() && status->get<double>() == 200;
    if (!ok) {
        const auto message = envelope.find("message");
        return failure(*status, message == envelope.end() ? Json(nullptr) : *message);
    }

    const auto token = envelope.find("token");
    if (token != envelope.end() && !token->is_null() && !token->is_string())
        throw std::runtime_error("reply token is neither text nor null");
    const auto data = envelope.find("data");
    if (data == envelope.end() || !data->is_object())
        throw std::runtime_error("reply has no data object");
    const auto reply = data->find(func.toStdString());
    if (reply == data->end())
        throw std::runtime_error("reply data has no entry for " + func.toStdString());
    if (!reply->is_object())
        throw std::runtime_error("reply of " + func.toStdString() + " is not a JSON object");

    // The token changes only once the envelope is known to be sound.
    setToken(token != envelope.end() && token->is_string() ? std::optional<std::string>(token->get<std::string>())
                                                           : std::nullopt);

    const auto errnoIt = reply->find("errno");
    if (errnoIt != reply->end()) {
        const auto msg = reply->find("errMsg");
        return failure(*errnoIt, msg == reply->end() ? Json(nullptr) : *msg);
    }
    const auto result = reply->find("data");
    return result == reply->end() ? Json(nullptr) : std::move(*result);
}

void Agent::asyncCall(const QString &func, const Json &params, QObject *context, Callback done)
{
    logger.debug({LogValue("endPoint:"), LogValue(m_endPoint.toString()), LogValue("func:"), LogValue(func),
                  LogValue("param:"), LogValue(Logger::masked(params, {"password"}))});

    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    // A call that ends before anything is sent is still completed from the event loop, like every
    // other result.
    auto completeLater = [this, guard, hadContext, done](const Json &result) {
        QMetaObject::invokeMethod(
            this,
            [guard, hadContext, done, result = Json(result)]() mutable {
                if ((!hadContext || guard) && done)
                    done(result);
            },
            Qt::QueuedConnection);
    };
    if (m_pendingFuncs.contains(func)) {
        completeLater(failure(-1, kAlreadyCalled));
        return;
    }
    m_pendingFuncs.insert(func);

    // The body is part of the call: a parameter it cannot hold (text that is not UTF-8) ends this
    // call as a failure, and the function is free again, instead of staying "in flight" for good.
    QByteArray body;
    try {
        body = requestBody(func, params);
    } catch (const std::exception &e) {
        completeLater(failCall(func, QString::fromUtf8(e.what()), QNetworkReply::NoError));
        return;
    }

    QNetworkRequest request(m_endPoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network->post(request, body);
    auto state = std::make_shared<CallState>();
    // Each limit ends the call through abort(), which completes it at once as a transport failure.
    auto stop = [reply, state](const QString &why) {
        if (!state->stoppedBecause.isEmpty() || reply->isFinished())
            return;
        state->stoppedBecause = why;
        reply->abort();
    };
    const QUrl origin = m_endPoint;
    connect(reply, &QNetworkReply::redirected, this, [reply, origin, stop](const QUrl &target) {
        const QUrl next = origin.resolved(target);
        if (sameOrigin(next, origin))
            emit reply->redirectAllowed();
        else
            stop(QStringLiteral("redirect to another origin refused: ") + next.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery));
    });
    const qint64 limit = m_maxReplyBytes;
    auto checkSize = [reply, limit, stop](qint64 received, qint64 announced) {
        if (limit > 0 && (received > limit || announced > limit))
            stop(QString::fromLatin1(kTooLargePrefix) + megabytes(limit));
    };
    // The announced length ends an oversized reply before its body; the bytes that arrived (after any
    // decompression) end one that announces nothing.
    connect(reply, &QNetworkReply::downloadProgress, this, checkSize);
    connect(reply, &QNetworkReply::readyRead, this, [reply, checkSize] { checkSize(reply->bytesAvailable(), -1); });
    if (m_deadlineMs > 0) {
        const int seconds = (m_deadlineMs + 999) / 1000;
        // The reply is the timer's context: the timer goes with it.
        Scheduler::instance()->singleShot(m_deadlineMs, reply, [stop, seconds] {
            stop(QStringLiteral("no complete reply within %1 s").arg(seconds));
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply, func, state, guard, hadContext, done]() {
        finish(reply, func, state, guard, hadContext, done);
    });
}

void Agent::finish(QNetworkReply *reply, const QString &func, const std::shared_ptr<CallState> &state,
                   QPointer<QObject> context, bool hadContext, const Callback &done)
{
    reply->deleteLater();
    Json result;
    try {
        if (!state->stoppedBecause.isEmpty())
            throw std::runtime_error(state->stoppedBecause.toStdString());
        QByteArray body = reply->readAll();
        checkTransfer(reply, body);
        // A reply that arrived whole but is no answer the client can read says so at the start of its text.
        const auto unreadable = [](const std::exception &e) {
            return std::runtime_error(std::string(kUnreadablePrefix) + e.what());
        };
        Json envelope;
        try {
            envelope = parseBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        } catch (const std::exception &e) {
            throw unreadable(e);
        }
        body = QByteArray();
        logEnvelope(envelope);
        try {
            result = resultFromEnvelope(func, std::move(envelope));
        } catch (const std::exception &e) {
            throw unreadable(e);
        }
    } catch (const std::exception &e) {
        result = failCall(func, QString::fromUtf8(e.what()), int(reply->error()));
    }
    m_pendingFuncs.remove(func);
    if ((!hadContext || context) && done)
        done(result);
}

Agent::Json Agent::failCall(const QString &func, const QString &text, int code)
{
    logger.error({LogValue("Agent.asyncCall("), LogValue(text), LogValue(")")});
    // Freed before the handler runs: a handler that fails itself still leaves the function callable.
    m_pendingFuncs.remove(func);
    if (auto handler = errorHandlers.find(code); handler != errorHandlers.end())
        handler->second(code, text);
    return failure(-1, text.toStdString());
}
