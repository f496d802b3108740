#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the program finds its service, video hosts, site and network-check host.
//
// Read from quorin.ini (first of: $QUORIN_INI, beside the executable, the per-user config
// folder's Quorin/quorin.ini), then overridden by command-line flags.
struct AppConfig
{
    // Placeholders under the reserved .invalid domain: they never resolve, so an
    // unconfigured installation fails cleanly with the usual network messages.
    QString serviceUrl = QStringLiteral("https://service.quorin.invalid");
    QString hdVideoHost = QStringLiteral("https://hd-video.quorin.invalid");
    QString sdVideoHost = QStringLiteral("https://sd-video.quorin.invalid");
    QString siteUrl = QStringLiteral("https://site.quorin.invalid");
    QString networkCheckHost = QStringLiteral("service.quorin.invalid");

    // Bounds of every service call: a reply larger than this is stopped while it arrives (far above any real
    // one: a week's schedule or a lesson is some kilobytes), and a call not complete this long after it was
    // sent fails as a transport failure.
    qint64 maxReplyBytes = 16 * 1024 * 1024;
    qint64 callDeadlineMs = 60000;

    // The read-ahead's disk cache of lesson videos and pictures (the per-user cache folder): at most this much,
    // least recently used first out. 0 turns the read-ahead off.
    qint64 mediaCacheBytes = 4096LL * 1024 * 1024;

    // mpv's audio output for the lesson's player ("null": decode and keep time without a sound device); empty:
    // the system's default. Set in code only (the benchmarks give the lesson and the mpv program the same one).
    QString audioOutput;

    // The service endpoint: service URL + "/veltrano/f.php".
    QString endpoint() const;

    // Parses `args` (without the program name) over the values of the ini file at
    // `iniPath` (empty = search the usual places). On failure returns nullopt and sets
    // `error` to a one-line message naming the file or flag. `helpRequested` is set for
    // --help / -h.
    static std::optional<AppConfig> load(const QStringList &args, const QString &iniPath, QString *error,
                                         bool *helpRequested = nullptr);
    // `programDir` is the executable's folder; empty: the application object's, once one exists.
    // The start-up reads the file before that, so it passes the folder the system gives.
    static QString findIniFile(const QString &programDir = QString());
    static QString usage();

    // The process-wide configuration, set once at start-up.
    static const AppConfig &current();
    static void setCurrent(const AppConfig &config);
};
