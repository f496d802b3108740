#include "utils/usage_ticks.h"

#include "utils/agent.h"
#include "utils/outbox.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QUuid>

#include <memory>

namespace {

qint64 storedLoginId()
{
    return StorageService::getInt(QStringLiteral("loginId")).value_or(0);
}

Agent::Json tickParams(qint64 id, const QString &type, const QString &deviceId, const QString &page,
                       const QString &options, const QString &records)
{
    Agent::Json p = Agent::Json::object();
    p["id"] = id;
    p["type"] = type.toStdString();
    p["device_id"] = deviceId.toStdString();
    p["page"] = page.toStdString();
    p["options"] = options.toStdString();
    p["records"] = records.toStdString();
    return p;
}

void reportRefusal(const Agent::Json &result, const UsageTicks::RefusalAction &onRefusal)
{
    if (!result.is_object() || !result.contains("errno"))
        return;
    const auto &code = result["errno"];
    const auto msg = result.find("errmsg");
    if (!code.is_number() || code.get<double>() <= 0 || msg == result.end() || !msg->is_string())
        return;
    const QString message = QString::fromStdString(msg->get<std::string>());
    if (!message.isEmpty() && onRefusal)
        onRefusal(message);
}

void sendTick(Outbox::Kind kind, const QString &deviceId, qint64 id, const UsageTicks::RefusalAction &onRefusal,
              const QString &options, const QString &records, const QString &page, const QString &type,
              const char *responseLabel, const UsageTicks::Done &done)
{
    // `done` follows the first try: a sign-out goes on while a tick that could not reach the service waits in the
    // outbox for a later one.
    auto doneOnce = std::make_shared<UsageTicks::Done>(done);
    auto finish = [doneOnce] {
        if (*doneOnce) {
            const UsageTicks::Done d = std::move(*doneOnce);
            *doneOnce = {};
            d();
        }
    };
    Outbox::instance().post(
        kind, QStringLiteral("tick"), tickParams(id, type, deviceId, page, options, records),
        [onRefusal, responseLabel, finish](Outbox::Outcome outcome, const Agent::Json &result) {
            try {
                if (outcome == Outbox::Outcome::Kept) {
                    qDebug().noquote() << "计费数据异常: " + QString::fromStdString(result.value("errmsg", result.dump()))
                                              + "（稍后重发）";
                } else {
                    qDebug().noquote() << QString::fromUtf8(responseLabel) + QString::fromStdString(result.dump());
                    reportRefusal(result, onRefusal);
                }
            } catch (const std::exception &e) {
                qDebug().noquote() << "计费数据异常: " + QString::fromUtf8(e.what());
            }
            finish();
        });
}

} // namespace

