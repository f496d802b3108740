#include "demo_service.h"

#include <QElapsedTimer>
#include <QThread>

#include "utils/agent.h"
#include "utils/config.h"
#include "utils/scheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

constexpr int startTimeoutMs = 20000;

// The window tests run in one classroom week of a known shape, whatever day the machine's clock says: a running
// class in the middle of the week, days of classes before and after it. Given QUORIN_TEST_NOW, the program's clock
// starts there, once for the process, and runs on; every demo service started here is given the program's time,
// so both make and read the same week. On the real clock a Sunday evening put the running class at the very end
// of the list, and the checks made for a class mid-list failed. Empty when the clock is the real one.
QString classroomNow()
{
    // Read from the classroom clock itself: a test may put another scheduler in place for a while.
    static QtScheduler *const classroom = []() -> QtScheduler * {
        const QString when = qEnvironmentVariable("QUORIN_TEST_NOW");
        if (when.isEmpty())
            return nullptr;
        const QDateTime start = QDateTime::fromString(when, Qt::ISODate);
        if (!start.isValid())
            qFatal("QUORIN_TEST_NOW is not an ISO date and time: %s", qPrintable(when));
        static QtScheduler clock;
        clock.startClockAt(start);
        Scheduler::setInstance(&clock);
        return &clock;
    }();
    return classroom ? classroom->now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

} // namespace

QByteArray DemoService::HttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QJsonObject DemoService::HttpReply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QString DemoService::binaryPath()
{
    const QString fromEnv = qEnvironmentVariable("QUORIN_DEMO_SERVICE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(qEnvironmentVariable("QUORIN_BUILD_DIR")).filePath("tools/demo-service/quorin-demo-service");
}

DemoService::DemoService(const QStringList &extraArgs)
{
    const QString binary = binaryPath();
    if (!QFileInfo(binary).isExecutable()) {
        m_error = QStringLiteral("demo service binary not found: ") + binary;
        return;
    }
    QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
    // The service's request log is noise in test output unless asked for.
    if (qEnvironmentVariableIsEmpty("QUORIN_DEMO_SERVICE_LOG")) {
        args << QStringLiteral("--quiet");
        m_process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    args << extraArgs;
    if (const QString now = classroomNow(); !now.isEmpty() && !extraArgs.contains(QStringLiteral("--now")))
        args << QStringLiteral("--now") << now;
    m_process.start(binary, args);
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("demo service did not start: ") + m_process.errorString();
        return;
    }

    // First line: the address; second line: the demo account.
    const QDeadlineTimer deadline(startTimeoutMs);
    QStringList lines;
    while (lines.size() < 2 && !deadline.hasExpired()) {
        while (m_process.canReadLine() && lines.size() < 2)
            lines << QString::fromUtf8(m_process.readLine()).trimmed();
        if (lines.size() < 2 && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    const auto address = QRegularExpression(QStringLiteral("^listening on http://127\\.0\\.0\\.1:(\\d+)$"))
                             .match(lines.value(0));
    if (!address.hasMatch()) {
        m_error = QStringLiteral("unexpected first line from the demo service: \"%1\" (%2)")
                      .arg(lines.value(0), QString::fromUtf8(m_process.readAllStandardError()));
        return;
    }
    m_port = address.captured(1).toInt();
    const auto login = QRegularExpression(QStringLiteral("^demo login: (\\S+) / (\\S+)$")).match(lines.value(1));
    if (login.hasMatch()) {
        m_mobile = login.captured(1);
        m_password = login.captured(2);
    }
}

DemoService::~DemoService()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool DemoService::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.terminate();
    return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

bool DemoService::isRunning() const
{
    return m_port > 0 && m_process.state() == QProcess::Running;
}

QString DemoService::errorString() const
{
    return m_error;
}

QUrl DemoService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl DemoService::serviceUrl() const
{
    return QUrl(baseUrl().toString() + QStringLiteral("/veltrano/f.php"));
}

QString DemoService::hdHost() const
{
    return baseUrl().toString() + QStringLiteral("/hd");
}

QString DemoService::sdHost() const
{
    return baseUrl().toString() + QStringLiteral("/sd");
}

QString DemoService::siteBaseUrl() const
{
    return baseUrl().toString() + QStringLiteral("/site/");
}

DemoService::HttpReply DemoService::http(const QByteArray &method, const QString &path, const QByteArray &body,
                                         const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs) const
{
    HttpReply reply;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
    if (!socket.waitForConnected(timeoutMs))
        return reply;
    QByteArray request = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                         QByteArray::number(m_port) + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    // The server wants a length on every POST, an empty one included.
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);

    const QDeadlineTimer deadline(timeoutMs);
    QByteArray raw;
    while (!deadline.hasExpired()) {
        raw += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState)
            break;
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    raw += socket.readAll();

    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0)
        return reply;
    const QList<QByteArray> lines = raw.left(split).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    reply.body = raw.mid(split + 4);
    // A reply cut short (a dropped connection) does not count as complete.
    const QByteArray length = reply.header("Content-Length");
    if (!length.isEmpty() && reply.body.size() != length.toLongLong())
        return reply;
    reply.status = statusLine.value(1).toInt();
    return reply;
}

bool DemoService::admin(const QString &path, const QJsonValue &body) const
{
    const QByteArray text = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    const HttpReply reply = http("POST", path, text, {{"Content-Type", "application/json"}});
    return reply.status == 200 && reply.json().value(QStringLiteral("ok")).toBool();
}

QJsonObject DemoService::adminGet(const QString &path) const
{
    return http("GET", path).json();
}

bool DemoService::setFailure(const QString &func, const QString &mode, const QJsonObject &params)
{
    QJsonObject body = params;
    body.insert(QStringLiteral("func"), func);
    body.insert(QStringLiteral("mode"), mode);
    return admin(QStringLiteral("/admin/fail"), body);
}

bool DemoService::clearFailure(const QString &func)
{
    return setFailure(func, QStringLiteral("off"));
}

bool DemoService::setUpdateOffer(const QJsonObject &offer)
{
    return admin(QStringLiteral("/admin/update"), offer);
}

bool DemoService::reset()
{
    return admin(QStringLiteral("/admin/reset"), QJsonObject{});
}

bool DemoService::beginOutage(double seconds)
{
    return admin(QStringLiteral("/admin/outage"), QJsonObject{{QStringLiteral("seconds"), seconds}});
}

bool DemoService::waitUntilReachable(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (http("GET", QStringLiteral("/admin/fail"), {}, {}, 1000).status == 200)
            return true;
        QThread::msleep(100);
    }
    return false;
}

