#include "utils/log_file/log_file_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kPruneEveryBytes = 1024 * 1024;
constexpr std::string_view kFullNote = "今天的日志已达上限，余下的内容不再写入 (the day's log reached its limit)";

spdlog::filename_t toFilename(const QString &path)
{
#ifdef SPDLOG_WCHAR_FILENAMES
    return QDir::toNativeSeparators(path).toStdWString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString fromFilename(const spdlog::filename_t &name)
{
#ifdef SPDLOG_WCHAR_FILENAMES
    return QDir::fromNativeSeparators(QString::fromStdWString(name));
#else
    return QFile::decodeName(QByteArray::fromStdString(name));
#endif
}

QString basePath(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(LogFile::kBaseName) + QStringLiteral(".log"));
}

} // namespace

LogFileSink::LogFileSink(const QString &folder, LogFile::Limits limits) : m_folder(folder), m_limits(limits)
{
    // Appends to today's file; a new one at midnight.
    m_daily = std::make_unique<spdlog::sinks::daily_file_sink_st>(toFilename(basePath(folder)), 0, 0, false, 0);
    m_daily->set_pattern("%v");
    onFile(fromFilename(m_daily->filename()));
}

QString LogFileSink::currentFile()
{
    std::lock_guard lock(mutex_);
    return m_current;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg &msg)
{
    const qint64 size = qint64(msg.payload.size()) + qint64(sizeof(SPDLOG_EOL) - 1);
    if (m_full) {
        // A new day starts with a new allowance.
        const auto today = spdlog::sinks::daily_filename_calculator::calc_filename(
            toFilename(basePath(m_folder)), spdlog::details::os::localtime(spdlog::log_clock::to_time_t(msg.time)));
        if (fromFilename(today) == m_current) {
            ++m_lines;
            return;
        }
        m_full = false;
        m_currentBytes = 0;
    }
    if (m_currentBytes + size > m_limits.maxBytes) {
        spdlog::details::log_msg note(msg.time, msg.source, msg.logger_name, spdlog::level::warn,
                                      spdlog::string_view_t(kFullNote.data(), kFullNote.size()));
        m_daily->log(note);
        m_full = true;
        ++m_lines;
        return;
    }
    m_daily->log(msg);
    const QString file = fromFilename(m_daily->filename());
    if (file != m_current)
        onFile(file);
    m_currentBytes += size;
    m_sincePrune += size;
    if (m_sincePrune >= kPruneEveryBytes)
        prune();
    ++m_lines;
}

void LogFileSink::flush_()
{
    m_daily->flush();
}

void LogFileSink::onFile(const QString &file)
{
    m_current = file;
    m_currentBytes = QFileInfo(file).size();
    m_full = false;
    prune();
}

void LogFileSink::prune()
{
    m_sincePrune = 0;
    const QDir dir(m_folder);
    QList<LogFile::Entry> files;
    const auto infos = dir.entryInfoList({QString::fromLatin1(LogFile::kBaseName) + QStringLiteral("_*.log")},
                                         QDir::Files, QDir::Name);
    for (const QFileInfo &info : infos)
        files.append({info.fileName(), info.fileName() == QFileInfo(m_current).fileName() ? m_currentBytes
                                                                                         : info.size()});
    for (const QString &name : LogFile::filesToRemove(files, QFileInfo(m_current).fileName(), m_limits))
        QFile::remove(dir.filePath(name));
}
