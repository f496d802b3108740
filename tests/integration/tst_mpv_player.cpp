// The video player on real libmpv (no video or sound output) with lesson clips served by the demo service:
// opening paused, jumping, cueing an entry paused, an entry's end, rate, buffering on a slow connection, a broken
// entry, release, the decoder's threads; and, from the demo service and a stock nginx that both refuse range
// requests, an entry that ends early, a seek that must wait for its place or cannot be made, and the definition
// switch coming back to its place.
#include "demo_service.h"
#include "nginx_server.h"
#include "pages/video/lesson_playback.h"
#include "platform/mpv_library.h"
#include "platform/mpv_player.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <clocale>

#include <mpv/client.h>

namespace {

// Every signal of a player in one ordered log, so a test can read what happened and in which order.
class EventLog : public QObject
{
public:
    explicit EventLog(Player *player)
    {
        connect(player, &Player::playing, this, [this](bool v) { events << QString("playing(%1)").arg(v); });
        connect(player, &Player::completed, this, [this](bool v) { events << QString("completed(%1)").arg(v); });
        connect(player, &Player::buffering, this, [this](bool v) { events << QString("buffering(%1)").arg(v); });
        connect(player, &Player::duration, this, [this](qint64 ms) { durations << ms; });
        connect(player, &Player::position, this, [this](qint64 ms) { positions << ms; });
        connect(player, &Player::error, this,
                [this](int index, const QString &) { events << QString("error(%1)").arg(index); });
    }
    QStringList events;
    QList<qint64> durations;
    QList<qint64> positions;
};

} // namespace

class TstMpvPlayer : public QObject
{
    Q_OBJECT

    DemoService *m_svc = nullptr;
    // Without ranges; the standard-definition files at 250 kB/s.
    NginxServer *m_nginx = nullptr;
    static constexpr int kSlowBytesPerSecond = 250000;

    QString clip(const QString &name) const { return m_svc->hdHost() + "/videos/" + name + ".mp4"; }