QJsonArray DemoService::requests() const
{
    return adminGet(QStringLiteral("/admin/requests")).value(QStringLiteral("requests")).toArray();
}

QJsonArray DemoService::requests(const QString &func) const
{
    QJsonArray out;
    for (const QJsonValue &entry : requests())
        if (entry.toObject().value(QStringLiteral("func")).toString() == func)
            out.append(entry);
    return out;
}

QJsonArray DemoService::fileRequests() const
{
    return adminGet(QStringLiteral("/admin/requests")).value(QStringLiteral("files")).toArray();
}

QJsonObject DemoService::call(const QString &func, const QJsonObject &param, const QString &token) const
{
    QJsonObject envelope{
        {QStringLiteral("funcs"), QJsonArray{QJsonObject{{QStringLiteral("func"), func}, {QStringLiteral("param"), param}}}}};
    if (!token.isEmpty())
        envelope.insert(QStringLiteral("token"), token);
    const QByteArray body = "param=" + QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    return http("POST", QStringLiteral("/veltrano/f.php"), body,
                {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}})
        .json();
}

QString DemoService::signIn() const
{
    const QJsonObject reply = call(QStringLiteral("login"), {{QStringLiteral("mobile"), m_mobile},
                                                            {QStringLiteral("password"), m_password},
                                                            {QStringLiteral("device_id"), QStringLiteral("test-device")},
                                                            {QStringLiteral("app_version"), QStringLiteral("1.0.0")},
                                                            {QStringLiteral("platform"), QStringLiteral("windows")}});
    return reply.value(QStringLiteral("token")).toString();
}

void DemoService::pointProgramHere() const
{
    AppConfig config;
    config.serviceUrl = baseUrl().toString();
    config.hdVideoHost = hdHost();
    config.sdVideoHost = sdHost();
    config.siteUrl = siteBaseUrl();
    config.networkCheckHost = QStringLiteral("localhost");
    AppConfig::setCurrent(config);
    agent().setEndPoint(serviceUrl());
}
