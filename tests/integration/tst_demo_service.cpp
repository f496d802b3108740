// The demo service as the program meets it: the call envelope over a real socket, the sample school, video
// files with ranges, and the failure switches that the integration tests rely on.
#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include <memory>

#include "demo_service.h"

namespace {

struct Fetched
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentRange;
    QByteArray contentType;
};

QJsonObject obj(const QJsonValue &value)
{
    return value.toObject();
}

} // namespace

class TestDemoService : public QObject
{
    Q_OBJECT

private:
    Fetched send(QNetworkReply *reply)
    {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(20000);
        Fetched out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.error = reply->error();
        out.body = reply->readAll();
        out.contentRange = reply->rawHeader("Content-Range");
        out.contentType = reply->rawHeader("Content-Type");
        reply->deleteLater();
        return out;
    }

    // Posts the body exactly as given, the way the program's client does.
    Fetched postRaw(const QByteArray &body)
    {
        QNetworkRequest request(m_service->serviceUrl());
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        return send(m_nam.post(request, body));
    }

    static QByteArray envelope(const QString &func, const QJsonObject &param, const QString &token)
    {
        QJsonObject call{{QStringLiteral("func"), func}, {QStringLiteral("param"), param}};
        QByteArray text = "{\"funcs\":[" + QJsonDocument(call).toJson(QJsonDocument::Compact) + "]";
        if (!token.isEmpty())
            text += ",\"token\":\"" + token.toUtf8() + "\"";
        return text + "}";
    }

    QJsonObject call(const QString &func, const QJsonObject &param = {}, const QString &token = {})
    {
        return QJsonDocument::fromJson(postRaw("param=" + envelope(func, param, token)).body).object();
    }

    // "data"[func]["data"] of a successful reply, failing the test otherwise.
    static QJsonValue result(const QJsonObject &response, const QString &func)
    {
        const QJsonObject reply = obj(obj(response.value(QStringLiteral("data"))).value(func));
        if (reply.contains(QStringLiteral("errno")) || response.value(QStringLiteral("status")).toInt() != 200)
            QTest::qFail(qPrintable("unexpected reply: " + QJsonDocument(response).toJson(QJsonDocument::Compact)),
                         __FILE__, __LINE__);
        return reply.value(QStringLiteral("data"));
    }

    Fetched get(const QString &url, const QByteArray &range = {})
    {
        QNetworkRequest request{QUrl(url)};
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        return send(m_nam.get(request));
    }

    QJsonObject lessonRecord(int lessonId, int classId)
    {
        const QJsonObject param{{QStringLiteral("class_id"), classId},
                                {QStringLiteral("no"), 1},
                                {QStringLiteral("lesson_id"), lessonId}};
        return result(call(QStringLiteral("lesson"), param, m_token), QStringLiteral("lesson")).toObject();
    }

