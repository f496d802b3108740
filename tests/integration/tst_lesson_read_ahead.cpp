// What of a lesson is read ahead and how fast, against the demo service into a real folder: the pictures first, then
// the video shown and the next two in playing order in the definition played; the player handed the file once it is
// whole; the fetch held to twice the video's rate once the disk is a minute ahead of playback, and held still while
// the player waits for data.
#include "demo_service.h"
#include "pages/video/read_ahead/lesson_read_ahead.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TstLessonReadAhead : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<MediaCache> m_cache;

    QUrl video(const QString &definition, const QString &name) const
    {
        return QUrl(m_service->baseUrl().toString() + "/" + definition + "/videos/" + name + ".mp4");
    }
    QUrl cover(const QString &name) const { return QUrl(m_service->baseUrl().toString() + "/covers/" + name + ".png"); }
    LessonReadAhead::Segment segment(const QString &name, qint64 seconds) const
    {
        return {video("hd", name), video("sd", name), cover(name), seconds * 1000};
    }
    // Four videos with an exercise between the first two; the lengths are the lesson's own words for them.
    QList<LessonReadAhead::Segment> lesson(qint64 firstSeconds = 6, qint64 secondSeconds = 6) const
    {
        return {segment("l101_intro", firstSeconds), LessonReadAhead::Segment{}, segment("l101_lecture1", secondSeconds),
                segment("l101_lecture2", 6), segment("l101_summary", 5)};
    }

private slots:
    void initTestCase()
    {
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    }
    void init()
    {
        QVERIFY(m_service->reset());
        m_folder = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<MediaCache>(m_folder->path(), 1LL << 30);
    }
    void cleanup() { m_cache.reset(); }

    void whatIsReadAheadAndInWhichOrder()
    {
        LessonReadAhead ahead(m_cache.get());
        const QString picture = m_service->baseUrl().toString() + "/images/pie_quarter.png";
        ahead.setLesson(lesson(), {picture});
        ahead.setCurrent(0, true);
        const QList<QUrl> pictures = {cover("l101_intro"), cover("l101_lecture1"), cover("l101_lecture2"),
                                      cover("l101_summary"), QUrl(picture)};
        QCOMPARE(ahead.wanted(), pictures + QList<QUrl>({video("hd", "l101_intro"), video("hd", "l101_lecture1"),
                                                         video("hd", "l101_lecture2")}));
        // On the third segment in standard definition: that one and the next, in that definition.
        ahead.setCurrent(3, false);
        QCOMPARE(ahead.wanted(), pictures + QList<QUrl>({video("sd", "l101_lecture2"), video("sd", "l101_summary")}));

        // The player is handed the file once it is whole, the address before.
        const QString address = video("sd", "l101_summary").toString();
        QCOMPARE(ahead.source(address), address);
        QSignalSpy fetched(m_cache.get(), &MediaCache::fetched);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->isComplete(video("sd", "l101_summary")), 20000);
        QCOMPARE(ahead.source(address), QUrl::fromLocalFile(m_cache->mediaPath(QUrl(address))).toString());
        // Pictures came first.
        QCOMPARE(fetched.first().at(0).toUrl(), pictures.first());
    }

    // Once the disk is a minute or more ahead of playback, the next video comes at no more than twice its own rate;
    // when playback catches up, as fast as the link allows again.
    void aFetchFarAheadIsHeldToTwiceTheVideosRate()
    {
        LessonReadAhead ahead(m_cache.get());
        // The first video counts as 70 s, the second as 100 s.
        ahead.setLesson(lesson(70, 100), {});
        ahead.setCurrent(0, true);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->isComplete(video("hd", "l101_intro")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_cache->fetching(), video("hd", "l101_lecture1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->totalBytes(video("hd", "l101_lecture1")) > 0, 10000);
        const qint64 total = m_cache->totalBytes(video("hd", "l101_lecture1"));
        QTRY_COMPARE(ahead.rateLimit(), 2 * total * 1000 / 100000);
        QVERIFY(ahead.aheadMs() >= LessonReadAhead::kPoliteAheadMs);
        // Playback 30 s in: 40 s of the first video and a little of the second are ahead, less than a minute.
        ahead.setPlayback(30000, 70000);
        QVERIFY(ahead.aheadMs() < LessonReadAhead::kPoliteAheadMs);
        QCOMPARE(ahead.rateLimit(), 0);
    }

    // While the player waits for data, the read-ahead takes nothing from the link.
    void theReadAheadWaitsWhileThePlayerDoes()
    {
        QVERIFY(m_service->setFailure("hd", "throttle", {{"bytes_per_sec", 1000000}}));
        LessonReadAhead ahead(m_cache.get());
        ahead.setLesson(lesson(), {});
        ahead.setCurrent(0, true);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->bytesOnDisk(video("hd", "l101_intro")) > 300000, 10000);
        ahead.setPlayerWaiting(true);
        QTest::qWait(300); // what was on its way
        const qint64 held = m_cache->bytesOnDisk(video("hd", "l101_intro"));
        QTest::qWait(1500);
        QVERIFY2(m_cache->bytesOnDisk(video("hd", "l101_intro")) <= held + 2 * RangeFetch::kReadBufferBytes,
                 qPrintable(QString("%1 %2").arg(held).arg(m_cache->bytesOnDisk(video("hd", "l101_intro")))));
        ahead.setPlayerWaiting(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_cache->isComplete(video("hd", "l101_intro")), 20000);
    }
};

QTEST_GUILESS_MAIN(TstLessonReadAhead)
#include "tst_lesson_read_ahead.moc"
