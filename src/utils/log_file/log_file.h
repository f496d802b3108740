#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>

// How much of the log a folder keeps: the newest files, this many at most and this many bytes in all.
struct LogFileLimits
{
    qint64 maxBytes = 50LL * 1024 * 1024;
    int maxFiles = 7;
};

// The log a school's technician can read. On Windows a windowed program has no console, so everything the program
// logs (the service log's blocks and the console lines) also goes to a file: plain UTF-8 without colour codes, one
// file per day in the per-user data folder, the newest kMaxFiles days kept within kMaxBytes in all. The lines are
// written by a thread of their own, never by the caller (a full queue drops its oldest lines rather than wait), with
// the masking the console has: no password, no call token. A crash writes its last lines and the call stack before
// the program ends. The console output is left as it was.
class LogFile
{
public:
    // Files are named "quorin_<yyyy-MM-dd>.log".
    static constexpr const char *kBaseName = "quorin";

    using Limits = LogFileLimits;

    // QStandardPaths::AppLocalDataLocation + "/logs".
    static QString defaultFolder();

    // From now on the service log and every console line also go to today's file in `folder`, and a crash is
    // written there. False, with a console line, when the folder cannot be written: the console goes on alone.
    static bool start(const QString &folder = defaultFolder(), Limits limits = {});
    // Writes what is queued and lets the file go; the console goes on alone.
    static void stop();
    static bool isStarted();
    static QString folder();
    // The file written now (empty when not started).
    static QString currentFile();
    // Waits until every line so far is in the file, for at most `timeoutMs`. False when it is not by then.
    static bool flush(int timeoutMs = 3000);

    // One line, or block of lines, as it is to stand in the file (its time stamp included).
    static void write(std::string_view text);

    // A console block as the file has it: colour codes and the other control characters taken out, line ends kept.
    static std::string plainText(std::string_view block);

    // Which of the log files in a folder go, for the newest to stay within `limits`: the current one always stays,
    // and an older one only while the files kept so far leave room for it in number and in bytes.
    struct Entry
    {
        QString name;
        qint64 size = 0;
    };
    static QStringList filesToRemove(QList<Entry> files, const QString &current, Limits limits);
};
