#include "utils/agent.h"

#include "utils/config.h"
#include "utils/logger.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <stdexcept>

namespace {

const char *const kMask = "******";
// Deeper replies are refused before they reach anything recursive (printing, copying).
constexpr int kMaxDepth = 512;

Agent::Json masked(const Agent::Json &value, const char *key)
{
    Agent::Json copy = value;
    if (copy.is_object() && copy.contains(key) && !copy[key].is_null())
        copy[key] = kMask;
    return copy;
}

Agent::Json parseJson(const QString &text)
{
    const std::string utf8 = text.toStdString();
    return Agent::Json::parse(utf8, [](int depth, Agent::Json::parse_event_t, Agent::Json &) {
        if (depth > kMaxDepth)
            throw std::runtime_error("reply nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return true;
    });
}

} // namespace

Agent::Agent(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_endPoint(AppConfig::current().endpoint())
{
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

Agent::Json Agent::resultFromEnvelope(const QString &func, const Json &envelope)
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
    if (token != envelope.end() && token->is_string())
        m_token = token->get<std::string>();
    else
        m_token.reset();

    const auto errnoIt = reply->find("errno");
    if (errnoIt != reply->end()) {
        const auto msg = reply->find("errMsg");
        return failure(*errnoIt, msg == reply->end() ? Json(nullptr) : *msg);
    }
    const auto result = reply->find("data");
    return result == reply->end() ? Json(nullptr) : *result;
}

void Agent::asyncCall(const QString &func, const Json &params, QObject *context, Callback done)
{
    logger.debug({LogValue("endPoint:"), LogValue(m_endPoint.toString()), LogValue("func:"), LogValue(func),
                  LogValue("param:"), LogValue(masked(params, "password"))});

    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    if (m_pendingFuncs.contains(func)) {
        // Completed from the event loop, like every other result, but nothing is sent.
        QMetaObject::invokeMethod(
            this,
            [guard, hadContext, done]() {
                if ((!hadContext || guard) && done)
                    done(failure(-1, "func already called"));
            },
            Qt::QueuedConnection);
        return;
    }
    m_pendingFuncs.insert(func);

    QNetworkRequest request(m_endPoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = m_network->post(request, requestBody(func, params));
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, func, guard, hadContext, done]() { finish(reply, func, guard, hadContext, done); });
}

void Agent::finish(QNetworkReply *reply, const QString &func, QPointer<QObject> context, bool hadContext,
                   const Callback &done)
{
    reply->deleteLater();
    Json result;
    try {
        const QByteArray body = reply->readAll();
        if (body.isEmpty() && reply->error() != QNetworkReply::NoError)
            throw std::runtime_error(reply->errorString().toStdString());
        QString error;
        const QString text = decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), &error);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        const Json envelope = parseJson(text);
        logger.dump(LogValue(masked(envelope, "token")));
        result = resultFromEnvelope(func, envelope);
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error({LogValue("Agent.asyncCall("), LogValue(text), LogValue(")")});
        const int code = int(reply->error());
        m_pendingFuncs.remove(func);
        if (auto handler = errorHandlers.find(code); handler != errorHandlers.end())
            handler->second(code, text);
        result = failure(-1, text.toStdString());
    }
    m_pendingFuncs.remove(func);
    if ((!hadContext || context) && done)
        done(result);
}
