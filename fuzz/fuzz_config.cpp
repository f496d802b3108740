// Arbitrary bytes as quorin.ini, and as the command line (one argument per line), through the configuration
// reader: either a configuration or a one-line message, never a crash. What it accepts it can say again: the
// values written back as an ini file, or given as flags, read as the same configuration.
#include "fuzz_support.h"

#include "utils/config.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Truncating matters because the same path is rewritten for each input: without it, the tail of a
// longer earlier input would stay behind a shorter one.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        std::abort();
}

// A setting compared here must also be in the list saysItAgain writes, or the reread configuration
// cannot carry it.
bool same(const AppConfig &a, const AppConfig &b)
{
    return a.serviceUrl == b.serviceUrl && a.hdVideoHost == b.hdVideoHost && a.sdVideoHost == b.sdVideoHost
           && a.siteUrl == b.siteUrl && a.networkCheckHost == b.networkCheckHost
           && a.maxReplyBytes == b.maxReplyBytes && a.callDeadlineMs == b.callDeadlineMs;
}

// The directory must already hold empty.ini, so that in the second reading the values come from
// the flags alone.
void saysItAgain(const AppConfig &config, const QString &dir)
{
    // The two limits are written in larger units than they are held in: 8388608 bytes go out as 8
    // and 15000 ms as 15, so reading must multiply back to exactly the same numbers.
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("service_url"), config.serviceUrl},
        {QStringLiteral("hd_video_host"), config.hdVideoHost},
        {QStringLiteral("sd_video_host"), config.sdVideoHost},
        {QStringLiteral("site_url"), config.siteUrl},
        {QStringLiteral("network_check_host"), config.networkCheckHost},
        {QStringLiteral("max_reply_mb"), QString::number(config.maxReplyBytes / (1024 * 1024))},
        {QStringLiteral("call_deadline_s"), QString::number(config.callDeadlineMs / 1000)},
    };
    QString ini = QStringLiteral("[quorin]\n");
    QStringList flags;
    for (const auto &[key, value] : values) {
        ini += key + QStringLiteral(" = ") + value + QLatin1Char('\n');
        // Underscores change in a copy of the key only, so max_reply_mb becomes --max-reply-mb=8
        // while the value keeps its own.
        flags << QStringLiteral("--") + QString(key).replace(QLatin1Char('_'), QLatin1Char('-')) + QLatin1Char('=')
                     + value;
    }
    const QString again = dir + QStringLiteral("/again.ini");
    write(again, ini.toUtf8());
    QString error;
    const auto fromIni = AppConfig::load({}, again, &error);
    const auto fromFlags = AppConfig::load(flags, dir + QStringLiteral("/empty.ini"), &error);
    if (!fromIni || !same(*fromIni, config) || !fromFlags || !same(*fromFlags, config))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    static QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("quorin.ini"));
    const QString empty = dir.filePath(QStringLiteral("empty.ini"));
    write(ini, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!QFile::exists(empty))
        write(empty, {});

    QString error;
    bool help = false;
    const auto fromFile = AppConfig::load({}, ini, &error, &help);
    // No arguments were given here, so a refusal must come with a message; a help request is no
    // excuse.
    if (!fromFile && error.isEmpty())
        std::abort();
    if (fromFile) {
        (void)fromFile->endpoint();
        saysItAgain(*fromFile, dir.path());
    }

    // Empty lines are kept as empty arguments: "a\n\nb" gives three.
    const QStringList args = QString::fromUtf8(fuzz::bytes(data, size).data(), qsizetype(size)).split(QLatin1Char('\n'));
    // Clearing keeps a message left by the file reading from passing as one for the arguments.
    error.clear();
    const auto fromArgs = AppConfig::load(args, empty, &error, &help);
    if (!fromArgs && error.isEmpty() && !help)
        std::abort();
    if (fromArgs)
        saysItAgain(*fromArgs, dir.path());
    return 0;
}