    static MpvPlayer::Options headless() { return {false, QStringLiteral("null")}; }

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        m_svc = new DemoService;
        QVERIFY2(m_svc->isRunning(), qPrintable(m_svc->errorString()));
        m_nginx = new NginxServer(QStringLiteral("/sd/"), kSlowBytesPerSecond);
        QVERIFY2(m_nginx->isRunning(), qPrintable(m_nginx->errorString()));
    }

    void cleanupTestCase()
    {
        delete m_nginx;
        delete m_svc;
    }

    void init() { QVERIFY(m_svc->reset()); }

    void opensPausedAtTheStartOfEntryZero()
    {
        MpvPlayer player(headless());
        EventLog log(&player);
        QSignalSpy restarted(&player, &MpvPlayer::playbackRestarted);
        player.open({clip("l103_a"), clip("l103_b")}, false);
        QCOMPARE(player.currentIndex(), 0);
        QVERIFY(restarted.wait(10000));
        QTRY_COMPARE(player.durationMs(), 4000);
        // Paused on the first frame: nothing moves.
        QTest::qWait(600);
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.positionMs(), 0);
        QVERIFY(!log.events.contains("playing(1)"));
        QCOMPARE(m_svc->fileRequests().first().toObject().value("path").toString(), "/hd/videos/l103_a.mp4");

        player.play();
        QTRY_VERIFY(player.positionMs() > 300);
        QVERIFY(player.isPlaying());
        player.pause();
        QTRY_VERIFY(!player.isPlaying());
        const qint64 at = player.positionMs();
        QTest::qWait(400);
        QCOMPARE(player.positionMs(), at);
    }

    void jumpPlaysTheOtherEntryFromItsStart()
    {
        MpvPlayer player(headless());
        QSignalSpy restarted(&player, &MpvPlayer::playbackRestarted);
        QSignalSpy index(&player, &Player::currentIndexChanged);
        player.open({clip("l103_a"), clip("l104_a")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 1000, 10000);

        EventLog log(&player);
        player.jump(1);
        QCOMPARE(player.currentIndex(), 1);
        QCOMPARE(index.last().first().toInt(), 1);
        QVERIFY(player.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(log.positions.size() > 3, 10000);
        // The new entry starts at 0, never where the old one was.
        QCOMPARE(log.positions.first(), 0);
        QVERIFY(log.positions.last() < 1000);
        QVERIFY(player.isPlaying());
        QCOMPARE(m_svc->fileRequests().last().toObject().value("path").toString(), "/hd/videos/l104_a.mp4");

        // Out of range: nothing happens.
        player.jump(2);
        player.jump(-1);
        QCOMPARE(player.currentIndex(), 1);
    }

    // Cue from a playing entry: the other entry is loaded and stays paused at its start (nothing plays, so nothing
    // is heard); play then starts it.
    void cueLoadsTheOtherEntryPaused()
    {
        MpvPlayer player(headless());
        QSignalSpy restarted(&player, &MpvPlayer::playbackRestarted);
        player.open({clip("l103_a"), clip("l104_a")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 1000, 10000);

        EventLog log(&player);
        restarted.clear();
        player.cue(1);
        QCOMPARE(player.currentIndex(), 1);
        QVERIFY(restarted.wait(10000));
        QCOMPARE(m_svc->fileRequests().last().toObject().value("path").toString(), "/hd/videos/l104_a.mp4");
        QTest::qWait(600);
        QVERIFY(!player.isPlaying());
        QVERIFY(!log.events.contains("playing(1)"));
        QVERIFY(player.positionMs() < 100);

        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 300, 5000);
        QVERIFY(player.isPlaying());
    }

    void anEntryThatEndsReportsCompletedAndStaysOnIt()
    {
        MpvPlayer player(headless());
        EventLog log(&player);
        player.open({clip("l103_a"), clip("l103_b")}, false);
        player.seek(3000); // near the end of a 4 s clip
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.isCompleted(), 10000);
        QVERIFY(log.events.contains("completed(1)"));
        QTRY_VERIFY(!player.isPlaying());
        QCOMPARE(player.currentIndex(), 0);
        QVERIFY(player.positionMs() > 3500);
        QTest::qWait(300);
        for (const QJsonValue &request : m_svc->fileRequests())
            QVERIFY(!request.toObject().value("path").toString().contains("l103_b"));

        // Playing an entry that has ended plays it again from its start.
        player.play();
        QTRY_VERIFY(!player.isCompleted());
        QTRY_VERIFY(player.isPlaying());
        QVERIFY(player.positionMs() < 2000);

        // The pause that the end brought does not follow into the next entry.
        player.seek(3500);
        QTRY_VERIFY_WITH_TIMEOUT(player.isCompleted(), 10000);
        player.jump(1);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 300, 10000);
        QVERIFY(player.isPlaying());
        QVERIFY(!player.isCompleted());
    }

    void rateIsAppliedAndKeptAcrossEntries_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("0.75") << 0.75;
    }

    void rateIsAppliedAndKeptAcrossEntries()
    {
        QFETCH(double, rate);
        MpvPlayer player(headless());
        QSignalSpy rateSpy(&player, &Player::rateChanged);
        player.setRate(rate);
        QCOMPARE(player.rate(), rate);
        QCOMPARE(rateSpy.size(), 1);
        player.open({clip("l104_a"), clip("l104_b")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 100, 10000);
        QCOMPARE(mpvSpeed(player), rate);
        player.jump(1);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 100, 10000);
        QCOMPARE(mpvSpeed(player), rate);
        // Media time runs at the rate: measured against the wall clock it comes out near it.
        QElapsedTimer wall;
        const qint64 from = player.positionMs();
        wall.start();
        QTest::qWait(1500);
        const double ratio = double(player.positionMs() - from) / double(wall.elapsed());
        QVERIFY2(qAbs(ratio - rate) < 0.25, qPrintable(QString::number(ratio)));
    }

    void bufferingIsReportedWhileTheClipTrickles()
    {
        QVERIFY(m_svc->setFailure("hd", "throttle", {{"bytes_per_sec", 40000}}));
        MpvPlayer player(headless());
        EventLog log(&player);
        player.open({clip("l101_intro")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(log.events.contains("buffering(1)"), 10000);
        QVERIFY(player.isBuffering());
        // A few seconds on, the clip has still not arrived: still waiting, nothing has played to its end.
        QTest::qWait(2000);
        QVERIFY(player.isBuffering());
        QVERIFY(!player.isCompleted());

        // The connection recovers: buffering ends and the clip plays.
        QVERIFY(m_svc->clearFailure("hd"));
        player.jump(0);
        QTRY_VERIFY_WITH_TIMEOUT(!player.isBuffering(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 200, 10000);
        QCOMPARE(log.events.count("buffering(1)"), log.events.count("buffering(0)"));
    }

    void aBrokenEntryIsReportedAndThePlayerStaysOnIt()
    {
        MpvPlayer player(headless());
        EventLog log(&player);
        QSignalSpy errors(&player, &Player::error);
        const QString missing = m_svc->hdHost() + "/videos/no_such_clip.mp4";
        player.open({clip("l103_a"), missing, clip("l103_b")}, false);
        QTRY_VERIFY_WITH_TIMEOUT(player.durationMs() > 0, 10000);
        player.jump(1);
        QVERIFY(errors.wait(10000));
        QCOMPARE(errors.first().at(0).toInt(), 1);
        QVERIFY(!errors.first().at(1).toString().isEmpty());
        QTest::qWait(800);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(player.currentIndex(), 1);
        QVERIFY(!player.isPlaying());
        QVERIFY(!player.isBuffering());
        for (const QJsonValue &request : m_svc->fileRequests())
            QVERIFY(!request.toObject().value("path").toString().contains("l103_b"));

        // The player is still usable: the next entry plays.
        player.jump(2);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 200, 10000);
        QCOMPARE(errors.size(), 1);
    }

    // An entry whose stream ends well before its length has not played: it fails (the lesson offers its retry)
    // instead of counting as played to its end, which stepped the lesson on by itself.
    void anEntryThatEndsEarlyIsAFailure_data()
    {
        QTest::addColumn<QString>("server"); // "demo" or "nginx"
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");   // a failure switch of the demo service's "hd"
        QTest::addColumn<QJsonObject>("params");
        // The file's index is at its end: without ranges the player reads the whole file for it and cannot go back.
        QTest::newRow("index at the end, demo service without ranges")
            << "demo" << "/hd/tail/videos/l103_a.mp4" << "norange" << QJsonObject{};
        QTest::newRow("index at the end, nginx") << "nginx" << "/hd/tail/videos/l103_a.mp4" << "" << QJsonObject{};
        QTest::newRow("index at the end, slow demo service without ranges")
            << "demo" << "/hd/tail/videos/l103_a.mp4" << "throttle"
            << QJsonObject{{"bytes_per_sec", 2000000}, {"norange", 1}};
        // The connection closes a third of the way in: what arrived plays, then the stream ends.
        QTest::newRow("transfer cut short") << "demo" << "/hd/videos/l101_intro.mp4" << "drop"
                                            << QJsonObject{{"after_bytes", 1200000}, {"norange", 1}};
    }

    void anEntryThatEndsEarlyIsAFailure()
    {
        QFETCH(QString, server);
        QFETCH(QString, path);
        QFETCH(QString, mode);
        QFETCH(QJsonObject, params);
        if (!mode.isEmpty())
            QVERIFY(m_svc->setFailure("hd", mode, params));
        const QString base = server == "nginx" ? m_nginx->baseUrl() : m_svc->baseUrl().toString();
        MpvPlayer player(headless());
        EventLog log(&player);
        QSignalSpy errors(&player, &Player::error);
        player.open({base + path}, true);
        QVERIFY(errors.wait(20000));
        QCOMPARE(errors.first().at(0).toInt(), 0);
        QVERIFY(!log.events.contains("completed(1)"));
        QVERIFY(!player.isCompleted());
        QTest::qWait(500);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(player.currentIndex(), 0);
    }

    // From a server without ranges, a seek beyond what has arrived waits for its place (the entry buffering,
    // paused) and lands there; one whose place does not come is refused and the entry goes on where it was.
    void aSeekWithoutRangesWaitsForItsPlace()
    {
        QVERIFY(m_svc->setFailure("hd", "throttle", {{"bytes_per_sec", 400000}, {"norange", 1}}));
        MpvPlayer player(headless());
        EventLog log(&player);
        QSignalSpy refused(&player, &Player::seekRefused);
        player.open({clip("l101_intro")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 200, 15000);
        player.seek(5000);
        QTRY_VERIFY_WITH_TIMEOUT(player.isBuffering(), 3000);
        QVERIFY(player.isPlaying()); // it plays on once there
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() >= 5000, 20000);
        QVERIFY(!player.isBuffering());
        QCOMPARE(refused.size(), 0);
        for (qint64 ms : log.positions)
            QVERIFY2(ms < 2500 || ms >= 5000, qPrintable(QString::number(ms))); // it did not play on meanwhile
    }

    void aSeekWhosePlaceDoesNotComeIsRefused()
    {
        QVERIFY(m_svc->setFailure("hd", "stall", {{"after_bytes", 900000}, {"stall_ms", 60000}, {"norange", 1}}));
        MpvPlayer::Options options = headless();
        options.seekWaitLimitMs = 1500;
        MpvPlayer player(options);
        QSignalSpy refused(&player, &Player::seekRefused);
        player.open({clip("l101_intro")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 200, 15000);
        player.seek(5500);
        QVERIFY(refused.wait(10000));
        QCOMPARE(refused.first().at(0).toLongLong(), 5500);
        QVERIFY(player.positionMs() < 5500);
        QTRY_VERIFY(player.isPlaying()); // as it was before the seek
    }

    // The definition switch reopens the entry in the other definition and seeks the place it had. From a server
    // without ranges that is slower than playback, the new entry waits for that place instead of starting again
    // at 0:00.
    void theDefinitionSwitchComesBackToItsPlaceWithoutRanges_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("demo service") << "demo";
        QTest::newRow("nginx") << "nginx";
    }

    void theDefinitionSwitchComesBackToItsPlaceWithoutRanges()
    {
        QFETCH(QString, server);
        QString base = m_nginx->baseUrl();
        if (server == "demo") {
            base = m_svc->baseUrl().toString();
            QVERIFY(m_svc->setFailure("hd", "norange"));
            QVERIFY(m_svc->setFailure("sd", "throttle", {{"bytes_per_sec", kSlowBytesPerSecond}, {"norange", 1}}));
        }
        QPointer<MpvPlayer> player;
        LessonPlayback playback([&](QObject *parent) { return player = new MpvPlayer(headless(), parent); });
        playback.setVideoUrls({base + "/hd/videos/l101_intro.mp4"});
        playback.setSdVideoUrls({base + "/sd/videos/l101_intro.mp4"});
        playback.open();
        playback.play();
        QTRY_VERIFY_WITH_TIMEOUT(playback.position() >= 3000, 15000);
        const qint64 place = playback.position();
        QList<qint64> after;
        connect(player, &Player::position, this, [&after](qint64 ms) { after << ms; });
        playback.changeQuality(0, LessonPlayback::EntryUse::Shown);
        QVERIFY(!playback.isHD());
        QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() >= place + 500, 20000);
        QVERIFY(player->isPlaying());
        // The new entry plays from its start until the switch seeks, LessonPlayback::kQualitySeekDelayMs later; from
        // then on it is at its place, not going on from where it began.
        for (qint64 ms : after)
            QVERIFY2(ms <= LessonPlayback::kQualitySeekDelayMs + 300 || ms >= place - 100,
                     qPrintable(QString("%1 (place %2)").arg(ms).arg(place)));
    }

    void afterDisposeEveryCallIsHarmless()
    {
        MpvPlayer player(headless());
        player.open({clip("l103_a"), clip("l103_b")}, true);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 200, 10000);
        QSignalSpy anySignal(&player, &Player::playing);
        QSignalSpy positions(&player, &Player::position);
        player.pause();
        player.dispose();
        QVERIFY(player.isDisposed());
        QVERIFY(!player.core());
        player.dispose();
        player.open({clip("l103_b")}, true);
        player.jump(1);
        player.play();
        player.pause();
        player.playOrPause();
        player.seek(1000);
        player.setRate(1.25);
        QTest::qWait(500);
        QCOMPARE(anySignal.size(), 0);
        QCOMPARE(positions.size(), 0);
        QCOMPARE(player.currentIndex(), 0);
        QCOMPARE(player.rate(), 1.0);
    }

    // On a machine with many processors the decoder's default (a frame thread per processor, up to 16) cost
    // tens of megabytes and a later first picture for nothing; up to four processors keep that default.
    void theDecoderUsesAFewThreads()
    {
        MpvPlayer player(headless());
        QVERIFY(player.core());
        char *value = MpvLibrary::functions().get_property_string(player.core()->handle(), "vd-lavc-threads");
        QVERIFY(value);
        const int threads = QByteArray(value).toInt();
        MpvLibrary::functions().free(value);
        QCOMPARE(threads, std::min(QThread::idealThreadCount() + 1, 5));
    }

private:
    static double mpvSpeed(MpvPlayer &player)
    {
        double speed = 0;
        MpvLibrary::functions().get_property(player.core()->handle(), "speed", MPV_FORMAT_DOUBLE, &speed);
        return speed;
    }
};

QTEST_GUILESS_MAIN(TstMpvPlayer)
#include "tst_mpv_player.moc"
