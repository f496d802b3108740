#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// The outbox's stored form: one SQLite file in the settings folder, a table of entries in the order they were
// posted. Each change is one transaction, committed to the disk before the call returns, so that a kill or a power
// cut at any moment leaves every entry either removed (answered) or still there.
class OutboxStore
{
public:
    using Json = nlohmann::ordered_json;

    struct Entry
    {
        qint64 id = 0; // rises with every entry: the sending order
        QString kind;  // what the entry is for ("answer", "route", "minute", "exit")
        QString func;  // the service function
        Json params;
        qint64 postedMs = 0; // wall clock, for the age bound
    };

    OutboxStore();
    ~OutboxStore();
    OutboxStore(const OutboxStore &) = delete;
    OutboxStore &operator=(const OutboxStore &) = delete;

    // Opens (or creates) the store at `path`; false with `error` set when it cannot be used. A file that is not a
    // store is kept aside under a ".bad" name and a fresh one is started.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Adds an entry; its id, or nullopt when it could not be written.
    std::optional<qint64> add(const QString &kind, const QString &func, const Json &params, qint64 postedMs);
    bool remove(qint64 id);
    // Every entry, oldest first.
    std::vector<Entry> entries(QString *error = nullptr) const;

    // The entries of the store file at `path`, read without changing it: nullopt with `error` when it is no readable
    // store; an entry whose fields do not read is left out (and counted in `skipped`).
    static std::optional<std::vector<Entry>> read(const QString &path, QString *error = nullptr, int *skipped = nullptr);

private:
    QString m_connection;
    QString m_path;
};
