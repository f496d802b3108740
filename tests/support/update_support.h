#pragma once

#include "console_lines.h"

#include "update/update_dialog.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QWindow>

// Records what the update dialog would launch instead of launching it and ending the process.
class RecordingLauncher : public InstallerLauncher
{
public:
    RecordingLauncher() { InstallerLauncher::setInstance(this); }
    ~RecordingLauncher() override { InstallerLauncher::setInstance(nullptr); }

    bool accept = true;
    QStringList opened;
    QList<int> exitCodes;
    // Whether the window was there to be minimised and destroyed.
    QList<bool> hadWindow;

    bool openFile(const QString &path) override
    {
        opened << path;
        return accept;
    }
    void endProgram(QWindow *window, int exitCode) override
    {
        exitCodes << exitCode;
        hadWindow << (window != nullptr);
    }
};

// A media folder for the demo service whose installer is `size` bytes of seeded noise: every
// offset holds a different byte pattern, so a part written twice or at the wrong place shows.
inline bool writeInstaller(const QString &mediaDir, qint64 size, quint32 seed = 7)
{
    if (!QDir().mkpath(mediaDir + "/download"))
        return false;
    QFile file(mediaDir + "/download/veltrano-setup.exe");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator random(seed);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 n = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

// Puts `next` in place of `served` as a server's file replaced by another build: the same size, a
// modification time `secondsLater` ahead (so its validators change even within one second).
inline bool replaceServedFile(const QString &served, const QString &next, int secondsLater)
{
    QFile::remove(served);
    if (!QFile::copy(next, served))
        return false;
    QFile touched(served);
    return touched.open(QIODevice::ReadWrite) &&
           touched.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater), QFileDevice::FileModificationTime);
}

inline QByteArray md5OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex();
}