namespace UsageTicks {

namespace {
PageSource &pageSource()
{
    static PageSource source;
    return source;
}

PageOnTop pageOnTop()
{
    return pageSource() ? pageSource()() : PageOnTop{};
}
} // namespace

int unansweredTicks()
{
    const Outbox &outbox = Outbox::instance();
    return outbox.pending(Outbox::Kind::RouteTick) + outbox.pending(Outbox::Kind::MinuteTick)
           + outbox.pending(Outbox::Kind::ExitTick);
}

void setPageSource(PageSource source)
{
    pageSource() = std::move(source);
}

QString getUuidStr()
{
    const QString key = QStringLiteral("device_uuid");
    if (auto stored = StorageService::getString(key); stored && !stored->isEmpty())
        return *stored;
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (!StorageService::setStringDurable(key, uuid))
        qDebug().noquote() << "device id could not be stored durably";
    return uuid;
}

std::optional<QString> cutLessonsStatus(const QString &text)
{
    if (!text.contains(QLatin1String("lessonsStatus")))
        return text;
    const int at = text.indexOf(QLatin1String(", lessonsStatus"));
    if (at < 0)
        return std::nullopt;
    return text.left(at) + QLatin1Char('}');
}

QString _simpleConvertToValidJson(const QString &text, bool cutFirst)
{
    try {
        QString s = text;
        if (cutFirst) {
            const auto cut = cutLessonsStatus(s);
            if (!cut)
                throw std::runtime_error("lessonsStatus cannot be cut from " + text.toStdString());
            s = *cut;
        }
        s.replace(QLatin1String("{"), QLatin1String("{\""));
        s.replace(QLatin1String("}"), QLatin1String("\"}"));
        s.replace(QLatin1String(", "), QLatin1String("\", \""));
        s.replace(QLatin1String(":"), QLatin1String("\": \""));
        s.replace(QLatin1String(","), QLatin1String(", "));
        const Agent::Json parsed = Agent::Json::parse(s.toStdString());
        if (!parsed.is_object())
            throw std::runtime_error("not a map: " + s.toStdString());
        return QString::fromStdString(parsed.dump());
    } catch (const std::exception &e) {
        qDebug().noquote() << "简单转换失败: " + QString::fromUtf8(e.what());
        return QStringLiteral("{}");
    }
}

void chargeTickRoute(const QString &deviceId, qint64 id, RefusalAction onRefusal, const QString &options,
                     const QString &page, const QString &type, Done done)
{
    const QString records = _simpleConvertToValidJson(options, true);
    sendTick(Outbox::Kind::RouteTick, deviceId, id, onRefusal, options, records, page, type, "pageTick==", done);
}

bool chargeTickController(const QString &deviceId, qint64 id, RefusalAction onRefusal, const QString &options,
                          const QString &page, const QString &type, Done done)
{
    const auto cut = cutLessonsStatus(options);
    if (!cut) {
        qDebug().noquote() << "计费数据异常: lessonsStatus cannot be cut from " + options;
        return false;
    }
    const QString records = _simpleConvertToValidJson(*cut, false);
    const Outbox::Kind kind = type == QLatin1String("exit") ? Outbox::Kind::ExitTick : Outbox::Kind::MinuteTick;
    sendTick(kind, deviceId, id, onRefusal, *cut, records, page, type, "tick response: ", done);
    return true;
}

namespace {
// Counts the minute ticks started, i.e. the sign-ins: an exit tick remembers the one it was sent for.
quint64 &signInCount()
{
    static quint64 count = 0;
    return count;
}
} // namespace

void getChargeTick(qint64 loginId, RefusalAction onRefusal)
{
    qDebug().noquote() << "login  void getChargeTick";
    const QString deviceId = getUuidStr();
    ++signInCount();
    // A timer held from an earlier sign-in keeps running: only exit ticks stop it.
    StorageService::timer = Scheduler::instance()->periodic(60000, nullptr, [deviceId, loginId, onRefusal]() {
        const PageOnTop page = pageOnTop();
        chargeTickController(deviceId, loginId, onRefusal, page.arguments, page.name, QStringLiteral("tick"));
    });
}

namespace {
// `timer` is the minute timer of the session being ended. A slow exit tick may complete after the
// teacher has signed in again: the new sign-in's timer and "loginId" are then left alone.
void exitTickSteps(Scheduler::TimerId timer, Done done)
{
    const qint64 id = storedLoginId();
    const QString deviceId = StorageService::getString(QStringLiteral("device_uuid")).value_or(QString());
    const PageOnTop page = pageOnTop();
    const quint64 signIn = signInCount();
    chargeTickController(deviceId, id, {}, page.arguments, page.name, QStringLiteral("exit"), [timer, signIn, done]() {
        if (timer)
            Scheduler::instance()->cancel(timer);
        if (StorageService::timer == timer)
            StorageService::timer = 0;
        if (signInCount() == signIn)
            StorageService::remove(QStringLiteral("loginId"));
        if (done)
            done();
    });
}
} // namespace

void loginExitTick(Done done)
{
    exitTickSteps(StorageService::timer, std::move(done));
}

void homeExitTick(Done done)
{
    if (StorageService::timer)
        Scheduler::instance()->cancel(StorageService::timer);
    StorageService::timer = 0;
    exitTickSteps(0, std::move(done));
}

} // namespace UsageTicks
