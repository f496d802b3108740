// The classroom tools in the real window against the demo service, with fingers and with the mouse: a long press
// opens the ring at the point and, held, the catalog; red ink drawn on the board is on screen; the eraser takes it
// off; "清屏" clears; a two-finger swipe on the open board steps and closes it; a catalog row jumps to its segment.
// The ring, the board with ink and the catalog panel are looked at in 1920 × 1080 and 1366 × 768.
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
    ToolOverlay *tools() const
    {
        QQuickItem *page = visibleItem(window(), "videoToolPage");
        return page ? page->property("tools").value<ToolOverlay *>() : nullptr;
    }
    QQuickItem *named(const QString &name) const { return shownItem(window(), name); }
    QRectF sceneBounds(QQuickItem *it) const { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }
    bool onScreen(QQuickItem *it) const
    {
        return QRectF(QPointF(0, 0), QSizeF(window()->size())).contains(sceneBounds(it));
    }
    // A point of the ring area (its own coordinates) in the window.
    QPoint ringPoint(qreal radius, qreal degrees) const
    {
        QQuickItem *ring = named("toolRing");
        const qreal a = qDegreesToRadians(degrees);
        return ring->mapToScene(QPointF(220 + radius * std::cos(a), 220 + radius * std::sin(a))).toPoint();
    }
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
    void resizeTo(int w, int h)
    {
        window()->setGeometry(0, 0, w, h);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(w));
        QTRY_COMPARE(DesignScale::instance()->windowHeight(), qreal(h));
        QTest::qWait(400);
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

    void swipeOnBoardStepsAndCloses()
    {
        VideoPageController *c = lesson();
        QVERIFY(tools()->isBoardOpen());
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

    // Everything stays inside the window at both sizes; screenshots to look at.
    void layoutAtBothSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920") << QSize(1920, 1080);
        QTest::newRow("1366") << QSize(1366, 768);
    }
    void layoutAtBothSizes()
    {
        QFETCH(QSize, size);
        resizeTo(size.width(), size.height());
        VideoPageController *c = lesson();
        const QString tag = QString::number(size.width());
        // The first segment, held still so that it does not run on into the question activity.
        c->previousVideo(true);
        c->player()->pause();
        QTest::qWait(800);
        c->player()->pause();

        // A ring opened near the top-right corner is kept on the screen.
        mouseLongPress(QPoint(size.width() - 60, 100));
        QQuickItem *ring = named("toolRing");
        QVERIFY(ring && onScreen(ring));
        clickItem("ringFunction4");
        QTest::qWait(200);
        saveScreenshot(grab(window()), "tools_ring_more_" + tag);
        QVERIFY(named("ringMore3") && onScreen(named("ringMore3")));
        clickItem("ringFunction3");
        QTRY_VERIFY(c->catalogVisible());
        QTest::qWait(600);
        QQuickItem *panel = named("catalogPanel");
        QVERIFY(panel && onScreen(panel));
        QQuickItem *close = named("catalogClose");
        QVERIFY(close && onScreen(close));
        saveScreenshot(grab(window()), "tools_catalog_" + tag);
        clickItem("catalogClose");
        QTRY_VERIFY(!c->catalogVisible());

        // Off the paused video's play button in the middle.
        const QPoint middle(size.width() / 3, size.height() / 3);
        openRedBoard(middle);
        mouseStroke(window(), QPoint(200, 200), QPoint(size.width() - 200, size.height() - 200));
        mouseLongPress(middle);
        clickItem("ringFunction1"); // 取消画笔
        mouseLongPress(middle);
        QTest::qWait(200);
        saveScreenshot(grab(window()), "tools_ring_board_" + tag);
        QQuickItem *board = named("strokeCanvas");
        QVERIFY(board && onScreen(board));
        clickItem("ringFunction0");
        // Off the board again for the next size.
        tools()->closeDrawboard();
        QTest::qWait(300);
    }
};

QTEST_MAIN(TstGuiTools)
#include "tst_gui_tools.moc"
