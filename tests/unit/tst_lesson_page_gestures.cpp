// The lesson screen's own gestures in virtual time, acting on a real lesson controller with a fake player: where the
// catalog panel is placed, the long press that opens the ring and then the catalog, page taps in each kind of view,
// contacts that are neither tap nor long press, and a screen that closes in the middle of a gesture.
#include "lesson_fixture.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/video_controller.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json lessonRecord()
{
    auto video = [](int id, const char *src) {
        return Json{{"id", id}, {"name", src}, {"type", "video"}, {"data", {{"src", src}, {"cover", src}}}};
    };
    return {
        {"list", Json::array({{{"name", "一"}, {"knowledges", Json::array({video(1, "a.mp4"), video(2, "b.mp4")})}}})}};
}
} // namespace

class TstLessonPageGestures : public QObject, private LessonFixture
{
    Q_OBJECT

    LessonPageGestures *m_gestures = nullptr;


    // A quick touch at (x, y): down, 80 ms, up at the same place.
    void touch(qreal x = 500, qreal y = 500, int id = 1)
    {
        m_gestures->pointerDown(id, x, y);
        advance(80);
        m_gestures->pointerUp(id, x, y);
    }

private slots:
    void init()
    {
        QVERIFY(startLesson(lessonRecord()));
        m_gestures = new LessonPageGestures;
        m_gestures->setController(m_controller);
        placeOnDesignSurface(m_gestures);
    }
    void cleanup()
    {
        delete m_gestures;
        m_gestures = nullptr;
        endLesson();
    }

    void catalogPosition_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qreal>("panel");
        QTest::addColumn<QPointF>("expected");

