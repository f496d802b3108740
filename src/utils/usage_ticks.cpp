#include "utils/usage_ticks.h"

#include "utils/agent.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QUuid>

#include <algorithm>
#include <deque>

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

// What a tick is for decides what may be dropped when the waiting line is full.
enum class TickKind { Route, Minute, Exit };

// The tick sender. The client lets one "tick" call be in flight, so ticks go out one at a time
// in the order they were started: a tick that starts while another is on its way waits here
// instead of being answered "func already called" and lost.
class TickLine
{
public:
    struct Tick
    {
        TickKind kind;
        Agent::Json params;
        std::function<void(const Agent::Json &)> onResult;
    };

    static TickLine &instance()
    {
        static TickLine line;
        return line;
    }

    void add(Tick tick)
    {
        if (int(m_waiting.size()) >= UsageTicks::kMaxWaitingTicks)
            dropOne();
        m_waiting.push_back(std::move(tick));
        sendNext();
    }

    int unanswered() const { return int(m_waiting.size()) + (m_sending ? 1 : 0); }

private:
    // The oldest route tick goes first: page changes are the most frequent and the least missed.
    // Then the oldest minute tick; an exit tick is never dropped, as it ends the signed-in state.
    void dropOne()
    {
        for (TickKind kind : {TickKind::Route, TickKind::Minute}) {
            const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                         [kind](const Tick &t) { return t.kind == kind; });
            if (it == m_waiting.end())
                continue;
            qDebug().noquote() << "计费数据异常: 等待发送的计费数据过多，丢弃 "
                                          + QString::fromStdString(it->params.value("type", std::string())) + " "
                                          + QString::fromStdString(it->params.value("page", std::string()));
            m_waiting.erase(it);
            return;
        }
    }

    void sendNext()
    {
        if (m_sending || m_waiting.empty())
            return;
        m_sending = true;
        Tick tick = std::move(m_waiting.front());
        m_waiting.pop_front();
        agent().asyncCall(QStringLiteral("tick"), tick.params, nullptr,
                          [this, onResult = std::move(tick.onResult)](const Agent::Json &result) {
                              m_sending = false;
                              // The next tick leaves before this one's handler runs, so a handler that
                              // fails cannot hold up the line.
                              sendNext();
                              onResult(result);
                          });
    }

    std::deque<Tick> m_waiting;
    bool m_sending = false;
};

void sendTick(TickKind kind, const QString &deviceId, qint64 id, const UsageTicks::RefusalAction &onRefusal,
              const QString &options, const QString &records, const QString &page, const QString &type,
              const char *responseLabel, const UsageTicks::Done &done)
{
    TickLine::instance().add({kind, tickParams(id, type, deviceId, page, options, records),
                              [onRefusal, responseLabel, done](const Agent::Json &result) {
                                  try {
                                      qDebug().noquote() << QString::fromUtf8(responseLabel)
                                                                + QString::fromStdString(result.dump());
                                      reportRefusal(result, onRefusal);
                                  } catch (const std::exception &e) {
                                      qDebug().noquote() << "计费数据异常: " + QString::fromUtf8(e.what());
                                  }
                                  if (done)
                                      done();
                              }});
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
    return TickLine::instance().unanswered();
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
    sendTick(TickKind::Route, deviceId, id, onRefusal, options, records, page, type, "pageTick==", done);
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
    const TickKind kind = type == QLatin1String("exit") ? TickKind::Exit : TickKind::Minute;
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
