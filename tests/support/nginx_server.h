// A stock nginx on loopback for one test, serving the demo school's media folder the way a school's own file server
// might: without range requests (`max_ranges 0`), optionally slowed down for some paths. Its prefix, configuration
// and logs live in a temporary folder; the server stops when the object is destroyed.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class NginxServer
{
public:
    // `slowPrefix`, when not empty, is a path ("/sd/") whose files are sent at `bytesPerSecond`.
    explicit NginxServer(const QString &slowPrefix = {}, int bytesPerSecond = 0);
    ~NginxServer();
    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    // /usr/sbin/nginx, or nginx on the PATH; empty when there is none (scripts/setup.sh installs nginx-light).
    static QString binaryPath();

    bool isRunning() const { return m_port > 0; }
    QString errorString() const { return m_error; }
    // http://127.0.0.1:PORT — the demo media folder's layout below it (/hd/videos/..., /sd/videos/...).
    QString baseUrl() const;

private:
    QTemporaryDir m_prefix;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};
