#include "utils/outbox/outbox_store.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

QString newConnectionName()
{
    static QAtomicInt serial;
    return QStringLiteral("quorin-outbox-%1").arg(serial.fetchAndAddRelaxed(1));
}

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

// Write-ahead logging with a full sync: each commit is on the disk when it returns, and a cut in the middle of one
// leaves the store as it was before it.
bool prepare(QSqlDatabase &db, QString *error)
{
    return exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), error)
           && exec(db, QStringLiteral("PRAGMA synchronous=FULL"), error)
           && exec(db,
                   QStringLiteral("CREATE TABLE IF NOT EXISTS entries (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "kind TEXT NOT NULL, func TEXT NOT NULL, params TEXT NOT NULL, "
                                  "posted_ms INTEGER NOT NULL)"),
                   error);
}

// Rows of the entries table; rows whose fields do not read are counted, not returned.
std::optional<std::vector<OutboxStore::Entry>> selectAll(QSqlDatabase &db, QString *error, int *skipped)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, kind, func, params, posted_ms FROM entries ORDER BY id"))) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    std::vector<OutboxStore::Entry> out;
    int bad = 0;
    while (query.next()) {
        OutboxStore::Entry e;
        bool idOk = false, postedOk = false;
        e.id = query.value(0).toLongLong(&idOk);
        e.kind = query.value(1).toString();
        e.func = query.value(2).toString();
        e.postedMs = query.value(4).toLongLong(&postedOk);
        const QByteArray params = query.value(3).toString().toUtf8();
        e.params = OutboxStore::Json::parse(params.constData(), params.constData() + params.size(), nullptr, false);
        if (!idOk || !postedOk || e.func.isEmpty() || e.params.is_discarded() || !e.params.is_object()) {
            ++bad;
            continue;
        }
        out.push_back(std::move(e));
    }
    if (skipped)
        *skipped = bad;
    return out;
}

} // namespace

OutboxStore::OutboxStore() = default;

OutboxStore::~OutboxStore()
{
    close();
}

bool OutboxStore::open(const QString &path, QString *error)
{
    close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString name = newConnectionName();
        QString why;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
            db.setDatabaseName(path);
            if (!db.isValid())
                why = QStringLiteral("no SQLite driver");
            else if (!db.open())
                why = db.lastError().text();
            else if (prepare(db, &why)) {
                m_connection = name;
                m_path = path;
                return true;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        // A file that is no store (cut short by hand, overwritten): kept for a look, and a new store begun.
        const bool notAStore = QFile::exists(path) && attempt == 0 && !why.contains(QLatin1String("driver"))
                               && (why.contains(QLatin1String("not a database")) || why.contains(QLatin1String("malformed")));
        if (!notAStore) {
            if (error)
                *error = why;
            return false;
        }
        QFile::remove(path + QStringLiteral(".bad"));
        QFile::rename(path, path + QStringLiteral(".bad"));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    return false;
}

void OutboxStore::close()
{
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    m_path.clear();
}

bool OutboxStore::isOpen() const
{
    return !m_connection.isEmpty();
}

std::optional<qint64> OutboxStore::add(const QString &kind, const QString &func, const Json &params, qint64 postedMs)
{
    if (!isOpen())
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO entries (kind, func, params, posted_ms) VALUES (?, ?, ?, ?)"));
    query.addBindValue(kind);
    query.addBindValue(func);
    query.addBindValue(QString::fromStdString(params.dump()));
    query.addBindValue(postedMs);
    if (!query.exec())
        return std::nullopt;
    const QVariant id = query.lastInsertId();
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool OutboxStore::remove(qint64 id)
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM entries WHERE id = ?"));
    query.addBindValue(id);
    return query.exec();
}

std::vector<OutboxStore::Entry> OutboxStore::entries(QString *error) const
{
    if (!isOpen())
        return {};
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    return selectAll(db, error, nullptr).value_or(std::vector<Entry>{});
}

std::optional<std::vector<OutboxStore::Entry>> OutboxStore::read(const QString &path, QString *error, int *skipped)
{
    if (skipped)
        *skipped = 0;
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("no such file");
        return std::nullopt;
    }
    const QString name = newConnectionName();
    std::optional<std::vector<Entry>> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            out = selectAll(db, error, skipped);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}
