#include "utils/log_file/log_file.h"

#include "utils/log_file/crash_report.h"
#include "utils/log_file/log_file_sink.h"
#include "utils/logger.h"
#include "utils/stacktrace/call_stack.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <shared_mutex>
#include <thread>

namespace {

struct State
{
    std::shared_mutex mutex; // writers share it; start and stop take it alone
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<LogFileSink> sink;
    std::shared_ptr<spdlog::async_logger> writer;
    QString folder;
    std::atomic<quint64> posted{0};
    QtMessageHandler previousHandler = nullptr;
};

State &state()
{
    static State s;
    return s;
}

std::string stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

char letterOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtInfoMsg:
        return 'I';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    }
    return 'D';
}

// The console lines: shown as before, and written to the file with their time and kind.
void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QtMessageHandler previous = state().previousHandler)
        previous(type, context, message);
    LogFile::write(stamp() + ' ' + letterOf(type) + ' ' + LogFile::plainText(message.toStdString()));
    if (type == QtFatalMsg)
        LogFile::flush();
}

// The service log's coloured blocks, as plain text.
void onLoggerBlock(std::string_view block)
{
    std::string text = LogFile::plainText(block);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    LogFile::write(text);
}

std::string padded(std::string text, size_t column)
{
    if (text.size() < column)
        text.append(column - text.size(), ' ');
    return text + ' ';
}

std::atomic<bool> g_crashWritten{false};

// Last words: the fault, the call stack of the thread that met it, and everything queued before, on the disk.
void writeCrash(const char *what)
{
    if (g_crashWritten.exchange(true))
        return;
    std::string text = stamp() + " F 程序异常终止 (the program crashed): " + what + "\nCall stack:";
    int n = 1;
    for (const CallStack::Frame &frame : CallStack::capture(48)) {
        text += "\n" + padded("   #" + std::to_string(n++) + ' ' + frame.function, 60) + "@ " + frame.file;
        if (frame.line > 0)
            text += "[行" + std::to_string(frame.line) + ']';
    }
    LogFile::write(text);
    LogFile::flush();
}

void onTerminate()
{
    std::string what = "std::terminate";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            what += " after an uncaught exception: ";
            what += e.what();
        } catch (...) {
            what += " after an uncaught exception";
        }
    }
    writeCrash(what.c_str());
    std::abort();
}

} // namespace

QString LogFile::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
}

bool LogFile::start(const QString &folder, Limits limits)
{
    stop();
    if (!QDir().mkpath(folder)) {
        qWarning().noquote() << "日志文件夹无法创建 (no log file):" << folder;
        return false;
    }
    State &s = state();
    {
        std::unique_lock lock(s.mutex);
        try {
            s.pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
            s.sink = std::make_shared<LogFileSink>(folder, limits);
            s.writer = std::make_shared<spdlog::async_logger>("quorin", s.sink, s.pool,
                                                              spdlog::async_overflow_policy::overrun_oldest);
            // Every line is handed to the system as it is written, by the writing thread: a kill loses nothing
            // that was written.
            s.writer->flush_on(spdlog::level::trace);
        } catch (const std::exception &e) {
            s.writer.reset();
            s.sink.reset();
            s.pool.reset();
            lock.unlock();
            qWarning().noquote() << "日志文件无法写入 (no log file):" << folder << e.what();
            return false;
        }
        s.folder = folder;
        s.posted = 0;
    }
    logger.setCopySink(onLoggerBlock);
    s.previousHandler = qInstallMessageHandler(onQtMessage);
    static bool crashHandlers = false;
    if (!crashHandlers) {
        crashHandlers = true;
        CrashReport::install(writeCrash);
        std::set_terminate(onTerminate);
    }
    write(stamp() + " I " + QCoreApplication::applicationName().toStdString() + ' '
          + QCoreApplication::applicationVersion().toStdString() + " (" + QSysInfo::prettyProductName().toStdString()
          + ")");
    return true;
}

void LogFile::stop()
{
    State &s = state();
    if (!isStarted())
        return;
    flush();
    logger.setCopySink({});
    qInstallMessageHandler(s.previousHandler);
    s.previousHandler = nullptr;
    std::unique_lock lock(s.mutex);
    s.writer.reset();
    s.sink.reset();
    // Waits for the writing thread, which writes what is still queued first.
    s.pool.reset();
    s.folder.clear();
}

bool LogFile::isStarted()
{
    std::shared_lock lock(state().mutex);
    return state().writer != nullptr;
}

QString LogFile::folder()
{
    std::shared_lock lock(state().mutex);
    return state().folder;
}

QString LogFile::currentFile()
{
    std::shared_lock lock(state().mutex);
    return state().sink ? state().sink->currentFile() : QString();
}

void LogFile::write(std::string_view text)
{
    State &s = state();
    std::shared_lock lock(s.mutex);
    if (!s.writer)
        return;
    ++s.posted;
    s.writer->log(spdlog::level::info, spdlog::string_view_t(text.data(), text.size()));
}

bool LogFile::flush(int timeoutMs)
{
    State &s = state();
    std::shared_lock lock(s.mutex);
    if (!s.writer)
        return true;
    const quint64 target = s.posted.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Lines dropped from a full queue never reach the file; they count as done.
    while (s.sink->lines() + s.pool->overrun_counter() < target) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string LogFile::plainText(std::string_view block)
{
    std::string out;
    out.reserve(block.size());
    for (size_t i = 0; i < block.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(block[i]);
        if (c == 0x1b) {
            // An escape sequence: ESC [ parameters final-byte; ESC ] text, ended by BEL or ESC \; or ESC and one
            // more character.
            const char kind = i + 1 < block.size() ? block[i + 1] : '\0';
            if (kind == '[') {
                i += 2;
                while (i < block.size() && !(block[i] >= 0x40 && block[i] <= 0x7e))
                    ++i;
            } else if (kind == ']') {
                i += 2;
                while (i < block.size() && block[i] != '\a' && !(block[i] == 0x1b && i + 1 < block.size()
                                                                  && block[i + 1] == '\\'))
                    ++i;
                if (i < block.size() && block[i] == 0x1b)
                    ++i;
            } else {
                ++i;
            }
            continue;
        }
        if (c == '\n' || c == '\t' || c >= 0x20) {
            if (c != 0x7f)
                out.push_back(char(c));
            continue;
        }
        if (c == '\r')
            continue;
        // Any other control character, shown rather than acted on by whatever reads the file.
        out += '?';
    }
    return out;
}

QStringList LogFile::filesToRemove(QList<Entry> files, const QString &current, Limits limits)
{
    // Newest first: the names hold the date.
    std::sort(files.begin(), files.end(), [](const Entry &a, const Entry &b) { return a.name > b.name; });
    int kept = 0;
    qint64 bytes = 0;
    for (const Entry &file : files) {
        if (file.name == current) {
            ++kept;
            bytes += file.size;
        }
    }
    QStringList remove;
    bool full = false;
    for (const Entry &file : files) {
        if (file.name == current)
            continue;
        full = full || kept + 1 > limits.maxFiles || bytes + file.size > limits.maxBytes;
        if (full) {
            remove << file.name;
            continue;
        }
        ++kept;
        bytes += file.size;
    }
    return remove;
}