        const QSizeF full(1920, 1080);
        QTest::newRow("fits right of the press") << QPointF(500, 500) << full << 400.0 << QPointF(500, 300);
        QTest::newRow("fits exactly at the right edge") << QPointF(1520, 500) << full << 400.0 << QPointF(1520, 300);
        QTest::newRow("near the right edge goes left") << QPointF(1700, 500) << full << 400.0 << QPointF(1300, 300);
        // Neither side has room: the panel sits at the right edge even though it covers the press point.
        QTest::newRow("would cover the press point")
            << QPointF(350, 500) << QSizeF(700, 1080) << 400.0 << QPointF(300, 300);
        QTest::newRow("press left of the screen clamps to 0") << QPointF(-30, 500) << full << 400.0 << QPointF(0, 300);
        QTest::newRow("press right of the screen clamps to W - P")
            << QPointF(2000, 500) << full << 400.0 << QPointF(1520, 300);
        QTest::newRow("panel wider than the screen")
            << QPointF(100, 500) << QSizeF(300, 1080) << 400.0 << QPointF(0, 300);
        QTest::newRow("near the top: top raised to 0") << QPointF(500, 120) << full << 400.0 << QPointF(500, 0);
        QTest::newRow("near the bottom: H - 600") << QPointF(500, 1000) << full << 400.0 << QPointF(500, 480);
        QTest::newRow("bottom right corner") << QPointF(1900, 1070) << full << 400.0 << QPointF(1500, 480);
        // Only the panel width follows the screen scale; the 200 and 600 stay logical pixels.
        QTest::newRow("smaller screen, scaled panel")
            << QPointF(1100, 700) << QSizeF(1280, 720) << 250.0 << QPointF(850, 120);
    }
    void catalogPosition()
    {
        QFETCH(QPointF, press);
        QFETCH(QSizeF, screen);
        QFETCH(qreal, panel);
        QFETCH(QPointF, expected);

        QTest::ignoreMessage(QtDebugMsg, ("菜单位置: top=" + QString::number(expected.y())).toUtf8().constData());
        QTest::ignoreMessage(QtDebugMsg, ("菜单位置: left=" + QString::number(expected.x())).toUtf8().constData());
        QCOMPARE(LessonPageGestures::catalogPositionFor(press, screen, panel), expected);
    }

    void longPressReleasedEarlyKeepsRingUntilAutoHide_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("finger lifted") << false;
        QTest::newRow("pointer cancelled") << true;
    }
    void longPressReleasedEarlyKeepsRingUntilAutoHide()
    {
        QFETCH(bool, cancelled);
        m_controller->showToolVideoList(true); // a catalog left open from before
        m_gestures->pointerDown(1, 600, 400);
        advance(200);
        m_gestures->pointerMove(1, 610, 405); // a finger's wobble stays within the slop
        advance(299);
        QVERIFY(!m_controller->toolVisible());

        advance(1);
        QVERIFY(m_controller->toolVisible());
        QCOMPARE(m_controller->toolPosition(), QPointF(600, 400));
        QVERIFY(m_gestures->longPressing());

        advance(900);
        if (cancelled)
            m_gestures->pointerCancel(1);
        else
            m_gestures->pointerUp(1, 610, 405);
        QVERIFY(!m_gestures->longPressing());
        advance(3000);
        QVERIFY(m_controller->toolVisible());
        QVERIFY(m_controller->catalogVisible());
        QCOMPARE(m_controller->catalogPosition(), QPointF());

        // The auto-hide restarted when the press was recognised closes both, 10 s later.
        advance(10500 - 4400 - 1);
        QVERIFY(m_controller->toolVisible());
        advance(1);
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(!m_controller->catalogVisible());
        QVERIFY(m_player->calls().isEmpty()); // a long press is no tap
    }

    void heldLongPressReplacesRingByCatalog_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("catalog");
        QTest::newRow("right of the press when it fits") << QPointF(500, 500) << QPointF(500, 300);
        QTest::newRow("left of the press near the right edge, kept on screen at the bottom")
            << QPointF(1800, 1000) << QPointF(1400, 480);
    }
    void heldLongPressReplacesRingByCatalog()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, catalog);

        m_gestures->pointerDown(1, press.x(), press.y());
        advance(500);
        QVERIFY(m_controller->toolVisible());
        advance(999);
        QVERIFY(!m_controller->catalogVisible());

        advance(1);
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(m_controller->catalogVisible());
        QCOMPARE(m_controller->catalogPosition(), catalog);

        m_gestures->pointerUp(1, press.x(), press.y());
        advance(1000);
        QVERIFY(m_controller->catalogVisible());
        QVERIFY(!m_controller->toolVisible());
    }

    // While the video surface is shown it counts its own taps and hands its long press over.
    void videoSurfaceShown()
    {
        m_gestures->setCountTaps(false);
        touch();
        advance(100);
        touch();
        m_gestures->tap();
        advance(1000);
        QVERIFY(m_player->calls().isEmpty());

        m_gestures->longPressAt(300, 200);
        QVERIFY(m_controller->toolVisible());
        QCOMPARE(m_controller->toolPosition(), QPointF(300, 200));
        advance(900);
        m_gestures->longPressEnd();
        advance(1000);
        QVERIFY(m_controller->toolVisible());
        QVERIFY(!m_controller->catalogVisible());

        // A second press restarts the one-second timer from its own start.
        m_gestures->longPressAt(1700, 600);
        advance(999);
        QVERIFY(!m_controller->catalogVisible());
        advance(1);
        QVERIFY(m_controller->catalogVisible());
        QCOMPARE(m_controller->catalogPosition(), QPointF(1300, 400));
    }

    void countTapsTurnedOffForgetsOpenTaps()
    {
        touch();
        advance(100);
        touch();
        m_gestures->setCountTaps(false); // the content switched to a video surface
        m_gestures->setCountTaps(true);
        advance(1000);
        QVERIFY(m_player->calls().isEmpty());
    }

    void pageTaps_data()
    {
        QTest::addColumn<int>("videoStaus");
        QTest::addColumn<bool>("isPPT");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<int>("taps");
        QTest::addColumn<QStringList>("calls");

        const QStringList none;
        QTest::newRow("single tap") << 0 << false << true << 1 << none;
        QTest::newRow("double tap, video paused") << 0 << false << false << 2 << QStringList{"play"};
        QTest::newRow("double tap, video playing") << 0 << false << true << 2 << QStringList{"pause"};
        QTest::newRow("double tap, slide mode") << 0 << true << true << 2 << none;
        QTest::newRow("double tap, exercise") << 3 << false << false << 2 << none;
        QTest::newRow("double tap, question activity") << 1 << false << true << 2 << none;
        QTest::newRow("triple tap, exercise") << 3 << false << false << 3 << QStringList{"pause", "pause"};
        QTest::newRow("triple tap, video playing") << 0 << false << true << 3 << QStringList{"pause", "pause"};
    }
    void pageTaps()
    {
        QFETCH(int, videoStaus);
        QFETCH(bool, isPPT);
        QFETCH(bool, playing);
        QFETCH(int, taps);
        QFETCH(QStringList, calls);

        m_controller->setVideoStaus(videoStaus);
        m_controller->setIsPPT(isPPT);
        m_player->emitPlaying(playing);
        m_controller->showTool(true);
        m_controller->showToolVideoList(true);
        m_player->clearCalls();

        // Where in the player's command list the timer panel opened.
        QList<int> panelOpenedAfter;
        connect(m_controller, &VideoPageController::timerVisibleChanged, this,
                [&] { panelOpenedAfter << int(m_player->calls().size()); });

        // Taps 250 ms apart: the window opened by the first one (at its release) closes 600 ms later.
        for (int i = 0; i < taps; ++i) {
            if (i > 0)
                advance(250 - 80);
            touch();
        }
        const qint64 windowLeft = 600 - 250 * (taps - 1);
        advance(windowLeft - 1);
        if (taps < 3) {
            QVERIFY(m_player->calls().isEmpty());
            QVERIFY(m_controller->toolVisible());
        }
        advance(1);
        QCOMPARE(m_player->calls(), calls);
        advance(2000);
        QCOMPARE(m_player->calls(), calls); // acted on once

        const bool single = taps == 1;
        QCOMPARE(m_controller->toolVisible(), !single);
        QCOMPARE(m_controller->catalogVisible(), !single);
        if (taps == 3) {
            // An exercise's own panel keeps its seconds and stays without a close button.
            const bool exercise = videoStaus == 3;
            QCOMPARE(m_controller->countdownSeconds(), exercise ? 0 : 180);
            QCOMPARE(m_controller->timerClosable(), !exercise);
            QVERIFY(m_controller->timerVisible());
            QCOMPARE(panelOpenedAfter, QList<int>{1}); // one pause before the panel opens, one after
        } else {
            QVERIFY(!m_controller->timerVisible());
        }
    }

    // Taps on an item that handles them itself (a letter of the question screen) are no page taps: three of them do
    // not open the countdown panel, nor do they make a double tap with a page tap; held, such a press still opens
    // the ring.
    void tapsOnItemsThatOwnThemAreNoPageTaps()
    {
        m_controller->setVideoStaus(1);
        for (int i = 0; i < 3; ++i) {
            m_gestures->pointerDown(1, 1800, 900, true);
            advance(80);
            m_gestures->pointerUp(1, 1800, 900);
            advance(170);
        }
        touch();
        touch();
        advance(2000);
        QVERIFY(!m_controller->timerVisible());
        m_gestures->pointerDown(1, 1800, 900, true);
        advance(500);
        QVERIFY(m_controller->toolVisible());
        m_gestures->pointerUp(1, 1800, 900);
    }

    // Each contact ends in a release after `holdMs`; none of them may count as a tap or become a long press.
    void contactsThatAreNoGesture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("holdMs");
        QTest::newRow("moved beyond the slop, released quickly") << "move" << 150;
        QTest::newRow("moved beyond the slop, held") << "move" << 1800;
        QTest::newRow("released beyond the slop") << "releaseAway" << 150;
        QTest::newRow("second finger, released quickly") << "secondFinger" << 150;
        QTest::newRow("second finger, held") << "secondFinger" << 1800;
        QTest::newRow("second finger lifted again, held") << "secondFingerLifted" << 1800;
        QTest::newRow("cancelled before recognition") << "cancel" << 300;
    }
    void contactsThatAreNoGesture()
    {
        QFETCH(QString, kind);
        QFETCH(int, holdMs);

        m_controller->showTool(true);
        m_controller->setToolPosition(QPointF(1, 1));
        QSignalSpy catalog(m_controller, &VideoPageController::catalogVisibleChanged);

        m_gestures->pointerDown(1, 500, 500);
        advance(50);
        QPointF release(500, 500);
        if (kind == "move") {
            m_gestures->pointerMove(1, 519, 500);
            m_gestures->pointerMove(1, 500, 500); // coming back does not revive it
        } else if (kind == "releaseAway") {
            release = QPointF(500, 530);
        } else if (kind.startsWith("secondFinger")) {
            m_gestures->pointerDown(2, 800, 500);
            if (kind == "secondFingerLifted")
                m_gestures->pointerUp(2, 800, 500);
        }
        advance(holdMs - 50);
        if (kind == "cancel")
            m_gestures->pointerCancel(1);
        else
            m_gestures->pointerUp(1, release.x(), release.y());
        m_gestures->pointerUp(2, 800, 500);
        advance(3000);

        QVERIFY(m_controller->toolVisible()); // no single tap hid it
        QCOMPARE(m_controller->toolPosition(), QPointF(1, 1));
        QCOMPARE(catalog.count(), 0);
        QVERIFY(!m_gestures->longPressing());

        // The next contact is judged afresh.
        touch();
        advance(600);
        QVERIFY(!m_controller->toolVisible());
    }

    void disposeMidGesture_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("press not yet recognised") << "pressing";
        QTest::newRow("ring open, catalog pending") << "ringOpen";
        QTest::newRow("handed-over long press") << "handedOver";
        QTest::newRow("tap window open") << "tapsCounted";
    }
    void disposeMidGesture()
    {
        QFETCH(QString, stage);

        if (stage == "pressing") {
            m_gestures->pointerDown(1, 500, 500);
            advance(300);
        } else if (stage == "ringOpen") {
            m_gestures->pointerDown(1, 500, 500);
            advance(700);
        } else if (stage == "handedOver") {
            m_gestures->longPressAt(500, 500);
        } else {
            touch();
            advance(100);
            touch();
        }
        const bool ring = m_controller->toolVisible();
        const QPointF toolAt = m_controller->toolPosition();
        QSignalSpy catalog(m_controller, &VideoPageController::catalogVisibleChanged);
        QSignalSpy tool(m_controller, &VideoPageController::toolVisibleChanged);

        m_gestures->dispose();
        advance(5000);
        m_gestures->pointerUp(1, 500, 500);
        touch(700, 300, 3);
        m_gestures->tap();
        m_gestures->longPressAt(100, 100);
        advance(5000);

        QCOMPARE(catalog.count(), 0);
        // Only the controller's own auto-hide may still close a ring that was open.
        QCOMPARE(tool.count(), ring ? 1 : 0);
        QCOMPARE(m_controller->toolPosition(), toolAt);
        QVERIFY(m_player->calls().isEmpty());
        QVERIFY(!m_gestures->longPressing());
    }

    void controllerGoneMidGesture()
    {
        m_gestures->pointerDown(1, 500, 500);
        advance(600);
        QVERIFY(m_controller->toolVisible());
        delete m_controller;
        m_controller = nullptr;
        QCOMPARE(m_gestures->controller(), nullptr);
        advance(2000); // the catalog timer fires with nothing to act on
        m_gestures->pointerUp(1, 500, 500);
        touch();
        touch();
        advance(1000);
    }
};

QTEST_MAIN(TstLessonPageGestures)
#include "tst_lesson_page_gestures.moc"
