// The service client over real sockets: against the demo service for the envelope, the
// token and the failure switches, and against a canned one-shot server for reply shapes the
// demo service never sends.
#include "agent_support.h"
#include "demo_service.h"
#include "utils/config.h"
#include "utils/logger.h"
#include "utils/scheduler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

using Json = Agent::Json;

namespace {

// Answers every request with one fixed HTTP response.
class CannedServer : public QObject
{
public:
    CannedServer(QByteArray contentType, QByteArray body)
        : m_contentType(std::move(contentType))
        , m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    const int headerEnd = m_request.indexOf("\r\n\r\n");
                    if (headerEnd < 0)
                        return;
                    QByteArray reply = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
                    if (!m_contentType.isEmpty())
                        reply += "Content-Type: " + m_contentType + "\r\n";
                    reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body;
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/veltrano/f.php").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_contentType;
    QByteArray m_body;
    QByteArray m_request;
};

Json json(const char *text)
{
    return Json::parse(text);
}

// Sends a reply head and `bodyBytes` bytes of body on every request, then holds the connection open without
// another byte: a reply that only ends when the client ends it.
class StallingServer : public QObject
{
public:
    StallingServer(bool announceLength, qint64 bodyBytes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this, announceLength, bodyBytes] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, announceLength, bodyBytes] {
                    socket->readAll();
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                    // Announced: ten times what is sent. Unannounced: the body runs until the connection closes.
                    head += announceLength ? "Content-Length: " + QByteArray::number(bodyBytes * 10) + "\r\n"
                                           : QByteArray("Connection: close\r\n");
                    socket->write(head + "\r\n" + QByteArray(bodyBytes, ' '));
                });
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedByClient; });
            }
        });
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/veltrano/f.php").arg(m_server.serverPort())); }
    int closedByClient = 0;

private:
    QTcpServer m_server;
};

} // namespace

