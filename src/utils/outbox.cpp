#include "utils/outbox.h"

#include "utils/agent.h"
#include "utils/storage_service.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isAlreadyCalled(const Outbox::Json &result)
{
    if (!result.is_object())
        return false;
    const auto code = result.find("errno");
    const auto message = result.find("errmsg");
    return code != result.end() && code->is_number() && code->get<double>() == -1 && message != result.end()
           && message->is_string() && message->get<std::string>() == Agent::kAlreadyCalled;
}

QString errorText(const Outbox::Json &result)
{
    if (result.is_object()) {
        const auto message = result.find("errmsg");
        if (message != result.end() && message->is_string())
            return QString::fromStdString(message->get<std::string>());
    }
    return QString::fromStdString(result.dump());
}

} // namespace

Outbox::Outbox(QObject *parent)
    : QObject(parent)
{
    // Signing in makes the answers waiting for a signed-in client sendable.
    connect(&Agent::instance(), &Agent::tokenChanged, this, [this] { sendNext(); });
}

Outbox &Outbox::instance()
{
    static Outbox *outbox = new Outbox;
    return *outbox;
}

QString Outbox::defaultPath()
{
    return QFileInfo(StorageService::filePath()).absolutePath() + QStringLiteral("/outbox.sqlite");
}

QString Outbox::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Answer: return QStringLiteral("answer");
    case Kind::RouteTick: return QStringLiteral("route");
    case Kind::MinuteTick: return QStringLiteral("minute");
    case Kind::ExitTick: return QStringLiteral("exit");
    }
    return {};
}

std::optional<Outbox::Kind> Outbox::kindFromName(const QString &name)
{
    for (Kind kind : {Kind::Answer, Kind::RouteTick, Kind::MinuteTick, Kind::ExitTick})
        if (kindName(kind) == name)
            return kind;
    return std::nullopt;
}

bool Outbox::open(const QString &path)
{
    close();
    m_opened = true;
    QString error;
    const QString where = path.isEmpty() ? defaultPath() : path;
    if (!m_store.open(where, &error)) {
        qDebug().noquote() << "待发送数据无法保存到磁盘，只保留在内存中: " + where + ": " + error;
        m_storeWarned = true;
        return false;
    }
    for (OutboxStore::Entry &e : m_store.entries(&error)) {
        const auto kind = kindFromName(e.kind);
        if (!kind) {
            qDebug().noquote() << "待发送数据类型无法识别，丢弃: " + e.kind;
            m_store.remove(e.id);
            continue;
        }
        m_items.push_back(Item{e.id, *kind, e.func, std::move(e.params), e.postedMs, {}, false});
    }
    if (!m_items.empty())
        qDebug().noquote() << QStringLiteral("上次未送达的数据: %1 条，继续发送").arg(m_items.size());
    dropExpired();
    sendNext();
    return true;
}

void Outbox::close()
{
    if (m_retryTimer)
        Scheduler::instance()->cancel(m_retryTimer);
    m_retryTimer = 0;
    m_items.clear();
    m_inFlight = 0;
    ++m_generation;
    m_waitMs = kFirstWaitMs;
    m_store.close();
    m_opened = false;
    m_storeWarned = false;
}

void Outbox::setLimits(int maxEntries, qint64 maxAgeMs)
{
    m_maxEntries = std::max(1, maxEntries);
    m_maxAgeMs = std::max<qint64>(1, maxAgeMs);
}

int Outbox::pending(Kind kind) const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [kind](const Item &i) { return i.kind == kind; }));
}

std::vector<std::pair<Outbox::Kind, Outbox::Json>> Outbox::pendingEntries() const
{
    std::vector<std::pair<Kind, Json>> out;
    for (const Item &item : m_items)
        out.emplace_back(item.kind, item.params);
    return out;
}

void Outbox::post(Kind kind, const QString &func, Json params, Handler handler)
{
    if (!m_opened)
        open();
    dropExpired();
    makeRoom();
    const qint64 now = Scheduler::instance()->nowMs();
    Item item{0, kind, func, std::move(params), now, std::move(handler), false};
    const auto id = m_store.isOpen() ? m_store.add(kindName(kind), func, item.params, now) : std::nullopt;
    if (id) {
        item.id = *id;
    } else {
        if (!m_storeWarned || m_store.isOpen())
            qDebug().noquote() << "待发送数据未能写入磁盘，只保留在内存中: " + func;
        m_storeWarned = true;
        item.id = m_nextMemoryId--;
    }
    // While the service cannot be reached, a new entry waits its turn with the others and is told so at once.
    const bool waiting = m_retryTimer != 0;
    if (waiting)
        item.triedOnce = true;
    const Handler told = waiting ? item.handler : Handler();
    m_items.push_back(std::move(item));
    sendNext();
    if (told)
        told(Outcome::Kept, m_lastFailure);
}

