// The outbox on real files and a real socket: what it holds is on the disk before anything is sent and is taken up
// again by the next start, in order; a file that is no store is set aside, not trusted; old entries and an overflow
// go with a console line; and the waits between tries grow from 2 s to a minute while the service cannot be reached.
#include "agent_support.h"
#include "demo_service.h"
#include "storage_support.h"
#include "utils/logger.h"
#include "utils/outbox.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
QStringList g_lines;
void keepLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines << message;
}
Json answer(int n)
{
    return {{"id", std::to_string(n)}, {"member_id", 40401}, {"lesson_id", 106}, {"status", 1}, {"answer", "B"}};
}
} // namespace

class TstOutbox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ScopedManualScheduler *m_time = nullptr;

    QString storePath() const { return m_dir.filePath("outbox.sqlite"); }
    Outbox &outbox() { return Outbox::instance(); }

private slots:
    void initTestCase() { logger.setSink([](std::string_view) {}); }
    void init()
    {
        m_time = new ScopedManualScheduler;
        for (const char *suffix : {"", "-wal", "-shm", ".bad"})
            QFile::remove(storePath() + suffix);
        // Nobody listens there: every try is a transport failure.
        agent().setEndPoint(QUrl("http://127.0.0.1:9/veltrano/f.php"));
        agent().clearToken();
        g_lines.clear();
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        outbox().close();
        outbox().setLimits(Outbox::kMaxEntries, Outbox::kMaxAgeMs);
        delete m_time;
    }

    // Entries are on the disk when post() returns, and a new start takes them up in the order they were posted.
    void entriesOutliveTheProcessInOrder()
    {
        QVERIFY(outbox().open(storePath()));
        for (int i = 1; i <= 3; ++i)
            outbox().post(Outbox::Kind::Answer, "questionAnswer", answer(i));
        outbox().post(Outbox::Kind::RouteTick, "tick", {{"type", "enter"}, {"page", "home"}});
        int skipped = -1;
        const auto stored = OutboxStore::read(storePath(), nullptr, &skipped);
        QVERIFY(stored);
        QCOMPARE(int(stored->size()), 4);
        QCOMPARE(skipped, 0);
        QCOMPARE_JSON(stored->at(0).params, answer(1));
        QCOMPARE_JSON(stored->at(2).params, answer(3));
        QCOMPARE(stored->at(3).kind, QStringLiteral("route"));

        outbox().close();
        QVERIFY(outbox().open(storePath()));
        const auto again = outbox().pendingEntries();
        QCOMPARE(int(again.size()), 4);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(again[size_t(i)].first, Outbox::Kind::Answer);
            QCOMPARE_JSON(again[size_t(i)].second, answer(i + 1));
        }
    }

    // Whatever the file holds, a start neither trusts nor loses it: a file that is no store is kept aside and a new
    // store begun.
    void aFileThatIsNoStoreIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("not a database at all, just words\n");
        QTest::newRow("cut store header") << QByteArray("SQLite format 3\0\x10\0\x01\x01", 20);
    }
    void aFileThatIsNoStoreIsSetAside()
    {
        QFETCH(QByteArray, bytes);
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.repeated(200));
        file.close();
        QVERIFY(!OutboxStore::read(storePath()) || OutboxStore::read(storePath())->empty());
        QVERIFY(outbox().open(storePath()));
        QCOMPARE(outbox().pending(), 0);
        QVERIFY(QFile::exists(storePath() + ".bad"));
        outbox().post(Outbox::Kind::RouteTick, "tick", {{"page", "login"}});
        QCOMPARE(int(OutboxStore::read(storePath())->size()), 1);
    }

    // The bounds: an overflow takes the oldest route tick before an answer (never the entry on its way), entries
    // past the age go at the next post; each with a console line.
    void boundsDropTheLeastMissedFirst()
    {
        qInstallMessageHandler(keepLines);
        QVERIFY(outbox().open(storePath()));
        outbox().setLimits(3, 60000);
        outbox().post(Outbox::Kind::RouteTick, "tick", {{"page", "a"}}); // on its way
        outbox().post(Outbox::Kind::Answer, "questionAnswer", answer(1));
        outbox().post(Outbox::Kind::RouteTick, "tick", {{"page", "c"}});
        outbox().post(Outbox::Kind::Answer, "questionAnswer", answer(2)); // full: route "c" goes
        QCOMPARE(outbox().pending(Outbox::Kind::RouteTick), 1);
        QCOMPARE(outbox().pending(Outbox::Kind::Answer), 2);
        QCOMPARE(g_lines.filter(QRegularExpression(R"(^待发送数据过多，丢弃 route tick: .*"c")")).size(), 1);
        m_time->scheduler.setNow(m_time->scheduler.now().addSecs(61));
        outbox().post(Outbox::Kind::Answer, "questionAnswer", answer(3));
        QCOMPARE(outbox().pending(Outbox::Kind::Answer), 1);
        QCOMPARE(g_lines.filter(QRegularExpression(R"(^待发送数据已超过保留期限，丢弃 answer questionAnswer)")).size(), 2);
        QCOMPARE(int(OutboxStore::read(storePath())->size()), 2);
    }

    // The service cannot be reached: the entry is tried again after 2, 4, 8, … seconds, never more than a minute.
    void waitsGrowToAMinute()
    {
        qInstallMessageHandler(keepLines);
        QVERIFY(outbox().open(storePath()));
        outbox().post(Outbox::Kind::RouteTick, "tick", {{"page", "login"}});
        QList<int> waits;
        for (int i = 0; i < 7; ++i) {
            const int before = int(g_lines.size());
            QVERIFY(QTest::qWaitFor([&] { return g_lines.size() > before && outbox().isWaiting(); }, 5000));
            const QRegularExpressionMatch m = QRegularExpression(R"((\d+) 秒后重发)").match(g_lines.last());
            QVERIFY2(m.hasMatch(), qPrintable(g_lines.last()));
            waits << m.captured(1).toInt();
            m_time->scheduler.advance(qint64(waits.last()) * 1000);
        }
        QCOMPARE(waits, (QList<int>{2, 4, 8, 16, 32, 60, 60}));
        QCOMPARE(outbox().pending(), 1);
    }
};

QTEST_GUILESS_MAIN(TstOutbox)
#include "tst_outbox.moc"