class TstAgent : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;

    Json signIn()
    {
        return callAndWait("login", Json{{"mobile", m_service->demoMobile().toStdString()},
                                         {"password", m_service->demoPassword().toStdString()},
                                         {"device_id", "test-device"},
                                         {"app_version", QUORIN_VERSION},
                                         {"platform", "windows"}});
    }

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    }

    void init()
    {
        logger.setSink([](std::string_view) {}); // replies are printed in full otherwise
        agent().setEndPoint(m_service->serviceUrl());
        agent().clearToken();
        agent().setMaxReplyBytes(AppConfig().maxReplyBytes);
        agent().setDeadlineMs(int(AppConfig().callDeadlineMs));
        QVERIFY(m_service->reset());
    }

    // The login body holds the mobile number and the password, every later one the token: a redirect may move
    // them along the same origin only.
    void redirectsStayWithinTheOrigin_data()
    {
        QTest::addColumn<QString>("location"); // empty: the same service under "localhost", another origin
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("followed");
        QTest::newRow("another origin: host") << QString() << -1 << false;
        QTest::newRow("another origin: scheme") << QString("https://127.0.0.1:%1/veltrano/f.php") << -1 << false;
        QTest::newRow("same origin, other path") << QString("/veltrano/f.php?moved=1") << 1 << true;
        QTest::newRow("same origin, absolute") << QString("http://127.0.0.1:%1/veltrano/f.php") << 1 << true;
    }

    void redirectsStayWithinTheOrigin()
    {
        QFETCH(QString, location);
        QFETCH(int, times);
        QFETCH(bool, followed);
        QJsonObject params{{"times", times}};
        if (!location.isEmpty())
            params["location"] = location.contains("%1") ? location.arg(m_service->port()) : location;
        QVERIFY(m_service->setFailure("login", "redirect", params));
        const Json result = signIn();
        const QJsonArray posted = m_service->requests("login");
        if (followed) {
            QCOMPARE_JSON(result, Json(1001));
            QCOMPARE(posted.size(), 2);
        } else {
            QCOMPARE(result.value("errno", 0), -1);
            const QString text = QString::fromStdString(result.value("errmsg", std::string()));
            QVERIFY2(text.contains("redirect to another origin refused"), qPrintable(text));
            // The one post is the original: the other origin (the same service under another name) got nothing.
            QCOMPARE(posted.size(), 1);
            QVERIFY(!agent().hasToken());
        }
        QVERIFY(!agent().isPending("login"));
    }

    void sameOriginComparesSchemeHostAndPort_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("path and query differ") << "https://Service.example.cn/x?y=1" << true;
        QTest::newRow("default port spelled out") << "https://service.example.cn:443/veltrano/f.php" << true;
        QTest::newRow("other port") << "https://service.example.cn:8443/veltrano/f.php" << false;
        QTest::newRow("plain http") << "http://service.example.cn/veltrano/f.php" << false;
        QTest::newRow("sub-domain") << "https://evil.service.example.cn/veltrano/f.php" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void sameOriginComparesSchemeHostAndPort()
    {
        QFETCH(QString, other);
        QFETCH(bool, same);
        QCOMPARE(Agent::sameOrigin(QUrl(other), QUrl("https://service.example.cn/veltrano/f.php")), same);
    }

    // The limit is checked while the reply arrives: a reply that never ends would otherwise keep the call (and
    // its memory) until the deadline.
    void anOversizedReplyIsStoppedWhileItArrives_data()
    {
        QTest::addColumn<bool>("announceLength");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length, bytes keep coming") << false;
    }

    void anOversizedReplyIsStoppedWhileItArrives()
    {
        QFETCH(bool, announceLength);
        agent().setMaxReplyBytes(1024 * 1024);
        agent().setDeadlineMs(0); // no deadline: only the size limit can end this call
        StallingServer server(announceLength, 1024 * 1024 + 4096);
        agent().setEndPoint(server.url());
        const Json result = callAndWait("index");
        QCOMPARE(result.value("errno", 0), -1);
        const QString text = QString::fromStdString(result.value("errmsg", std::string()));
        QVERIFY2(text.contains("reply larger than 1 MB"), qPrintable(text));
        QTRY_COMPARE(server.closedByClient, 1);
        QVERIFY(!agent().isPending("index"));
    }

    void aWholeReplyAboveTheLimitFailsAndOneBelowItPasses()
    {
        QCOMPARE_JSON(signIn(), Json(1001));
        agent().setMaxReplyBytes(2 * 1024 * 1024);
        QVERIFY(m_service->setFailure("index", "huge", {{"bytes", 3 * 1024 * 1024}, {"times", 1}}));
        const Json tooLarge = callAndWait("index");
        QCOMPARE(tooLarge.value("errno", 0), -1);
        QVERIFY(QString::fromStdString(tooLarge.value("errmsg", std::string())).contains("reply larger than 2 MB"));
        QVERIFY(m_service->setFailure("index", "huge", {{"bytes", 1024 * 1024}, {"times", 1}}));
        const Json fits = callAndWait("index");
        QVERIFY2(fits.is_object() && fits.contains("lessons"), fits.dump().substr(0, 200).c_str());
    }

    // A reply trickled one byte a second never trips the inactivity timer; the call's total deadline ends it.
    void aTrickledReplyEndsAtTheDeadline()
    {
        QCOMPARE_JSON(signIn(), Json(1001));
        ScopedManualScheduler manual;
        agent().setDeadlineMs(int(AppConfig().callDeadlineMs));
        QVERIFY(m_service->setFailure("index", "trickle", {{"interval_ms", 1000}}));
        bool done = false;
        Json result;
        agent().asyncCall("index", Json::object(), nullptr, [&](const Json &r) { result = r, done = true; });
        QTRY_COMPARE(m_service->requests("index").size(), 1);
        QTest::qWait(1100); // a byte has arrived: the reply is on its way, not refused
        manual.scheduler.advance(59000);
        QTest::qWait(100);
        QVERIFY(!done);
        manual.scheduler.advance(1000);
        QTRY_VERIFY(done);
        QCOMPARE(result.value("errno", 0), -1);
        const QString text = QString::fromStdString(result.value("errmsg", std::string()));
        QVERIFY2(text.contains("no complete reply within 60 s"), qPrintable(text));
        QVERIFY(!agent().isPending("index"));
        // The function can be called again at once.
        QVERIFY(m_service->clearFailure("index"));
        QVERIFY(callAndWait("index").is_object());
    }

    void requestBodyIsParamPlusTheUnescapedEnvelope()
    {
        const Json params = Json{{"id", 0}, {"type", "enter"}, {"device_id", "d"}, {"page", "a&b"},
                                 {"options", "100% {x: 1}"}, {"records", "{}"}};
        callAndWait("tick", params);
        const QJsonArray seen = m_service->requests("tick");
        QCOMPARE(seen.size(), 1);
        // Written out: the envelope's keys in the order given, no token key without a token, and the form-reserved
        // `&` and `%` left as they are.
        const QString expected = QStringLiteral(
            R"(param={"funcs":[{"func":"tick","param":{"id":0,"type":"enter","device_id":"d","page":"a&b",)"
            R"("options":"100% {x: 1}","records":"{}"}}]})");
        QCOMPARE(seen.at(0).toObject().value("body").toString(), expected);
        QCOMPARE(seen.at(0).toObject().value("content_type").toString(),
                 QString("application/x-www-form-urlencoded; charset=utf-8"));
    }

    void tokenIsCarriedKeptOnFailureAndClearedByNull()
    {
        QCOMPARE_JSON(signIn(), Json(1001));
        QVERIFY(agent().hasToken());
        QVERIFY(callAndWait("index").is_object());
        QVERIFY(m_service->requests("index").last().toObject().value("token_valid").toBool());

        // A service-level failure keeps the old token.
        m_service->setFailure("index", "status", {{"status", 401}, {"message", "未授权"}, {"times", 1}});
        QCOMPARE_JSON(callAndWait("index"), json(R"({"errno":401,"errmsg":"未授权"})"));
        QVERIFY(agent().hasToken());
        QVERIFY(callAndWait("index").is_object());
        QVERIFY(m_service->requests("index").last().toObject().value("token_valid").toBool());

        // A null token clears it: the next envelope has no "token" key at all.
        m_service->setFailure("index", "token_null", {{"times", 1}});
        QVERIFY(callAndWait("index").is_object());
        QVERIFY(!agent().hasToken());
        callAndWait("index");
        const QString body = m_service->requests("index").last().toObject().value("body").toString();
        QVERIFY2(!body.contains("\"token\""), qPrintable(body));
    }

    void passwordAndTokenNeverReachTheLog()
    {
        std::string printed;
        logger.setSink([&](std::string_view block) { printed += block; });
        signIn();
        callAndWait("index");
        QVERIFY(!printed.empty());
        QVERIFY(printed.find(m_service->demoPassword().toStdString()) == std::string::npos);
        const QString body = m_service->requests("index").last().toObject().value("body").toString();
        QVERIFY(body.contains("\"token\""));
        // The log keeps the key and hides the value.
        QVERIFY(printed.find("******") != std::string::npos);
    }

    void secondCallOfAFunctionInFlightIsRefusedWithoutSending()
    {
        // While the first call waits, a second one of the same function comes back at once.
        m_service->setFailure("tick", "slow", {{"delay_ms", 300}});
        Json first, second;
        int done = 0;
        const Json params = Json{{"id", 0}, {"type", "tick"}};
        agent().asyncCall("tick", params, nullptr, [&](const Json &r) { first = r, ++done; });
        agent().asyncCall("tick", params, nullptr, [&](const Json &r) { second = r, ++done; });
        QVERIFY(agent().isPending("tick"));
        QTRY_COMPARE(done, 2);
        QCOMPARE_JSON(second, json(R"({"errno":-1,"errmsg":"func already called"})"));
        // Nothing was sent, so nothing failed on the way: callers tell no network fault for it.
        QVERIFY(!Agent::isTransportFailure(second));
        QCOMPARE_JSON(first, Json(true));
        QCOMPARE(m_service->requests("tick").size(), 1);
        QVERIFY(!agent().isPending("tick"));
        // Other functions are not held up by it.
        QCOMPARE(callAndWait("siteNameGet", Json{{"device_id", "nobody"}}).value("errno", 0), 0);
        QCOMPARE(m_service->requests("siteNameGet").size(), 1);
    }

    // A parameter the envelope cannot hold (bytes that are not UTF-8) fails the call like any other failure, from
    // the event loop, without sending; the function is free again for the next call.
    void aCallWhoseBodyCannotBeBuiltFailsAndFreesTheFunction()
    {
        bool done = false;
        Json result;
        QString thrown;
        try {
            agent().asyncCall("siteNameGet", Json{{"device_id", std::string("\xff\xfe")}}, nullptr,
                              [&](const Json &r) {
                                  result = r;
                                  done = true;
                              });
        } catch (const std::exception &e) {
            thrown = QString::fromUtf8(e.what());
        }
        QVERIFY2(thrown.isEmpty(), qPrintable("the call threw at its caller: " + thrown));
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(result.value("errno", 0), -1);
        const QString text = QString::fromStdString(result.value("errmsg", std::string()));
        QVERIFY2(text.contains("UTF-8"), qPrintable(text));
        QVERIFY(!agent().isPending("siteNameGet"));
        QCOMPARE(m_service->requests("siteNameGet").size(), 0);

        const Json next = callAndWait("siteNameGet", Json{{"device_id", "nobody"}});
        QVERIFY2(!next.contains("errno"), next.dump().c_str());
        QCOMPARE(m_service->requests("siteNameGet").size(), 1);
    }

    void failureSwitches_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QString>("expected"); // exact result, or "-1:" + a piece of the text
        QTest::newRow("refusal") << "refuse" << QJsonObject{{"errno", 7}, {"errmsg", "课程不存在"}}
                                 << R"({"errno":7,"errmsg":"课程不存在"})";
        QTest::newRow("refusal with errno 0") << "refuse" << QJsonObject{{"errno", 0}, {"errmsg", "ok"}}
                                              << R"({"errno":0,"errmsg":"ok"})";
        QTest::newRow("html error page") << "html" << QJsonObject{} << "-1:parse error";
        QTest::newRow("status 401") << "status" << QJsonObject{{"status", 401}, {"message", "登录过期"}}
                                    << R"({"errno":401,"errmsg":"登录过期"})";
        QTest::newRow("html error page under status 200") << "html" << QJsonObject{{"status", 200}}
                                                          << "-1:parse error";
        // A whole, readable envelope is still no answer when the server said it failed, or when less arrived than
        // it announced: the status and the cut are named.
        QTest::newRow("whole envelope under HTTP 500") << "http_error" << QJsonObject{} << "-1:HTTP status 500";
        QTest::newRow("whole envelope under HTTP 404") << "http_error" << QJsonObject{{"status", 404}}
                                                       << "-1:HTTP status 404";
        QTest::newRow("envelope cut short of its length") << "cut" << QJsonObject{} << "-1:cut short after";
        QTest::newRow("dropped connection") << "drop" << QJsonObject{} << "-1:";
        QTest::newRow("reply missing from data") << "no_reply" << QJsonObject{} << "-1:no entry for lesson";
        QTest::newRow("slow reply still arrives") << "slow" << QJsonObject{{"delay_ms", 400}} << "object";
    }

    void failureSwitches()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, params);
        QFETCH(QString, expected);
        QCOMPARE_JSON(signIn(), Json(1001));
        QVERIFY(m_service->setFailure("lesson", mode, params));
        const Json result = callAndWait("lesson", Json{{"class_id", 301}, {"no", 1}, {"lesson_id", 101}});
        if (expected == "object") {
            QVERIFY(result.is_object() && !result.contains("errno"));
        } else if (expected.startsWith("-1:")) {
            QCOMPARE(result.value("errno", 0), -1);
            const QString text = QString::fromStdString(result.value("errmsg", std::string()));
            QVERIFY2(text.contains(expected.mid(3)), qPrintable(text));
        } else {
            QCOMPARE_JSON(result, Json::parse(expected.toStdString()));
        }
        // Only the client's own failures count as failed on the way; a service's refusal or status does not.
        QCOMPARE(Agent::isTransportFailure(result), expected.startsWith("-1:"));
        QVERIFY(!agent().isPending("lesson"));
    }

    void noServiceAtAll()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        agent().setEndPoint(QUrl(QString("http://127.0.0.1:%1/veltrano/f.php").arg(port)));
        const Json result = callAndWait("index");
        QCOMPARE(result.value("errno", 0), -1);
        QVERIFY(!result.value("errmsg", std::string()).empty());
        QVERIFY(Agent::isTransportFailure(result));
    }

    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // exact result, or "-1:" + a piece of the text
        QTest::newRow("errno 0 is a refusal")
            << QByteArray("application/json") << QByteArray(R"({"status":200,"token":"t","data":{"f":{"errno":0,"errMsg":"ok","data":5}}})")
            << R"({"errno":0,"errmsg":"ok"})";
        QTest::newRow("missing data member is null")
            << QByteArray("application/json") << QByteArray(R"({"status":200,"data":{"f":{}}})") << "null";
        QTest::newRow("status as text is not 200")
            << QByteArray("application/json") << QByteArray(R"({"status":"200","message":"m","data":{"f":{"data":1}}})")
            << R"({"errno":"200","errmsg":"m"})";
        QTest::newRow("wrong shape: data is a list")
            << QByteArray("application/json") << QByteArray(R"({"status":200,"data":[1]})") << "-1:no data object";
        QTest::newRow("wrong shape: not an object") << QByteArray("application/json") << QByteArray("[1,2]")
                                                    << "-1:not a JSON object";
        // JSON without a charset is UTF-8 (it would be garbled as Latin-1).
        QTest::newRow("json without charset is utf-8")
            << QByteArray("application/json") << QString(R"({"status":200,"data":{"f":{"data":"王老师"}}})").toUtf8()
            << R"("王老师")";
        QTest::newRow("named charset is honoured")
            << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray(R"({"status":200,"data":{"f":{"data":"caf)") + char(0xE9) + QByteArray(R"("}}})")
            << R"("café")";
        QTest::newRow("deep nesting is refused, not a crash")
            << QByteArray("application/json") << (QByteArray(100000, '[') + QByteArray(100000, ']'))
            << "-1:nested deeper";
        // The envelope's three objects count: 509 lists inside them are 512 levels, the most taken.
        const auto nested = [](int lists) {
            return QByteArray(R"({"status":200,"data":{"f":{"data":)") + QByteArray(lists, '[') + QByteArray(lists, ']')
                   + QByteArray("}}}");
        };
        QTest::newRow("512 levels are taken") << QByteArray("application/json") << nested(509)
                                              << QString::fromStdString(std::string(509, '[') + std::string(509, ']'));
        QTest::newRow("513 levels are refused") << QByteArray("application/json") << nested(510) << "-1:nested deeper";
    }

    void replyShapes()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        CannedServer server(contentType, body);
        agent().setEndPoint(server.url());
        const Json result = callAndWait("f");
        if (expected.startsWith("-1:")) {
            QCOMPARE(result.value("errno", 0), -1);
            const QString text = QString::fromStdString(result.value("errmsg", std::string()));
            QVERIFY2(text.contains(expected.mid(3)), qPrintable(text));
        } else {
            QCOMPARE_JSON(result, Json::parse(expected.toStdString()));
        }
    }

    void aLargeReplyIsHandled()
    {
        // About 6 MB: many records, each a little nested.
        Json list = Json::array();
        for (int i = 0; i < 40000; ++i)
            list.push_back(Json{{"id", i}, {"name", "学生" + std::to_string(i)}, {"scores", Json::array({1, 2.5, 3})},
                                {"detail", Json{{"a", Json{{"b", Json{{"c", Json{{"d", Json{{"e", Json{{"f", 1}}}}}}}}}}}}}});
        const std::string body = Json{{"status", 200}, {"data", Json{{"f", Json{{"data", list}}}}}}.dump();
        std::string printed;
        logger.setSink([&](std::string_view block) { printed += block; });
        CannedServer server("application/json", QByteArray::fromStdString(body));
        agent().setEndPoint(server.url());
        const Json result = callAndWait("f", Json::object(), 60000);
        QCOMPARE(result.size(), size_t(40000));
        QVERIFY(printed.find("MAX NESTING") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TstAgent)
#include "tst_agent.moc"
