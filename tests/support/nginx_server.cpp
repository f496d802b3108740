#include "nginx_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

QString NginxServer::binaryPath()
{
    if (QFileInfo::exists(QStringLiteral("/usr/sbin/nginx")))
        return QStringLiteral("/usr/sbin/nginx");
    return QStandardPaths::findExecutable(QStringLiteral("nginx"));
}

NginxServer::NginxServer(const QString &slowPrefix, int bytesPerSecond)
{
    const QString binary = binaryPath();
    const QString media = QDir(qEnvironmentVariable("QUORIN_BUILD_DIR")).filePath(QStringLiteral("demo-media"));
    if (binary.isEmpty() || !m_prefix.isValid() || !QFileInfo(media).isDir()) {
        m_error = binary.isEmpty() ? QStringLiteral("nginx not found (scripts/setup.sh installs nginx-light)")
                                   : QStringLiteral("no temporary folder or no demo media at ") + media;
        return;
    }
    // A free port: taken and given back, then named to nginx.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();

    const QString root = m_prefix.path();
    QDir(root).mkpath(QStringLiteral("logs"));
    QString slow;
    if (!slowPrefix.isEmpty() && bytesPerSecond > 0)
        slow = QStringLiteral("    location %1 { limit_rate %2; }\n").arg(slowPrefix).arg(bytesPerSecond);
    const QString config = QStringLiteral(
        "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/logs/nginx.pid;\nerror_log %1/logs/error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n  access_log %1/logs/access.log;\n  client_body_temp_path %1/logs/body;\n"
        "  proxy_temp_path %1/logs/proxy;\n  fastcgi_temp_path %1/logs/fastcgi;\n  uwsgi_temp_path %1/logs/uwsgi;\n"
        "  scgi_temp_path %1/logs/scgi;\n  types { video/mp4 mp4; image/png png; image/svg+xml svg; }\n"
        "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n    max_ranges 0;\n%4  }\n}\n")
                               .arg(root).arg(port).arg(media, slow);
    QFile file(root + QStringLiteral("/nginx.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write ") + file.fileName();
        return;
    }
    file.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(binary, {QStringLiteral("-p"), root, QStringLiteral("-c"), file.fileName()});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("nginx did not start: ") + m_process.errorString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(200)) {
            m_port = port;
            return;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("nginx did not answer: ") + QString::fromLocal8Bit(m_process.readAll());
}

NginxServer::~NginxServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString NginxServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
