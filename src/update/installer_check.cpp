#include "update/installer_check.h"

#include "platform/installer_signature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// Read in blocks so that a cancelled check stops soon.
constexpr qint64 kBlockBytes = 1 << 20;

InstallerVerdict run(const QString &path, const QString &expectedMd5, bool signature, const std::atomic<bool> *stop)
{
    InstallerVerdict verdict;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        verdict.missing = true;
        verdict.error = QStringLiteral("no installer at ") + path;
        return verdict;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        verdict.error = QStringLiteral("cannot read ") + path + ": " + file.errorString();
        return verdict;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (stop && stop->load())
            return verdict;
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) {
            verdict.error = QStringLiteral("cannot read ") + path + ": " + file.errorString();
            return verdict;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
        total += n;
    }
    verdict.size = total;
    verdict.digest = QString::fromLatin1(hash.result().toHex());
    if (verdict.digest.compare(expectedMd5.trimmed(), Qt::CaseInsensitive) != 0) {
        verdict.error = QStringLiteral("MD5 mismatch: the installer has ") + verdict.digest +
                        ", the update record says " + expectedMd5.trimmed();
        return verdict;
    }
    if (signature) {
        const InstallerSignature judged = checkInstallerSignature(path.toStdU16String());
        verdict.signatureNote = QString::fromStdString(judged.reason);
        if (judged.verdict == InstallerSignature::Verdict::Refused) {
            verdict.error = QStringLiteral("signature refused: ") + verdict.signatureNote;
            return verdict;
        }
    }
    verdict.ok = true;
    return verdict;
}

} // namespace

bool InstallerCheck::isDigest(const QString &md5)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return pattern.match(md5.trimmed()).hasMatch();
}

InstallerVerdict InstallerCheck::verifyNow(const QString &path, const QString &expectedMd5, bool signature)
{
    return run(path, expectedMd5, signature, nullptr);
}

void InstallerCheck::verify(QObject *context, const QString &path, const QString &expectedMd5, bool signature,
                            std::function<void(const InstallerVerdict &)> done)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(context, &QObject::destroyed, [stop] { stop->store(true); });
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([=] {
        const InstallerVerdict verdict = run(path, expectedMd5, signature, stop.get());
        if (stop->load())
            return;
        // Back on the UI thread, where the context is checked once more.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, verdict] {
                if (guard)
                    done(verdict);
            },
            Qt::QueuedConnection);
    });
}
