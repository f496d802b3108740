#pragma once

#include "utils/scheduler.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The program's one persistent key-value store (integer, text and boolean values).
//
// Values live in an INI file in the per-user config folder (honours XDG_CONFIG_HOME). Each
// value is kept under a group named after its type, so a value read with the wrong type
// reads as absent instead of being coerced. Reads come from memory; writes change memory at
// once and reach the disk shortly after, from the event loop.
class StorageService
{
public:
    enum class InitResult { Ok, NotWritable, Unreadable };

    // Opens the store; must succeed before anything else uses it. A file that cannot be
    // parsed is moved aside (kept for inspection) and a fresh store is started.
    static InitResult init();
    static bool isOpen();
    static QString filePath();

    static std::optional<qint64> getInt(const QString &key);
    static std::optional<QString> getString(const QString &key);
    static std::optional<bool> getBool(const QString &key);

    static void setInt(const QString &key, qint64 value);
    static void setString(const QString &key, const QString &value);
    static void setBool(const QString &key, bool value);
    static void remove(const QString &key);

    // Writes a text value and waits until it is on disk; false when the disk refused it.
    static bool setStringDurable(const QString &key, const QString &value);

    // Forces pending writes to disk (the event loop does this on its own shortly after).
    static void flush();
    // Drops the open handle; the next init() reads the file again. For tests that restart
    // the store.
    static void close();

    // The repeating minute usage-tick timer (0 = none). Owned by the usage-tick code.
    static Scheduler::TimerId timer;

private:
    static void write(const QString &group, const QString &key, const QVariant &value);
};