void Outbox::retryNow()
{
    if (!m_retryTimer)
        return;
    Scheduler::instance()->cancel(m_retryTimer);
    m_retryTimer = 0;
    sendNext();
}

bool Outbox::canGo(const Item &item) const
{
    // An answer without a signed-in client would only be refused; it waits for the next sign-in.
    return item.kind != Kind::Answer || Agent::instance().hasToken();
}

void Outbox::sendNext()
{
    if (!m_opened || m_inFlight || m_retryTimer)
        return;
    const auto it = std::find_if(m_items.begin(), m_items.end(), [this](const Item &i) { return canGo(i); });
    if (it == m_items.end())
        return;
    const qint64 id = it->id;
    const quint64 generation = m_generation;
    m_inFlight = id;
    Agent::instance().asyncCall(it->func, it->params, this, [this, id, generation](const Json &result) {
        if (generation == m_generation)
            finished(id, result);
    });
}

void Outbox::finished(qint64 id, const Json &result)
{
    m_inFlight = 0;
    const auto it = std::find_if(m_items.begin(), m_items.end(), [id](const Item &i) { return i.id == id; });
    if (it == m_items.end()) {
        sendNext();
        return;
    }
    if (Agent::isTransportFailure(result) || isAlreadyCalled(result)) {
        const qint64 wait = m_waitMs;
        m_waitMs = std::min(m_waitMs * 2, kLongestWaitMs);
        qDebug().noquote() << QStringLiteral("待发送数据发送失败（%1）: %2，%3 秒后重发，还有 %4 条待发送")
                                  .arg(it->func, errorText(result))
                                  .arg(wait / 1000)
                                  .arg(m_items.size());
        m_retryTimer = Scheduler::instance()->singleShot(wait, this, [this] {
            m_retryTimer = 0;
            sendNext();
        });
        m_lastFailure = result;
        // Every entry now waits for the service, the ones behind this one too: each is told once.
        std::vector<Handler> told;
        for (Item &item : m_items)
            if (!item.triedOnce) {
                item.triedOnce = true;
                if (item.handler)
                    told.push_back(item.handler);
            }
        for (const Handler &handler : told)
            handler(Outcome::Kept, result);
        return;
    }
    // Answered: removed from the disk first, so that a kill from here on cannot send it again.
    if (it->id > 0 && !m_store.remove(it->id))
        qDebug().noquote() << "已送达的数据未能从磁盘删除，下次启动可能重发: " + it->func;
    const Handler handler = std::move(it->handler);
    const bool logged = bool(handler);
    const QString func = it->func;
    m_items.erase(it);
    m_waitMs = kFirstWaitMs;
    // The next entry leaves before this one's handler runs, so a handler that fails cannot hold up the rest.
    sendNext();
    if (logged)
        handler(Outcome::Answered, result);
    else
        qDebug().noquote() << "待发送数据已送达（" + func + "）: " + QString::fromStdString(result.dump());
}

void Outbox::drop(std::deque<Item>::iterator it, const QString &why)
{
    qDebug().noquote() << why + QStringLiteral("，丢弃 %1 %2: %3")
                                    .arg(kindName(it->kind), it->func, QString::fromStdString(it->params.dump()));
    if (it->id > 0)
        m_store.remove(it->id);
    m_items.erase(it);
}

void Outbox::makeRoom()
{
    while (int(m_items.size()) >= m_maxEntries) {
        auto victim = m_items.end();
        for (Kind kind : {Kind::RouteTick, Kind::MinuteTick}) {
            victim = std::find_if(m_items.begin(), m_items.end(),
                                  [this, kind](const Item &i) { return i.kind == kind && i.id != m_inFlight; });
            if (victim != m_items.end())
                break;
        }
        if (victim == m_items.end())
            victim = std::find_if(m_items.begin(), m_items.end(), [this](const Item &i) { return i.id != m_inFlight; });
        if (victim == m_items.end())
            return;
        drop(victim, QStringLiteral("待发送数据过多"));
    }
}

void Outbox::dropExpired()
{
    const qint64 oldest = Scheduler::instance()->nowMs() - m_maxAgeMs;
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->postedMs < oldest && it->id != m_inFlight) {
            const auto next = std::next(it) - m_items.begin();
            drop(it, QStringLiteral("待发送数据已超过保留期限"));
            it = m_items.begin() + next - 1;
        } else {
            ++it;
        }
    }
}
