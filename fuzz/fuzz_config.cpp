// Arbitrary bytes as quorin.ini, and as the command line (one argument per line), through the configuration
// reader: either a configuration or a one-line message, never a crash.
#include "fuzz_support.h"

#include "utils/config.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    static QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("quorin.ini"));
    const QString empty = dir.filePath(QStringLiteral("empty.ini"));
    {
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
        QFile blank(empty);
        if (!blank.exists() && blank.open(QIODevice::WriteOnly))
            blank.close();
    }
    QString error;
    bool help = false;
    const auto fromFile = AppConfig::load({}, ini, &error, &help);
    if (!fromFile && error.isEmpty())
        std::abort();
    if (fromFile)
        (void)fromFile->endpoint();

    const QStringList args = QString::fromUtf8(fuzz::bytes(data, size).data(), qsizetype(size)).split(QLatin1Char('\n'));
    error.clear();
    const auto fromArgs = AppConfig::load(args, empty, &error, &help);
    if (!fromArgs && error.isEmpty() && !help)
        std::abort();
    return 0;
}
