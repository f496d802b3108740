#pragma once

#include "utils/log_file/log_file.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/daily_file_sink.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// spdlog's daily file (a new file at midnight) with the folder kept within LogFile::Limits: at every new file and
// every megabyte written, the oldest files beyond the limits are removed (spdlog's own count of files forgets the
// days without a file, a weekend with the PC off, and keeps no account of bytes). A day that writes more than the
// whole allowance stops at a line that says so. Called by the writing thread only.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    LogFileSink(const QString &folder, LogFile::Limits limits);

    QString currentFile();
    // Lines handed to the file so far (those dropped at the limit included).
    quint64 lines() const { return m_lines.load(); }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;

private:
    void onFile(const QString &file);
    void prune();

    QString m_folder;
    LogFile::Limits m_limits;
    std::unique_ptr<spdlog::sinks::daily_file_sink_st> m_daily;
    QString m_current;
    qint64 m_currentBytes = 0;
    qint64 m_sincePrune = 0;
    bool m_full = false;
    std::atomic<quint64> m_lines{0};
};
