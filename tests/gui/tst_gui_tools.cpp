// The classroom tools in the real window against the demo service, with fingers and with the mouse: a long press
// opens the ring at the point and, held, the catalog; red ink drawn on the board is on screen, taps on it leave none;
// the eraser takes ink off; "清屏" clears; "取消画笔" puts the board away with one mouse; the pen and eraser pictures
// follow the mouse in place of the arrow; a two-finger swipe on the open board steps and closes it; the ring and the
// catalog are dragged and stay on the screen; a catalog row jumps to its segment. The ring, the catalog panel, the
// board and the timer panel are looked at in 1920 × 1080 and 1366 × 768.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "screens.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace GuiSupport;

class TstGuiTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;
    QPointingDevice *m_touch = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    ToolOverlay *tools() const { return lessonTools(window()); }
    QQuickItem *named(const QString &name) const { return shownItem(window(), name); }
    QRectF sceneBounds(QQuickItem *it) const { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }
    bool onScreen(QQuickItem *it) const
    {
        return QRectF(QPointF(0, 0), QSizeF(window()->size())).contains(sceneBounds(it));
    }
    QPoint ringPoint(qreal radius, qreal degrees) const { return GuiSupport::ringPoint(window(), radius, degrees); }
    void mouseLongPress(QPoint at)
    {
        if (!mouseHoldUntil(window(), at, [this] { return lesson()->toolVisible(); }, 3000))
            saveScreenshot(grab(window()), "tools_debug");
        QVERIFY(lesson()->toolVisible());
    }
    void click(QPoint at)
    {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(50);
    }
    void clickItem(const QString &name)
    {
        QQuickItem *it = named(name);
        QVERIFY2(it, qPrintable(name));
        click(centreOf(it));
    }
    void fingerStroke(QPoint from, QPoint to, int steps = 24)
    {
        QTest::touchEvent(window(), m_touch).press(0, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(8);
            QTest::touchEvent(window(), m_touch).move(0, from + (to - from) * i / steps);
        }
        QTest::touchEvent(window(), m_touch).release(0, to);
        QTest::qWait(100);
    }
    QColor at(const QImage &shot, QPoint p) const { return averageColour(shot, QRect(p - QPoint(1, 1), QSize(3, 3))); }
    // The first segment, paused, held still.
    void stillFirstSegment()
    {
        VideoPageController *c = lesson();
        if (c->seekIndex() != 0)
            c->previousVideo(true);
        QTest::qWait(900);
        c->player()->pause();
        QTRY_VERIFY(!c->player()->isPlaying());
        QTest::qWait(300);
    }
    // Opens the board with red from a ring opened by the mouse at `at`.
    void openRedBoard(QPoint at)
    {
        mouseLongPress(at);
        clickItem("ringFunction1");
        QCOMPARE(tools()->selectedFunctionIndex(), 1);
        QTest::qWait(100);
        click(ringPoint(190, 292));
        QTRY_VERIFY(tools()->isBoardOpen());
        QCOMPARE(tools()->selectedColorIndex(), 0);
        QVERIFY(!lesson()->toolVisible());
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_touch = QTest::createTouchDevice();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QString why;
        m_app = startSignedIn(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
        QVERIFY(openLessonNamed(window(), QStringLiteral("分数的初步认识")));
        QTRY_COMPARE_WITH_TIMEOUT(lesson()->loadState(), int(VideoPageController::Loaded), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tools(), 5000);
        QTest::qWait(1500);
    }
    void cleanupTestCase() { delete m_app; }

    // A finger held still: the ring at the finger, then the catalog beside it.
    void fingerLongPressRingThenCatalog()
    {
        VideoPageController *c = lesson();
        const QPoint at(700, 500);
        QTest::touchEvent(window(), m_touch).press(0, at);
        QTRY_VERIFY_WITH_TIMEOUT(c->toolVisible(), 3000);
        QCOMPARE(c->toolPosition().toPoint(), at);
        QQuickItem *ring = named("toolRing");
        QVERIFY(ring);
        QCOMPARE(ring->mapToScene(QPointF(220, 220)).toPoint(), at);
        QTRY_VERIFY_WITH_TIMEOUT(c->catalogVisible(), 3000);
        QVERIFY(!c->toolVisible());
        QTest::touchEvent(window(), m_touch).release(0, at);
        QQuickItem *panel = named("catalogPanel");
        QVERIFY(panel);
        QVERIFY(onScreen(panel));
        clickItem("catalogClose");
        QTRY_VERIFY(!c->catalogVisible());
    }

    // The mouse opens the ring, chooses red, draws; a finger draws too. The ink is on screen in the pen's red.
    void drawEraseAndClear()
    {
        VideoPageController *c = lesson();
        c->player()->pause();
        QTest::qWait(300);
        openRedBoard(QPoint(900, 500));

        const QPoint a1(500, 300), a2(1300, 360);
        const QPoint b1(500, 700), b2(1300, 640);
        const QImage before = grab(window());
        QVERIFY(penRedAlong(before, a1, a2) < 3);
        mouseStroke(window(), a1, a2);
        fingerStroke(b1, b2);
        QCOMPARE(tools()->drawing()->strokeCount(), 2);
        QImage shot = grab(window());
        saveScreenshot(shot, "tools_board_ink_1920");
        QVERIFY2(penRedAlong(shot, a1, a2) >= 15, "mouse stroke not on screen");
        QVERIFY2(penRedAlong(shot, b1, b2) >= 15, "finger stroke not on screen");
        QVERIFY(named("boardCursor"));

        // The eraser, chosen from a ring opened by a long press on the board, takes the ink under its path.
        mouseLongPress(QPoint(1500, 850));
        QQuickItem *ring = named("toolRing");
        QVERIFY(ring && onScreen(ring));
        clickItem("ringFunction7");
        QCOMPARE(c->drawMode(), 1);
        const QPoint cross = (a1 + a2) / 2;
        mouseStroke(window(), cross + QPoint(0, -80), cross + QPoint(0, 80), 12);
        shot = grab(window());
        saveScreenshot(shot, "tools_board_erased_1920");
        QVERIFY(!isPenRed(shot.pixelColor(cross)));
        QVERIFY(!isPenRed(shot.pixelColor(cross + QPoint(15, 1))));
        QVERIFY(isPenRed(shot.pixelColor(a1 + (a2 - a1) / 5)));

        // 清屏: every stroke goes, the board stays.
        mouseLongPress(QPoint(1500, 850));
        clickItem("ringFunction0");
        QTRY_COMPARE(tools()->drawing()->strokeCount(), 0);
        QVERIFY(tools()->isBoardOpen());
        QCOMPARE(c->drawMode(), 2);
        QTest::qWait(100);
        shot = grab(window());
        QVERIFY(penRedAlong(shot, b1, b2) < 3);
        QVERIFY(!named("boardCursor")); // brush off: no cursor
    }

    // A click, a double click and a finger's tap on the red board leave the picture as it was: not a red pixel where
    // they landed (over the yellow, blue and magenta bars, which no pen red matches).
    void tapsOnTheBoardLeaveNoInk()
    {
        VideoPageController *c = lesson();
        tools()->closeBoard();
        stillFirstSegment();
        openRedBoard(QPoint(900, 500));
        const QRect frame = videoRect(window());
        const QPoint single(frame.left() + frame.width() * 5 / 12, frame.top() + frame.height() * 3 / 4);
        const QPoint twice(frame.left() + frame.width() * 7 / 12, frame.top() + frame.height() * 3 / 4);
        const QPoint finger(frame.left() + frame.width() * 9 / 12, frame.top() + frame.height() * 2 / 3);
        QTest::qWait(700);
        click(single);
        QTest::qWait(700);
        // A double tap plays the paused video (it is the board's double tap); paused again for a still picture.
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, twice);
        const bool played = QTest::qWaitFor([c] { return c->player()->isPlaying(); }, 3000);
        c->player()->pause();
        QTest::qWait(300);
        fingerTap(window(), m_touch, finger);
        QTest::qWait(800);
        // The pen's picture, which stays where the finger was, is taken away by the mouse.
        QTest::mouseMove(window(), frame.center() - QPoint(0, frame.height() / 4));
        QTest::qWait(100);
        const QImage shot = grab(window());
        saveScreenshot(shot, "tools_board_taps_1920");
        // No dot of the pen's red (it was 12 px across) around any of the three.
        for (const QPoint p : {single, twice, finger}) {
            int red = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx)
                    red += isPenRed(shot.pixelColor(p + QPoint(dx, dy)));
            QVERIFY2(red < 3, qPrintable(QString::number(red)));
        }
        QVERIFY(played);
        QCOMPARE(tools()->drawing()->strokeCount(), 0);
        // The board is still there and still draws.
        mouseStroke(window(), single, twice);
        QTRY_VERIFY(penRedAlong(grab(window()), single, twice) >= 15);
        QVERIFY(!c->timerVisible());
    }

    // With the mouse hovering over the board the pen picture follows it in place of the arrow, its tip at the
    // pointer; the eraser's picture sits in the circle it clears, centred on the pointer.
    void cursorFollowsTheMouse()
    {
        VideoPageController *c = lesson();
        // A board just opened, which no pointer has pressed yet.
        tools()->closeBoard();
        openRedBoard(QPoint(900, 500));
        const QRect frame = videoRect(window());
        // Over the blue bar, between the picture's captions: neither the pen's colours nor the eraser's white are
        // there.
        const QPoint p(frame.left() + frame.width() * 16 / 25, frame.top() + frame.height() / 2);
        const QImage before = grab(window());
        QTest::mouseMove(window(), p - QPoint(40, 30));
        QTest::qWait(50);
        QTest::mouseMove(window(), p);
        QTRY_VERIFY(named("boardCursor"));
        QTest::qWait(100);
        QImage shot = grab(window());
        saveScreenshot(shot, "tools_cursor_pen_1920");
        QCOMPARE(window()->cursor().shape(), Qt::BlankCursor);
        // The pen's body runs from its tip down to the right: drawn there, not above or left of the pointer.
        QVERIFY2(!coloursNear(at(shot, p + QPoint(12, 12)), at(before, p + QPoint(12, 12)), 30),
                 qPrintable(at(shot, p + QPoint(12, 12)).name()));
        QVERIFY(coloursNear(at(shot, p - QPoint(12, 12)), at(before, p - QPoint(12, 12)), 12));

        // The eraser: the circle it clears around the pointer, drawn above and left of it as well.
        mouseLongPress(QPoint(1500, 850));
        clickItem("ringFunction7");
        QCOMPARE(c->drawMode(), 1);
        QTest::qWait(300);
        QTest::mouseMove(window(), p - QPoint(30, 30));
        QTest::qWait(50);
        QTest::mouseMove(window(), p);
        QTest::qWait(150);
        shot = grab(window());
        saveScreenshot(shot, "tools_cursor_eraser_1920");
        int ring = 0;
        for (int dy = 20; dy <= 26; ++dy) {
            const QColor c1 = shot.pixelColor(p - QPoint(0, dy));
            ring += c1.lightness() > 200 && c1.blue() > 150 && c1.red() > 150;
        }
        QVERIFY2(ring > 0, "no circle above the pointer");
        QCOMPARE(window()->cursor().shape(), Qt::BlankCursor);
        // Away from the board's canvas (over the ring) the system's arrow is back.
        mouseLongPress(QPoint(1500, 850));
        QTest::mouseMove(window(), ringPoint(120, 200));
        QTest::qWait(100);
        QVERIFY(window()->cursor().shape() != Qt::BlankCursor);
        tools()->closeRing();
    }

    // With one mouse the board goes as it came: "取消画笔" puts it away, its ink no longer covers the picture, and
    // the video's own drags are back (the volume card shows for a drag on the right half).
    void cancelBrushPutsTheBoardAwayWithOneMouse()
    {
        VideoPageController *c = lesson();
        tools()->closeBoard();
        stillFirstSegment();
        openRedBoard(QPoint(900, 500));
        const QRect frame = videoRect(window());
        const QPoint a(frame.left() + frame.width() * 5 / 12, frame.top() + frame.height() / 2);
        const QPoint b(frame.left() + frame.width() * 9 / 12, frame.top() + frame.height() / 2);
        const QImage plain = grab(window());
        mouseStroke(window(), a, b);
        QTRY_VERIFY(penRedAlong(grab(window()), a, b) >= 15);
        const int strokes = tools()->drawing()->strokeCount();

        mouseLongPress(QPoint(900, 300));
        QCOMPARE(named("ringFunction1")->property("label").toString(), QStringLiteral("取消画笔"));
        clickItem("ringFunction1");
        QTRY_VERIFY(!tools()->isBoardOpen());
        QTest::qWait(200);
        QImage shot = grab(window());
        saveScreenshot(shot, "tools_board_put_away_1920");
        QVERIFY(penRedAlong(shot, a, b) < 3);
        QVERIFY(coloursNear(at(shot, (a + b) / 2), at(plain, (a + b) / 2), 14));
        QCOMPARE(tools()->drawing()->strokeCount(), strokes); // the ink waits with the lesson until the segment changes

        // A mouse drag upwards on the right half: the video's volume card in the middle of the frame.
        const QRect card(frame.center() - QPoint(50, 8), QSize(8, 16));
        const QColor cardBefore = averageColour(shot, card);
        const QPoint from(frame.right() - frame.width() / 5, frame.center().y() + frame.height() / 6);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 8; ++i) {
            QTest::mouseMove(window(), from - QPoint(0, 6 * i));
            QTest::qWait(16);
        }
        QTRY_VERIFY(named("volumeIndicator"));
        const QColor cardDuring = averageColour(grab(window()), card);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 48));
        QVERIFY2(cardDuring.lightness() < cardBefore.lightness() * 0.7,
                 qPrintable(cardBefore.name() + " -> " + cardDuring.name()));
        QVERIFY(!c->toolVisible());
        QTest::qWait(300);

        // Back on the board with the same segment: its ink again.
        openRedBoard(QPoint(900, 300));
        QTRY_VERIFY(penRedAlong(grab(window()), a, b) >= 15);
    }

    // The ring and the catalog follow a mouse drag and stay whole on the screen when dragged past its edge.
    void ringAndCatalogFollowTheMouse()
    {
        VideoPageController *c = lesson();
        tools()->closeBoard();
        stillFirstSegment();
        const QImage before = grab(window());
        mouseLongPress(QPoint(700, 500));
        // Between the buttons of 下一个 and 学习模块, on the ring's sector.
        const QPoint grip = ringPoint(130, 22.5);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, grip);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(window(), grip + QPoint(20 * i, 10 * i));
            QTest::qWait(16);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(200, 100));
        QTest::qWait(200);
        QVERIFY(c->toolVisible());
        QCOMPARE(c->toolPosition().toPoint(), QPoint(900, 600));
        QImage shot = grab(window());
        const QPoint sector = ringPoint(145, 180);
        QCOMPARE(sector, QPoint(900 - 145, 600));
        QVERIFY2(coloursNear(at(shot, sector), QColor(0x5C, 0x6F, 0x6F), 14), qPrintable(at(shot, sector).name()));
        QVERIFY(coloursNear(at(shot, QPoint(700 - 145, 500)), at(before, QPoint(700 - 145, 500)), 14));
        // Past the right and bottom edges: the ring with its sub-rings stays on the screen.
        const QPoint grip2 = ringPoint(130, 22.5);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, grip2);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(window(), QPoint(qMin(1918, grip2.x() + 100 * i), qMin(1078, grip2.y() + 60 * i)));
            QTest::qWait(16);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(1918, 1078));
        QTest::qWait(200);
        QVERIFY(onScreen(named("toolRing")));

        // The catalog from 学习模块, dragged by its top edge left and past the top.
        clickItem("ringFunction3");
        QTRY_VERIFY(c->catalogVisible());
        QTest::qWait(400);
        QQuickItem *panel = named("catalogPanel");
        const QPointF start = c->catalogPosition();
        const QPoint top(int(sceneBounds(panel).center().x()), int(sceneBounds(panel).top()) + 12);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, top);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(window(), QPoint(top.x() - 30 * i, qMax(2, top.y() - 40 * i)));
            QTest::qWait(16);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(top.x() - 300, 2));
        QTest::qWait(200);
        QVERIFY(c->catalogPosition().x() < start.x() - 200);
        QVERIFY(onScreen(panel));
        QCOMPARE(panel->y(), 0.0);
        clickItem("catalogClose");
        QTRY_VERIFY(!c->catalogVisible());
    }

    void swipeOnBoardStepsAndCloses()
    {
        VideoPageController *c = lesson();
        if (!tools()->isBoardOpen())
            openRedBoard(QPoint(900, 500));
        const int index = c->seekIndex();
        twoFingerSwipe(window(), m_touch, QPoint(1200, 400), -320, 8);
        QTRY_COMPARE(c->seekIndex(), index + 1);
        QVERIFY(!tools()->isBoardOpen());
        QVERIFY(!named("drawingBoard"));
        QTest::qWait(1200);
    }

    void catalogRowJumps()
    {
        VideoPageController *c = lesson();
        const QPoint at(600, 450);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY_WITH_TIMEOUT(c->catalogVisible(), 4000);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(500);
        saveScreenshot(grab(window()), "tools_catalog_1920");
        // Row 5 is the second section's second segment, the exercise (segment 3).
        QQuickItem *row = named("catalogRow5");
        QVERIFY(row);
        click(centreOf(row));
        QTRY_COMPARE(c->seekIndex(), 3);
        QCOMPARE(c->videoStaus(), LessonNavigation::Exercise);
        // Entering an exercise puts the tools away.
        QTRY_VERIFY(!c->catalogVisible());
    }

    // Everything stays inside the window at both sizes, the centre button and the catalog are shaded from their
    // top-left corner to their bottom-right one, the catalog's lines of text sit where they belong; screenshots of
    // the ring, the catalog, the board and the timer panel to look at.
    void layoutAtBothSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920") << QSize(1920, 1080);
        QTest::newRow("1366") << QSize(1366, 768);
    }
    void layoutAtBothSizes()
    {
        QFETCH(QSize, size);
        QVERIFY(resizeWindow(window(), size));
        VideoPageController *c = lesson();
        const QString tag = QString::number(size.width());
        const qreal s = size.width() / 1920.0;
        tools()->closeBoard();
        // The first segment, held still so that it does not run on into the question activity.
        stillFirstSegment();

        // A ring opened near the top-right corner is kept on the screen.
        mouseLongPress(QPoint(size.width() - 60, 100));
        QQuickItem *ring = named("toolRing");
        QVERIFY(ring && onScreen(ring));
        clickItem("ringFunction4");
        QTest::qWait(200);
        QImage shot = grab(window());
        saveScreenshot(shot, "tools_ring_more_" + tag);
        QVERIFY(named("ringMore3") && onScreen(named("ringMore3")));
        // The centre button's shading runs from the top-left to the bottom-right: equal at its left and top edges,
        // darker at its right than at its left.
        const QPoint centre = centreOf(named("ringCentre"));
        const QColor left = at(shot, centre - QPoint(24, 0)), top = at(shot, centre - QPoint(0, 24));
        const QColor right = at(shot, centre + QPoint(24, 0)), bottom = at(shot, centre + QPoint(0, 24));
        QVERIFY2(coloursNear(left, top, 3) && coloursNear(right, bottom, 3) && left.green() - right.green() >= 5,
                 qPrintable((QStringList{left.name(), top.name(), right.name(), bottom.name()}.join(" "))));

        clickItem("ringFunction3");
        QTRY_VERIFY(c->catalogVisible());
        QTest::qWait(600);
        QQuickItem *panel = named("catalogPanel");
        QVERIFY(panel && onScreen(panel));
        QQuickItem *close = named("catalogClose");
        QVERIFY(close && onScreen(close));
        shot = grab(window());
        saveScreenshot(shot, "tools_catalog_" + tag);
        // Its background, where nothing is drawn over it (the gap above the list, the strip below the buttons):
        // darker towards the bottom-right at both ends of a row, lighter at the top-left.
        const QRect box = sceneRect(panel).adjusted(int(8 * s), int(8 * s), -int(8 * s), -int(8 * s));
        const QColor topLeft = at(shot, box.topLeft() + QPoint(int(20 * s), 0));
        const QColor bottomLeft = at(shot, box.bottomLeft() + QPoint(int(20 * s), 0));
        const QColor topRight = at(shot, box.topRight() - QPoint(int(20 * s), 0));
        QVERIFY2(topLeft.lightness() > bottomLeft.lightness() + 4 && topLeft.lightness() > topRight.lightness() + 1,
                 qPrintable((QStringList{topLeft.name(), topRight.name(), bottomLeft.name()}.join(" "))));
        // The line of text 12 below the selected row's top, 18 below the others'.
        const QList<QQuickItem *> lines = visualItems(window()->contentItem(), "catalogRowText");
        QVERIFY(lines.size() >= 3);
        int selected = 0;
        for (QQuickItem *line : lines) {
            const bool isSelected = qAbs(line->y() - qRound(12 * size.height() / 1080.0)) <= 1;
            selected += isSelected;
            QVERIFY2(isSelected || qAbs(line->y() - 18 * size.height() / 1080.0) <= 1, qPrintable(QString::number(line->y())));
        }
        QCOMPARE(selected, 1);
        clickItem("catalogClose");
        QTRY_VERIFY(!c->catalogVisible());

        // Off the paused video's play button in the middle.
        const QPoint middle(size.width() / 3, size.height() / 3);
        openRedBoard(middle);
        mouseStroke(window(), QPoint(200, 200), QPoint(size.width() - 200, size.height() - 200));
        mouseLongPress(middle);
        QTest::qWait(200);
        saveScreenshot(grab(window()), "tools_ring_board_" + tag);
        QQuickItem *board = named("strokeCanvas");
        QVERIFY(board && onScreen(board));
        clickItem("ringFunction1"); // 取消画笔
        QTRY_VERIFY(!tools()->isBoardOpen());

        // The teacher's countdown panel.
        c->openTeacherTimer(180, true);
        QTRY_VERIFY(named("timerPanel") && named("timerPanel")->x() > 0);
        QTest::qWait(400);
        QVERIFY(onScreen(named("timerPanel")));
        saveScreenshot(grab(window()), "tools_timer_" + tag);
        clickItem("timerClose");
        QTRY_VERIFY(!c->timerVisible());
        QTest::qWait(300);
    }
};

QTEST_MAIN(TstGuiTools)
#include "tst_gui_tools.moc"
