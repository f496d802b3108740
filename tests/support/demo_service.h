// Runs the demo service (quorin-demo-service) for one test: on a free loopback port, with its failure switches
// and request log reachable as plain calls. The process stops when the object is destroyed.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

class DemoService
{
public:
    struct HttpReply
    {
        int status = 0; // 0 when no complete reply arrived (refused, dropped, timed out)
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
        QJsonObject json() const; // empty when the body is not a JSON object
    };

    // Starts the service with `--port 0` plus extraArgs (e.g. {"--fail", "index=refuse"}) and waits for its
    // address. Check isRunning() (QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()))).
    explicit DemoService(const QStringList &extraArgs = {});
    ~DemoService();
    DemoService(const DemoService &) = delete;
    DemoService &operator=(const DemoService &) = delete;

    // QUORIN_DEMO_SERVICE, or the default place in QUORIN_BUILD_DIR.
    static QString binaryPath();

    bool isRunning() const;
    QString errorString() const;
    // Sends SIGTERM and waits; true when the service exited normally with status 0 within the time.
    bool stop(int timeoutMs = 5000);

    int port() const { return m_port; }
    QUrl baseUrl() const;       // http://127.0.0.1:PORT
    QUrl serviceUrl() const;    // http://127.0.0.1:PORT/veltrano/f.php
    QString hdHost() const;     // http://127.0.0.1:PORT/hd   (+ a segment's "src")
    QString sdHost() const;     // http://127.0.0.1:PORT/sd
    QString siteBaseUrl() const; // http://127.0.0.1:PORT/site/
    QString demoMobile() const { return m_mobile; }
    QString demoPassword() const { return m_password; }

    // Failure switches. func: a service function ("index") or a media target ("hd", "sd", "covers", "images",
    // "site", "download", "media"); mode and params as in tools/demo-service/README.md; params may hold
    // "times" to break only the next n requests.
    bool setFailure(const QString &func, const QString &mode, const QJsonObject &params = {});
    bool clearFailure(const QString &func);
    // Changes the update offer of "checkNewVersion": {"version", "force_update", "remind_word", "md5"}.
    bool setUpdateOffer(const QJsonObject &offer);
    // Clears every switch and both logs and restores the start-up update offer; sessions stay.
    bool reset();
    // A network drop: for `seconds` every connection fails (what is under way is cut, new connections are
    // refused, the admin calls of this class included), then the service answers again on the same port.
    bool beginOutage(double seconds);
    // Waits (without an event loop) until the service answers again; false when it does not within the time.
    bool waitUntilReachable(int timeoutMs = 60000) const;

    // Calls received on the service endpoint, oldest first; each {"func", "funcs", "param", "body",
    // "content_type", "token_sent", "token_valid", "time_ms"} with password and token masked as "******".
    QJsonArray requests() const;
    QJsonArray requests(const QString &func) const;
    // Media requests, oldest first: {"target", "path", "method", "range", "failure", "time_ms"}.
    QJsonArray fileRequests() const;

    // One service call without the program's client: the whole response envelope (empty on transport failure).
    QJsonObject call(const QString &func, const QJsonObject &param = {}, const QString &token = {}) const;
    // Signs in with the demo account; returns the call token (empty on failure).
    QString signIn() const;
    // Points the program at this service: the service address and the service client, both video hosts, the
    // site base and "localhost" as the network-check host.
    void pointProgramHere() const;

    // A blocking HTTP request to the service on loopback; no event loop runs meanwhile.
    HttpReply http(const QByteArray &method, const QString &path, const QByteArray &body = {},
                   const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 15000) const;

private:
    bool admin(const QString &path, const QJsonValue &body) const;
    QJsonObject adminGet(const QString &path) const;

    QProcess m_process;
    QString m_error;
    int m_port = 0;
    QString m_mobile;
    QString m_password;
};
