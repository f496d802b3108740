#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Reads an installer on a worker thread — its MD5 digest, and on request whether its signature
// lets it be started — and answers on the UI thread. Hashing a 200 MB installer takes a good
// part of a second; the window keeps drawing meanwhile.
struct InstallerVerdict
{
    bool ok = false;       // there, readable, the expected digest (and signature, when asked)
    bool missing = false;  // no file at the path
    qint64 size = -1;      // bytes read
    QString digest;        // lower-case hexadecimal, once read
    QString error;         // why not ok, one line for the console
    QString signatureNote; // what the signature check found, when asked (empty otherwise)
};

namespace InstallerCheck {

// 32 hexadecimal digits, either case: the only digest an installer can be checked against.
bool isDigest(const QString &md5);

// Checks `path` against `expectedMd5` (and its signature when `signature` is set). `done` runs on
// the UI thread, never when `context` has gone meanwhile (the work then stops early).
void verify(QObject *context, const QString &path, const QString &expectedMd5, bool signature,
            std::function<void(const InstallerVerdict &)> done);

// The same on the calling thread (for the benchmark's comparison).
InstallerVerdict verifyNow(const QString &path, const QString &expectedMd5, bool signature);

} // namespace InstallerCheck
