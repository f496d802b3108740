#include "utils/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace {

AppConfig g_current;

enum class Kind { Url, ServiceUrl, Host };

struct Field
{
    const char *iniKey;
    const char *flag;
    QString AppConfig::*member;
    Kind kind;
};

const Field kFields[] = {
    {"service_url", "--service-url", &AppConfig::serviceUrl, Kind::ServiceUrl},
    {"hd_video_host", "--hd-video-host", &AppConfig::hdVideoHost, Kind::Url},
    {"sd_video_host", "--sd-video-host", &AppConfig::sdVideoHost, Kind::Url},
    {"site_url", "--site-url", &AppConfig::siteUrl, Kind::Url},
    {"network_check_host", "--network-check-host", &AppConfig::networkCheckHost, Kind::Host},
};

// Whole-number settings: given in `unit`s, kept in bytes or milliseconds.
struct NumberField
{
    const char *iniKey;
    const char *flag;
    qint64 AppConfig::*member;
    qint64 unit;
    qint64 min;
    qint64 max;
};

const NumberField kNumberFields[] = {
    {"max_reply_mb", "--max-reply-mb", &AppConfig::maxReplyBytes, 1024 * 1024, 1, 4096},
    {"call_deadline_s", "--call-deadline-s", &AppConfig::callDeadlineMs, 1000, 1, 3600},
    {"cache_size_mb", "--cache-size-mb", &AppConfig::mediaCacheBytes, 1024 * 1024, 0, 1024 * 1024},
};

const NumberField *numberField(const QString &name, bool flag)
{
    for (const NumberField &f : kNumberFields) {
        if (name == QLatin1String(flag ? f.flag : f.iniKey))
            return &f;
    }
    return nullptr;
}

bool setNumber(const NumberField &field, const QString &raw, AppConfig *config, QString *why)
{
    bool ok = false;
    const qint64 value = raw.trimmed().toLongLong(&ok);
    if (!ok || value < field.min || value > field.max) {
        *why = QStringLiteral("must be a whole number from %1 to %2: ").arg(field.min).arg(field.max) + raw;
        return false;
    }
    config->*(field.member) = value * field.unit;
    return true;
}

// Returns the normalised value, or an empty string with `why` set.
QString validate(const QString &raw, Kind kind, QString *why)
{
    const QString value = raw.trimmed();
    if (value.isEmpty()) {
        *why = QStringLiteral("is empty");
        return {};
    }
    if (kind == Kind::Host) {
        static const QRegularExpression hostRe(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
        if (!hostRe.match(value).hasMatch()) {
            *why = QStringLiteral("is not a host name: ") + value;
            return {};
        }
        return value;
    }
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        *why = QStringLiteral("is not an http(s) URL: ") + value;
        return {};
    }
    QString text = value;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (kind == Kind::ServiceUrl && !url.path().isEmpty() && url.path() != QLatin1String("/")) {
        *why = QStringLiteral("must be scheme, host and port only, without a path: ") + value;
        return {};
    }
    if (!url.query().isEmpty() || !url.fragment().isEmpty()) {
        *why = QStringLiteral("must not carry a query or fragment: ") + value;
        return {};
    }
    return text;
}

bool readIni(const QString &path, AppConfig *config, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = path + QStringLiteral(": cannot be read: ") + file.errorString();
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        const QString where = path + QLatin1Char(':') + QString::number(lineNo) + QStringLiteral(": ");
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (line != QLatin1String("[quorin]")) {
                *error = where + QStringLiteral("unknown section ") + line + QStringLiteral(" (expected [quorin])");
                return false;
            }
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = where + QStringLiteral("expected key = value");
            return false;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (const NumberField *number = numberField(key, false)) {
            QString why;
            if (!setNumber(*number, value, config, &why)) {
                *error = where + key + QLatin1Char(' ') + why;
                return false;
            }
            continue;
        }
        const Field *field = nullptr;
        for (const Field &f : kFields) {
            if (key == QLatin1String(f.iniKey))
                field = &f;
        }
        if (!field) {
            *error = where + QStringLiteral("unknown key ") + key;
            return false;
        }
        QString why;
        const QString normalised = validate(value, field->kind, &why);
        if (normalised.isEmpty()) {
            *error = where + key + QLatin1Char(' ') + why;
            return false;
        }
        config->*(field->member) = normalised;
    }
    return true;
}

} // namespace

QString AppConfig::endpoint() const
{
    return serviceUrl + QStringLiteral("/veltrano/f.php");
}

QString AppConfig::findIniFile(const QString &programDir)
{
    const QString fromEnv = qEnvironmentVariable("QUORIN_INI");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QStringList candidates;
    const QString exeDir = !programDir.isEmpty()           ? programDir
                           : QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                          : QString();
    if (!exeDir.isEmpty())
        candidates << exeDir + QStringLiteral("/quorin.ini");
    candidates << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/Quorin/quorin.ini");
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c))
            return c;
    }
    return {};
}

QString AppConfig::usage()
{
    return QStringLiteral("usage: quorin [--service-url URL] [--hd-video-host URL] [--sd-video-host URL]\n"
                          "              [--site-url URL] [--network-check-host HOST]\n"
                          "              [--max-reply-mb N] [--call-deadline-s N] [--cache-size-mb N]\n"
                          "Values not given here come from quorin.ini (see README.md).\n");
}

std::optional<AppConfig> AppConfig::load(const QStringList &args, const QString &iniPath, QString *error,
                                         bool *helpRequested)
{
    AppConfig config;
    if (helpRequested)
        *helpRequested = false;
    const QString path = iniPath.isEmpty() ? findIniFile() : iniPath;
    if (!path.isEmpty() && QFileInfo::exists(path) && !readIni(path, &config, error))
        return std::nullopt;

    // Qt's own options (-platform xcb, -style Material, ...) take one dash and are Qt's business.
    static const QStringList qtOptionsWithValue = {
        QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),   QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-display"),        QStringLiteral("-geometry"),
        QStringLiteral("-style"),    QStringLiteral("-stylesheet"),         QStringLiteral("-session"),
        QStringLiteral("-name"),     QStringLiteral("-title"),              QStringLiteral("-qmljsdebugger")};
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            if (helpRequested)
                *helpRequested = true;
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')) && !arg.startsWith(QLatin1String("--"))) {
            if (qtOptionsWithValue.contains(arg))
                ++i;
            continue;
        }
        QString value;
        bool hasInlineValue = false;
        const int eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasInlineValue = true;
        }
        const Field *field = nullptr;
        for (const Field &f : kFields) {
            if (arg == QLatin1String(f.flag))
                field = &f;
        }
        const NumberField *number = numberField(arg, true);
        if (!field && !number) {
            *error = QStringLiteral("unknown option ") + args.at(i);
            return std::nullopt;
        }
        if (!hasInlineValue) {
            if (i + 1 >= args.size()) {
                *error = arg + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            value = args.at(++i);
        }
        QString why;
        if (number) {
            if (!setNumber(*number, value, &config, &why)) {
                *error = arg + QLatin1Char(' ') + why;
                return std::nullopt;
            }
            continue;
        }
        const QString normalised = validate(value, field->kind, &why);
        if (normalised.isEmpty()) {
            *error = arg + QLatin1Char(' ') + why;
            return std::nullopt;
        }
        config.*(field->member) = normalised;
    }
    return config;
}

const AppConfig &AppConfig::current()
{
    return g_current;
}

void AppConfig::setCurrent(const AppConfig &config)
{
    g_current = config;
}
