/*
 * Keeps one QSettings object for the whole process and reaches it through static methods. A
 * successful init() puts it in place and close() takes it away; in between, reads and writes go to
 * that shared object. While it is absent, reads give nullopt and writes do nothing, so init() has
 * to come first. Each value is stored as text under a group for its type, and the typed setters
 * share one write path that keeps a key in a single group.
 */
#include "utils/storage_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

Scheduler::TimerId StorageService::timer = 0;

namespace {
// Null until init() succeeds and again after close(); the accessors test it before use.
std::unique_ptr<QSettings> g_settings;

const QString kInt = QStringLiteral("int");
const QString kText = QStringLiteral("text");
const QString kBool = QStringLiteral("bool");

// The slash makes the group an INI section: groupKey(kInt, "loginId") gives "int/loginId", the key
// loginId in section [int].
QString groupKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}

std::unique_ptr<QSettings> openSettings()
{
    // The path is worked out on every open (QSettings' own user scope caches it for the
    // process), so a changed XDG_CONFIG_HOME takes effect at the next init.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Quorin/settings.ini");
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}
} // namespace

StorageService::InitResult StorageService::init()
{
    auto settings = openSettings();
    if (settings->status() == QSettings::FormatError) {
        // The millisecond suffix gives each set-aside file its own name, so an earlier one is not
        // in the way of the rename.
        const QString broken = settings->fileName() + QStringLiteral(".broken-")
                               + QString::number(QDateTime::currentMSecsSinceEpoch());
        settings.reset();
        const QString path = openSettings()->fileName();
        QFile::rename(path, broken);
        qDebug().noquote() << "settings file could not be read, moved to" << broken;
        settings = openSettings();
    }
    // Reached with an error if access failed on the first open, or if reopening after the move
    // failed too.
    if (settings->status() != QSettings::NoError)
        return InitResult::Unreadable;

    // QSettings creates the folder lazily; make sure it can exist and be written now, while
    // the program can still say so, rather than lose values silently later.
    const QFileInfo info(settings->fileName());
    if (!QDir().mkpath(info.absolutePath()) || !settings->isWritable())
        return InitResult::NotWritable;
    // status() reports an access error only once the file has been touched, so sync now and check
    // again.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        return InitResult::NotWritable;

    // Assigned only after every check has passed: a failed init() leaves the previous store, if
    // there was one, in place.
    g_settings = std::move(settings);
    return InitResult::Ok;
}

bool StorageService::isOpen()
{
    return g_settings != nullptr;
}

QString StorageService::filePath()
{
    return g_settings ? g_settings->fileName() : openSettings()->fileName();
}

std::optional<qint64> StorageService::getInt(const QString &key)
{
    if (!g_settings)
        return std::nullopt;
    const QVariant v = g_settings->value(groupKey(kInt, key));
    bool ok = false;
    // Parsing from text treats a value just set and one reloaded from the file alike; "42" gives
    // 42, "abc" reads as absent.
    const qint64 n = v.toString().toLongLong(&ok);
    if (!v.isValid() || !ok)
        return std::nullopt;
    return n;
}

std::optional<QString> StorageService::getString(const QString &key)
{
    if (!g_settings)
        return std::nullopt;
    const QVariant v = g_settings->value(groupKey(kText, key));
    // A stored empty string is still a valid value, so it is returned as empty, not as absent.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> StorageService::getBool(const QString &key)
{
    if (!g_settings)
        return std::nullopt;
    const QString v = g_settings->value(groupKey(kBool, key)).toString();
    if (v == QLatin1String("true"))
        return true;
    if (v == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void StorageService::write(const QString &group, const QString &key, const QVariant &value)
{
    if (!g_settings)
        return;
    // One key holds one value: writing a new type replaces the value of the old type.
    for (const QString &g : {kInt, kText, kBool}) {
        if (g != group)
            g_settings->remove(groupKey(g, key));
    }
    g_settings->setValue(groupKey(group, key), value);
}

void StorageService::setInt(const QString &key, qint64 value)
{
    write(kInt, key, QString::number(value));
}

void StorageService::setString(const QString &key, const QString &value)
{
    write(kText, key, value);
}

void StorageService::setBool(const QString &key, bool value)
{
    write(kBool, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void StorageService::remove(const QString &key)
{
    if (!g_settings)
        return;
    // The caller does not say which type the key holds, so it is cleared from all three groups.
    for (const QString &g : {kInt, kText, kBool})
        g_settings->remove(groupKey(g, key));
}

bool StorageService::setStringDurable(const QString &key, const QString &value)
{
    setString(key, value);
    // With no store open, setString() has silently done nothing, so this must report failure.
    if (!g_settings)
        return false;
    g_settings->sync();
    return g_settings->status() == QSettings::NoError;
}

void StorageService::flush()
{
    if (g_settings)
        g_settings->sync();
}

void StorageService::close()
{
    if (g_settings)
        g_settings->sync();
    g_settings.reset();
}
