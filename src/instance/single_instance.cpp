#include "instance/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

constexpr int kConnectMs = 3000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");

} // namespace

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &folder)
{
    const QByteArray path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8();
    return QStringLiteral("quorin-") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(20));
}

SingleInstance::Claim SingleInstance::claim(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return Claim::Unavailable;
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("quorin.lock")));
    // Held for the whole run: only a holder that is no longer running makes it stale.
    lock->setStaleLockTime(0);
    const QString name = serverName(folder);
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            return Claim::Unavailable;
        // The first program may still be starting and not listen yet; it ends up in front all the same.
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(kConnectMs)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(kConnectMs);
            socket.disconnectFromServer();
        }
        return Claim::AnotherRunning;
    }
    m_lock = std::move(lock);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A server left behind by a program that died holds the name; the lock says it is ours now.
    QLocalServer::removeServer(name);
    if (m_server->listen(name)) {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket->readAll().contains(kActivate.trimmed()))
                        emit activationRequested();
                });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    return Claim::First;
}