    std::unique_ptr<DemoService> m_service;
    QNetworkAccessManager m_nam;
    QString m_token;

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QVERIFY(!m_service->demoMobile().isEmpty());
        m_token = m_service->signIn();
        QVERIFY(!m_token.isEmpty());
    }

    void init() { QVERIFY(m_service->reset()); }

    void signInThenHomeData()
    {
        const QJsonObject login =
            call(QStringLiteral("login"), {{QStringLiteral("mobile"), m_service->demoMobile()},
                                           {QStringLiteral("password"), m_service->demoPassword()},
                                           {QStringLiteral("device_id"), QStringLiteral("dev-home")},
                                           {QStringLiteral("app_version"), QStringLiteral("1.0.0")},
                                           {QStringLiteral("platform"), QStringLiteral("windows")}});
        QCOMPARE(login.value(QStringLiteral("status")).toInt(), 200);
        QVERIFY(result(login, QStringLiteral("login")).isDouble());
        const QString token = login.value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());

        const QJsonObject site = obj(result(call(QStringLiteral("siteNameGet"),
                                                 {{QStringLiteral("device_id"), QStringLiteral("dev-home")}}, token),
                                            QStringLiteral("siteNameGet")));
        QVERIFY(!site.value(QStringLiteral("site")).toString().isEmpty());
        QVERIFY(!site.value(QStringLiteral("province")).toString().isEmpty());

        const QJsonObject index = call(QStringLiteral("index"), {}, token);
        QCOMPARE(index.value(QStringLiteral("token")).toString(), token);
        const QJsonObject home = obj(result(index, QStringLiteral("index")));
        const QJsonObject profile = obj(home.value(QStringLiteral("profile")));
        QCOMPARE(profile.value(QStringLiteral("mobile")).toString(), m_service->demoMobile());
        QCOMPARE(profile.value(QStringLiteral("site")).toString(), site.value(QStringLiteral("site")).toString());

        // A week, Monday first (the classes around a set clock: weekIsMadeAroundTheServiceClock).
        const QJsonArray days = home.value(QStringLiteral("lessons")).toArray();
        QCOMPARE(days.size(), 7);
        QCOMPARE(obj(days.first()).value(QStringLiteral("week")).toString(), QStringLiteral("星期一"));
    }

    // The week around the service's own clock, set at start: today's classes (one running, the earlier one over,
    // the later ones to come) and the week's first and last dates, written out for each moment.
    void weekIsMadeAroundTheServiceClock_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("monday");
        QTest::addColumn<int>("todayIndex");
        QTest::addColumn<QStringList>("today"); // "begin-end lesson" of today's classes in order
        QTest::newRow("Wednesday morning")
            << "2026-03-04T10:00:00" << "2026-03-02" << 2
            << QStringList{"08:40:00-09:25:00 102", "09:40:00-10:25:00 101", "10:40:00-11:25:00 103",
                           "11:40:00-12:10:00 104"};
        // Half a minute before midnight on the week's last day: the running class ends at the day's last second
        // and nothing comes after it.
        QTest::newRow("Sunday before midnight")
            << "2026-03-08T23:59:30" << "2026-03-02" << 6
            << QStringList{"22:35:00-23:20:00 102", "23:35:00-23:59:59 101"};
        QTest::newRow("Monday just after midnight")
            << "2026-03-09T00:05:00" << "2026-03-09" << 0 << QStringList{"00:00:00-00:45:00 101", "01:00:00-01:45:00 103",
                                                                         "02:00:00-02:30:00 104"};
    }

    void weekIsMadeAroundTheServiceClock()
    {
        QFETCH(QString, now);
        QFETCH(QString, monday);
        QFETCH(int, todayIndex);
        QFETCH(QStringList, today);
        DemoService clocked({QStringLiteral("--now"), now});
        QVERIFY2(clocked.isRunning(), qPrintable(clocked.errorString()));
        const QJsonObject home =
            obj(result(clocked.call(QStringLiteral("index"), {}, clocked.signIn()), QStringLiteral("index")));
        const QJsonArray days = home.value(QStringLiteral("lessons")).toArray();
        QCOMPARE(days.size(), 7);
        QCOMPARE(obj(days.first()).value(QStringLiteral("date")).toString(), monday);
        const QJsonObject day = obj(days.at(todayIndex));
        QCOMPARE(day.value(QStringLiteral("date")).toString(), now.left(10));
        QStringList classes;
        for (const QJsonValue &entry : day.value(QStringLiteral("lessons")).toArray()) {
            const QJsonObject lesson = entry.toObject();
            QCOMPARE(lesson.value(QStringLiteral("schedule_date")).toString().left(10), now.left(10));
            classes << lesson.value(QStringLiteral("begin_time")).toString() + "-" +
                           lesson.value(QStringLiteral("end_time")).toString() + " " +
                           QString::number(lesson.value(QStringLiteral("lesson_id")).toInt());
        }
        QCOMPARE(classes, today);
    }

    void lessonsAreCompleteAndServed_data()
    {
        QTest::addColumn<int>("lessonId");
        QTest::newRow("full lesson") << 101;
        QTest::newRow("second lesson") << 102;
        QTest::newRow("two short videos") << 103;
        QTest::newRow("short with activity") << 104;
    }

    void lessonsAreCompleteAndServed()
    {
        QFETCH(int, lessonId);
        const QJsonObject lesson = lessonRecord(lessonId, 301);
        QVERIFY(lesson.value(QStringLiteral("members")).toArray().size() >= 8);
        const QJsonArray sections = lesson.value(QStringLiteral("list")).toArray();
        QVERIFY(!sections.isEmpty());
        QSet<int> ids;
        bool first = true;
        for (const QJsonValue &section : sections) {
            for (const QJsonValue &value : obj(section).value(QStringLiteral("knowledges")).toArray()) {
                const QJsonObject segment = value.toObject();
                const QString type = segment.value(QStringLiteral("type")).toString();
                QVERIFY2(!ids.contains(segment.value(QStringLiteral("id")).toInt()), "segment ids must be unique");
                ids.insert(segment.value(QStringLiteral("id")).toInt());
                if (first)
                    QCOMPARE(type, QStringLiteral("video"));
                first = false;
                if (type == QStringLiteral("video")) {
                    const QJsonObject data = obj(segment.value(QStringLiteral("data")));
                    for (const char *key : {"src", "cover", "title_icon", "title_icon_ppt", "logo"})
                        QVERIFY2(data.value(QLatin1String(key)).isString(), key);
                    const QString src = data.value(QStringLiteral("src")).toString();
                    for (const QString &url : {m_service->hdHost() + src, m_service->sdHost() + src,
                                               data.value(QStringLiteral("cover")).toString()}) {
                        const Fetched head = get(url, "bytes=0-0");
                        QVERIFY2(head.status == 206 && head.body.size() == 1, qPrintable(url));
                    }
                } else if (type == QStringLiteral("activity")) {
                    const QJsonArray questions = segment.value(QStringLiteral("data")).toArray();
                    QVERIFY(!questions.isEmpty());
                    for (const QJsonValue &q : questions) {
                        const QJsonObject body = obj(q.toObject().value(QStringLiteral("content")));
                        const QJsonArray options =
                            obj(body.value(QStringLiteral("content"))).value(QStringLiteral("options")).toArray();
                        const QString solution = body.value(QStringLiteral("solution")).toString();
                        QVERIFY(q.toObject().value(QStringLiteral("timi_limit")).toInt() > 0);
                        QCOMPARE(solution.size(), 1);
                        QVERIFY(solution.at(0).unicode() - 'A' < options.size());
                    }
                } else {
                    QCOMPARE(type, QStringLiteral("exercise"));
                }
            }
        }
    }

    void refusesWithoutLiveToken_data()
    {
        QTest::addColumn<QString>("func");
        QTest::addColumn<QString>("token");
        for (const QString &func : {QStringLiteral("index"), QStringLiteral("lesson"), QStringLiteral("logout"),
                                   QStringLiteral("questionAnswer")}) {
            QTest::newRow(qPrintable(func + " without token")) << func << QString();
            QTest::newRow(qPrintable(func + " with unknown token")) << func << QStringLiteral("0123456789abcdef");
        }
    }

    void refusesWithoutLiveToken()
    {
        QFETCH(QString, func);
        QFETCH(QString, token);
        const QJsonObject response = call(func, {}, token);
        QCOMPARE(response.value(QStringLiteral("status")).toInt(), 200);
        QVERIFY(response.value(QStringLiteral("token")).isNull());
        const QJsonObject reply = obj(obj(response.value(QStringLiteral("data"))).value(func));
        QVERIFY(reply.value(QStringLiteral("errno")).toInt() > 0);
        QVERIFY(!reply.value(QStringLiteral("errMsg")).toString().isEmpty());
    }

    void logoutEndsTheSession()
    {
        const QString token = m_service->signIn();
        QVERIFY(!token.isEmpty());
        const QJsonObject out = call(QStringLiteral("logout"), {}, token);
        QVERIFY(out.value(QStringLiteral("token")).isNull());
        QVERIFY(!obj(obj(out.value(QStringLiteral("data"))).value(QStringLiteral("logout"))).contains("errno"));
        // The minute tick of a signed-out teacher is refused, which is how the classroom learns of it.
        const QJsonObject tick = call(QStringLiteral("tick"), {{QStringLiteral("type"), QStringLiteral("tick")}}, token);
        QVERIFY(obj(obj(tick.value(QStringLiteral("data"))).value(QStringLiteral("tick")))
                    .value(QStringLiteral("errno"))
                    .toInt() > 0);
    }

    void bodyIsTakenRawAndLoggedMasked()
    {
        // '&' and '%' sit in the JSON unencoded: a form decoder would split or mangle them.
        const QByteArray body = "param=" + envelope(QStringLiteral("questionAnswer"),
                                                    {{QStringLiteral("id"), QStringLiteral("9001")},
                                                     {QStringLiteral("member_id"), 30101},
                                                     {QStringLiteral("lesson_id"), 101},
                                                     {QStringLiteral("status"), 2},
                                                     {QStringLiteral("answer"), QStringLiteral("A&b=1%20+")}},
                                                    m_token);
        const Fetched reply = postRaw(body);
        QCOMPARE(reply.contentType, QByteArrayLiteral("application/json; charset=utf-8"));
        QVERIFY(!obj(obj(QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")))
                         .value(QStringLiteral("questionAnswer")))
                     .contains(QStringLiteral("errno")));

        const QJsonArray seen = m_service->requests();
        QCOMPARE(seen.size(), 1);
        const QJsonObject entry = seen.first().toObject();
        QCOMPARE(entry.value(QStringLiteral("param")).toObject().value(QStringLiteral("answer")).toString(),
                 QStringLiteral("A&b=1%20+"));
        QByteArray masked = body;
        masked.replace(m_token.toUtf8(), "******");
        QCOMPARE(entry.value(QStringLiteral("body")).toString().toUtf8(), masked);
        QCOMPARE(entry.value(QStringLiteral("token_valid")).toBool(), true);

        m_service->signIn();
        const QString logged = QString::fromUtf8(QJsonDocument(m_service->requests()).toJson());
        QVERIFY(!logged.contains(m_service->demoPassword()));
    }

    void rangeRequestsReturnTheRightBytes()
    {
        const QString url = m_service->hdHost() + QStringLiteral("/videos/l103_a.mp4");
        const Fetched whole = get(url);
        QCOMPARE(whole.status, 200);
        QVERIFY(whole.body.size() > 1000);
        const Fetched part = get(url, "bytes=100-199");
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, whole.body.mid(100, 100));
        QCOMPARE(part.contentRange, QByteArray("bytes 100-199/" + QByteArray::number(whole.body.size())));
        const Fetched tail = get(url, "bytes=" + QByteArray::number(whole.body.size() - 10) + "-");
        QCOMPARE(tail.status, 206);
        QCOMPARE(tail.body, whole.body.right(10));
    }

    void callFailureSwitches_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("params");
        QTest::newRow("refuse") << "refuse" << QJsonObject{{"errno", 7}, {"errmsg", "维护中"}};
        QTest::newRow("html page") << "html" << QJsonObject{};
        QTest::newRow("status 401") << "status" << QJsonObject{{"message", "登录已过期"}};
        QTest::newRow("token null") << "token_null" << QJsonObject{};
        QTest::newRow("dropped") << "drop" << QJsonObject{};
        QTest::newRow("slow") << "slow" << QJsonObject{{"delay_ms", 300}};
    }

    void callFailureSwitches()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, params);
        QJsonObject once = params;
        once.insert(QStringLiteral("times"), 1);
        QVERIFY(m_service->setFailure(QStringLiteral("index"), mode, once));

        const Fetched broken = postRaw("param=" + envelope(QStringLiteral("index"), {}, m_token));
        const QJsonObject response = QJsonDocument::fromJson(broken.body).object();
        const QJsonObject reply = obj(obj(response.value(QStringLiteral("data"))).value(QStringLiteral("index")));
        if (mode == QStringLiteral("refuse")) {
            QCOMPARE(reply.value(QStringLiteral("errno")).toInt(), 7);
            QCOMPARE(reply.value(QStringLiteral("errMsg")).toString(), QStringLiteral("维护中"));
        } else if (mode == QStringLiteral("html")) {
            QCOMPARE(broken.status, 500);
            QVERIFY(broken.body.contains("<html"));
            QVERIFY(QJsonDocument::fromJson(broken.body).isNull());
        } else if (mode == QStringLiteral("status")) {
            QCOMPARE(response.value(QStringLiteral("status")).toInt(), 401);
            QCOMPARE(response.value(QStringLiteral("message")).toString(), QStringLiteral("登录已过期"));
        } else if (mode == QStringLiteral("token_null")) {
            QVERIFY(response.value(QStringLiteral("token")).isNull());
            QVERIFY(reply.value(QStringLiteral("data")).isObject());
        } else if (mode == QStringLiteral("drop")) {
            QVERIFY(broken.error != QNetworkReply::NoError);
        } else {
            QVERIFY(reply.value(QStringLiteral("data")).isObject());
        }
        QCOMPARE(m_service->requests(QStringLiteral("index")).size(), 1);

        // "times": 1 breaks one request only; the next is served normally with the token handed back.
        const QJsonObject healed = call(QStringLiteral("index"), {}, m_token);
        QCOMPARE(healed.value(QStringLiteral("token")).toString(), m_token);
        QVERIFY(result(healed, QStringLiteral("index")).isObject());
    }

    void mediaFailureSwitches()
    {
        const QString url = m_service->sdHost() + QStringLiteral("/videos/l104_a.mp4");
        const Fetched whole = get(url);
        QCOMPARE(whole.status, 200);

        QVERIFY(m_service->setFailure(QStringLiteral("sd"), QStringLiteral("norange"), {{"times", 1}}));
        const Fetched ignored = get(url, "bytes=100-");
        QCOMPARE(ignored.status, 200);
        QCOMPARE(ignored.body, whole.body);

        QVERIFY(m_service->setFailure(QStringLiteral("media"), QStringLiteral("drop"), {{"after_bytes", 5000}}));
        const Fetched dropped = get(url);
        // Qt does not always report a connection closed short of Content-Length as an error
        // (it sometimes finishes with NoError), so the truncation itself is what is checked;
        // download code must compare the bytes it got with the size it expected.
        QVERIFY(dropped.body.size() <= 5000);
        QVERIFY(dropped.body.size() < whole.body.size());
        QVERIFY(m_service->clearFailure(QStringLiteral("media")));
        QCOMPARE(get(url).body, whole.body);

        // Qt may send a dropped request once more on a fresh connection, so the log holds the
        // four fetches and possibly one repeat.
        const QJsonArray files = m_service->fileRequests();
        QVERIFY(files.size() == 4 || files.size() == 5);
        QCOMPARE(files.at(1).toObject().value(QStringLiteral("range")).toString(), QStringLiteral("bytes=100-"));
        QCOMPARE(files.at(1).toObject().value(QStringLiteral("failure")).toString(), QStringLiteral("norange"));
    }

    void updateOfferCarriesTheInstallerDigest()
    {
        const QJsonObject param{{QStringLiteral("app_version"), QStringLiteral("1.0.0")}};
        QCOMPARE(obj(result(call(QStringLiteral("checkNewVersion"), param, m_token), QStringLiteral("checkNewVersion")))
                     .value(QStringLiteral("update"))
                     .toBool(),
                 false);

        QVERIFY(m_service->setUpdateOffer({{"version", "1.10.0"}, {"force_update", true}}));
        const QJsonObject offer = obj(
            result(call(QStringLiteral("checkNewVersion"), param, m_token), QStringLiteral("checkNewVersion")));
        QCOMPARE(offer.value(QStringLiteral("update")).toBool(), true);
        const QJsonObject info = obj(offer.value(QStringLiteral("info")));
        QCOMPARE(info.value(QStringLiteral("version")).toString(), QStringLiteral("1.10.0"));
        QCOMPARE(info.value(QStringLiteral("force_update")).toBool(), true);

        // A download resumed with an open range joins up to the announced file.
        const QString url = info.value(QStringLiteral("download_url_win")).toString();
        const Fetched head = get(url, "bytes=0-99999");
        QCOMPARE(head.status, 206);
        const Fetched rest = get(url, "bytes=100000-");
        QCOMPARE(rest.status, 206);
        const QByteArray installer = head.body + rest.body;
        QCOMPARE(installer.size(), info.value(QStringLiteral("filesize")).toInteger());
        QCOMPARE(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex(),
                 info.value(QStringLiteral("md5")).toString().toLatin1());

        // An up-to-date client is offered nothing, whatever the offer.
        const QJsonObject current{{QStringLiteral("app_version"), QStringLiteral("1.10.0")}};
        QCOMPARE(obj(result(call(QStringLiteral("checkNewVersion"), current), QStringLiteral("checkNewVersion")))
                     .value(QStringLiteral("update"))
                     .toBool(),
                 false);
    }

    void anOutageCutsRefusesAndEnds()
    {
        DemoService dropped({QStringLiteral("--fail"), QStringLiteral("hd=throttle,bytes_per_sec=20000")});
        QVERIFY2(dropped.isRunning(), qPrintable(dropped.errorString()));
        // A video on its way when the network goes: it is cut, not finished later.
        QNetworkReply *video = m_nam.get(QNetworkRequest(QUrl(dropped.hdHost() + QStringLiteral("/videos/l104_a.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(video->bytesAvailable() > 0, 10000);
        QVERIFY(dropped.beginOutage(2));

        QSignalSpy cut(video, &QNetworkReply::finished);
        QVERIFY(cut.wait(5000));
        // Qt may finish a cut reply without an error: what arrived is less than the file.
        const QByteArray partial = video->readAll();
        QVERIFY2(partial.size() < video->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
                 "the video was cut before its end");
        video->deleteLater();

        // Meanwhile nothing answers, calls and media alike.
        const Fetched refusedCall = send(m_nam.post(
            [&] {
                QNetworkRequest request(dropped.serviceUrl());
                request.setHeader(QNetworkRequest::ContentTypeHeader,
                                  QByteArrayLiteral("application/x-www-form-urlencoded"));
                return request;
            }(),
            "param=" + envelope(QStringLiteral("siteNameGet"), {}, {})));
        QCOMPARE(refusedCall.status, 0);
        QVERIFY(refusedCall.error != QNetworkReply::NoError);
        QCOMPARE(dropped.http("GET", QStringLiteral("/sd/videos/l104_a.mp4"), {}, {}, 2000).status, 0);

        // Then the same port answers again, with what was there before.
        QVERIFY(dropped.waitUntilReachable(15000));
        QCOMPARE(dropped.http("GET", QStringLiteral("/sd/videos/l104_a.mp4")).status, 200);
        QVERIFY(!dropped.signIn().isEmpty());
        QVERIFY2(dropped.stop(3000), "the service ends cleanly after an outage");
    }

    void stopsPromptlyOnTerminate()
    {
        DemoService second({QStringLiteral("--fail"), QStringLiteral("index=slow,delay_ms=60000")});
        QVERIFY2(second.isRunning(), qPrintable(second.errorString()));
        // A keep-alive connection and a reply parked in a long delay must not hold the service up.
        QNetworkRequest request(second.serviceUrl());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *parked = m_nam.post(request, "param=" + envelope(QStringLiteral("index"), {}, {}));
        QTRY_COMPARE_WITH_TIMEOUT(second.requests().size(), 1, 10000);
        QVERIFY2(second.stop(3000), "SIGTERM must end the service cleanly while a reply is parked");
        parked->abort();
        parked->deleteLater();
    }
};

QTEST_GUILESS_MAIN(TestDemoService)
#include "tst_demo_service.moc"
