// The lesson's playlists and player on their own, with a fake player: the entries built from the segments, a lesson
// opened paused, the player's events as observable values, the speed switch, the loading indicator taken away after
// buffering, and the close step. (The definition switch at the current segment is in tst_video_controller.)
#include "app/loading_overlay.h"
#include "components/toast.h"
#include "pages/video/lesson_playback.h"
#include "utils/config.h"
#include "utils/scheduler.h"
#include "fake_player.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString kHd = QStringLiteral("https://hd.example/");
const QString kSd = QStringLiteral("https://sd.example/");
const QString kSite = QStringLiteral("https://site.example");

Json segments()
{
    return Json::array({{{"type", "video"}, {"data", {{"src", "a.mp4"}}}},
                        {{"type", "exercise"}},
                        {{"type", "video"}, {"data", {{"src", "c.mp4"}}}}});
}
} // namespace

class TstLessonPlayback : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_time;
    std::unique_ptr<LessonPlayback> m_playback;
    QPointer<FakePlayer> m_player;

    LessonPlayback *opened()
    {
        m_playback->setVideoUrls(LessonPlayback::playlistFor(kHd, segments()));
        m_playback->setSdVideoUrls(LessonPlayback::playlistFor(kSd, segments()));
        m_playback->open();
        m_player->clearCalls();
        return m_playback.get();
    }

private slots:
    void initTestCase()
    {
        AppConfig config;
        config.siteUrl = kSite;
        AppConfig::setCurrent(config);
    }
    void init()
    {
        m_time = std::make_unique<ScopedManualScheduler>();
        m_playback = std::make_unique<LessonPlayback>([this](QObject *parent) {
            auto *p = new FakePlayer(parent);
            m_player = p;
            return p;
        });
    }
    void cleanup()
    {
        m_playback.reset();
        m_time.reset();
    }

    void entriesAndPausedOpen()
    {
        QCOMPARE(LessonPlayback::playlistFor(kHd, segments()), QStringList({kHd + "a.mp4", kSite, kHd + "c.mp4"}));
        QVERIFY(LessonPlayback::playlistFor(kHd, Json::array()).isEmpty());
        m_playback->setVideoUrls(LessonPlayback::playlistFor(kHd, segments()));
        m_playback->open();
        QCOMPARE(m_player->calls(), QStringList({"open(3,false)"}));
        // The fake player opened paused and reported nothing: the state is taken from it.
        QVERIFY(!m_playback->isPlaying());
        QVERIFY(m_playback->showPlayButton());
        QCOMPARE(m_playback->entryCount(), 3);
    }

    void nothingToOpen()
    {
        m_playback->open();
        QVERIFY(!m_player || m_player->openCount() == 0);
    }

    // Whole seconds on both sides; nothing to divide by before the duration is known; a 0 while an entry opens
    // keeps the known length.
    void progressAndDuration()
    {
        LessonPlayback *p = opened();
        QSignalSpy spy(p, &LessonPlayback::playbackProgressChanged);
        m_player->emitPosition(150900);
        QCOMPARE(p->playbackProgress(), 0.0);
        m_player->emitDuration(300400);
        QCOMPARE(p->playbackProgress(), 0.5);
        QCOMPARE(spy.count(), 2);
        m_player->emitDuration(0);
        QCOMPARE(p->duration(), qint64(300400));
    }

    void playingEventsAndCompletion()
    {
        LessonPlayback *p = opened();
        QSignalSpy completed(p, &LessonPlayback::entryCompleted);
        m_player->emitPlaying(true);
        QVERIFY(p->isPlaying());
        QVERIFY(!p->showPlayButton());
        m_player->emitCompleted(false);
        m_player->emitCompleted(true);
        QCOMPARE(completed.count(), 1);
    }

    void speedCycle()
    {
        LessonPlayback *p = opened();
        QSignalSpy spy(p, &LessonPlayback::speedChanged);
        const QList<double> expected{1.25, 1.5, 0.75, 1.0};
        for (double rate : expected) {
            p->changeVideoSpeed();
            QCOMPARE(p->speed(), rate);
            QCOMPARE(m_player->rate(), rate);
        }
        QCOMPARE(spy.count(), 4);
    }

    void closeDropsEveryLaterCommand()
    {
        LessonPlayback *p = opened();
        QSignalSpy completed(p, &LessonPlayback::entryCompleted);
        p->close();
        QCOMPARE(m_player->calls(), QStringList({"pause", "dispose"}));
        p->play();
        p->jump(1);
        p->changeQuality(1, LessonPlayback::EntryUse::Shown);
        p->changeVideoSpeed();
        p->playOrPause();
        m_time->scheduler.advance(2000);
        QCOMPARE(m_player->calls(), QStringList({"pause", "dispose"}));
        QCOMPARE(p->player(), nullptr);
        QVERIFY(!p->playerIsPlaying());
    }

    // A seek the entry cannot make is said once per entry: again after a step to another entry, or the same one
    // opened anew, not for every drag on it.
    void aRefusedSeekIsSaidOncePerEntry()
    {
        LessonPlayback *p = opened();
        const auto told = [] {
            int n = 0;
            for (const ToastModel::Entry &e : ToastModel::instance()->entries())
                n += e.message == LessonPlayback::kSeekRefused;
            return n;
        };
        const int before = told();
        m_player->emitSeekRefused(5000);
        m_player->emitSeekRefused(9000);
        QCOMPARE(told(), before + 1);
        p->jump(2);
        m_player->emitSeekRefused(5000);
        QCOMPARE(told(), before + 2);
        p->changeQuality(2, LessonPlayback::EntryUse::Shown);
        m_player->emitSeekRefused(5000);
        m_player->emitSeekRefused(5000);
        QCOMPARE(told(), before + 3);
    }

    // From the first buffering on, each end of buffering takes the indicator away half a second later; an end of
    // buffering before any buffering was seen does not count.
    void bufferingDismissesTheIndicator()
    {
        LessonPlayback *p = opened();
        p->watchBuffering();
        LoadingOverlay::instance()->show();
        m_player->emitBuffering(false);
        m_time->scheduler.advance(1000);
        QVERIFY(LoadingOverlay::instance()->isVisible());
        m_player->emitBuffering(true);
        m_player->emitBuffering(false);
        m_time->scheduler.advance(499);
        QVERIFY(LoadingOverlay::instance()->isVisible());
        m_time->scheduler.advance(1);
        QVERIFY(!LoadingOverlay::instance()->isVisible());
    }
};

QTEST_MAIN(TstLessonPlayback)
#include "tst_lesson_playback.moc"
