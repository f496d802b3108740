// The open drawing board as the lesson screen lays it out, without a window: the board layer's gestures and the
// canvas inside it see every pointer (the layer first, as Qt delivers them), in virtual time, against a real lesson
// controller with a fake player. Taps leave the picture as it was and ink starts only from a press that moved or
// stayed; short marks are strokes, not taps; a long press takes its ink back; the two-finger swipe steps; the board
// is put away by "取消画笔" and by every step; the console lines of all of it.
#include "console_lines.h"
#include "lesson_fixture.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "pages/video/tools/course_catalog.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/stroke_canvas.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <memory>

using Json = nlohmann::ordered_json;

namespace {
Json lessonRecord()
{
    auto video = [](int id, const char *name) {
        return Json{{"id", id}, {"name", name}, {"type", "video"},
                    {"data", {{"src", std::string(name) + ".mp4"}, {"cover", std::string(name) + ".png"}}}};
    };
    const Json exercise = {{"id", 3}, {"name", "课本练习"}, {"type", "exercise"}, {"duration", 120}};
    return {{"list", Json::array({{{"name", "第一节"},
                                   {"knowledges", Json::array({video(1, "导入"), video(2, "例题讲解"), exercise,
                                                               video(4, "课堂小结")})}}})}};
}

// The canvas sits this far in from the layer's left edge.
constexpr qreal kInset = 40;
} // namespace

class TstLessonToolsBoardGestures : public QObject, private LessonFixture
{
    Q_OBJECT

    ToolOverlay *m_tools = nullptr;
    // The canvas exists while the board is open, as the view's loader makes it.
    std::unique_ptr<StrokeCanvas> m_canvas;
    QStringList m_strokeLog;

    void followBoard()
    {
        if (!m_tools->isBoardOpen()) {
            m_canvas.reset();
            return;
        }
        m_canvas = std::make_unique<StrokeCanvas>();
        m_canvas->setSize(QSizeF(1920 - 2 * kInset, 1080 - 47));
        m_canvas->setController(m_tools->drawing());
        ToolOverlay *t = m_tools;
        connect(m_canvas.get(), &StrokeCanvas::pointerDown, t, &ToolOverlay::boardPointerDown);
        connect(m_canvas.get(), &StrokeCanvas::pointerMove, t, &ToolOverlay::boardPointerMove);
        connect(m_canvas.get(), &StrokeCanvas::pointerUp, t, &ToolOverlay::boardPointerUp);
        connect(m_canvas.get(), &StrokeCanvas::pointerAt, t, &ToolOverlay::boardPointerAt);
    }

    // Pointers in the layer's coordinates, to the layer and then to the canvas under it (when it is there).
    void down(int id, QPointF p)
    {
        m_tools->layerPointerDown(id, p.x(), p.y());
        if (m_canvas)
            m_canvas->pressPointer(id, p - QPointF(kInset, 0));
    }
    void move(int id, QPointF p)
    {
        m_tools->layerPointerMove(id, p.x(), p.y());
        if (m_canvas)
            m_canvas->movePointer(id, p - QPointF(kInset, 0));
    }
    void up(int id, QPointF p)
    {
        m_tools->layerPointerUp(id, p.x(), p.y());
        if (m_canvas)
            m_canvas->releasePointer(id, p - QPointF(kInset, 0));
    }
    // A quick touch (down, `holdMs`, up) that wobbles by `wobble` on its way.
    void tapAt(QPointF p, int holdMs = 80, qreal wobble = 0, int id = 1)
    {
        down(id, p);
        advance(holdMs / 2);
        if (wobble > 0)
            move(id, p + QPointF(wobble, 0));
        advance(holdMs - holdMs / 2);
        up(id, p + QPointF(wobble, 0));
    }
    // A short mark: `length` straight to the right in four moves over 60 ms.
    void markAt(QPointF p, qreal length, QPointF direction = QPointF(1, 0))
    {
        down(1, p);
        for (int i = 1; i <= 4; ++i) {
            advance(15);
            move(1, p + direction * length * i / 4);
        }
        up(1, p + direction * length);
    }
    void twoFingerSwipe(int dx)
    {
        down(1, QPointF(800, 400));
        down(2, QPointF(800, 520));
        for (int i = 1; i <= 5; ++i) {
            move(1, QPointF(800 + dx * i, 400));
            move(2, QPointF(800 + dx * i, 520));
            advance(16);
        }
        up(1, QPointF(800 + 5 * dx, 400));
        up(2, QPointF(800 + 5 * dx, 520));
    }
    // Opens the board with colour k as a teacher does: ring, brush, colour.
    void openBoardWithColour(int k)
    {
        m_controller->gestureShowRing(QPointF(900, 500));
        m_tools->selectFunction(1);
        const qreal a = qDegreesToRadians(qreal(292 + 15 * k));
        m_tools->tapRing(220 + 190 * std::cos(a), 220 + 190 * std::sin(a));
        QVERIFY(m_tools->isBoardOpen());
        QVERIFY(m_canvas);
        QCOMPARE(m_tools->selectedColorIndex(), k);
    }
    void chooseEraser()
    {
        m_controller->gestureShowRing(QPointF(900, 500));
        m_tools->selectFunction(7);
        advance(300);
    }
    // The ink at a point of the layer: the canvas's alpha there.
    int inkAt(QPointF p) const
    {
        const QPoint at = (p - QPointF(kInset, 0)).toPoint();
        return m_canvas ? qAlpha(m_canvas->layer().pixel(at)) : 0;
    }
    int linesStarting(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_strokeLog)
            n += line.startsWith(prefix);
        return n;
    }

private slots:
    void init()
    {
        QVERIFY(startLesson(lessonRecord()));
        m_tools = new ToolOverlay;
        m_strokeLog.clear();
        m_tools->setLogSink([this](const QString &line) { m_strokeLog << line; });
        connect(m_tools, &ToolOverlay::isBoardOpenChanged, this, &TstLessonToolsBoardGestures::followBoard);
        m_tools->setController(m_controller);
        placeOnDesignSurface(m_tools);
    }
    void cleanup()
    {
        m_canvas.reset();
        delete m_tools;
        m_tools = nullptr;
        endLesson();
    }

    // ---- taps leave the picture as it was ----

    void tapsLeaveNoInk_data()
    {
        QTest::addColumn<bool>("eraser");
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<qreal>("wobble");
        QTest::newRow("pen, single tap") << false << 1 << 80 << 0.0;
        QTest::newRow("pen, double tap") << false << 2 << 80 << 0.0;
        QTest::newRow("pen, triple tap") << false << 3 << 80 << 0.0;
        QTest::newRow("pen, a finger's wobble within the tap distance") << false << 2 << 120 << 9.0;
        QTest::newRow("pen, a slow tap just short of the ink delay") << false << 1 << 290 << 0.0;
        QTest::newRow("eraser, single tap on ink") << true << 1 << 80 << 0.0;
        QTest::newRow("eraser, double tap on ink") << true << 2 << 80 << 0.0;
    }
    void tapsLeaveNoInk()
    {
        QFETCH(bool, eraser);
        QFETCH(int, taps);
        QFETCH(int, holdMs);
        QFETCH(qreal, wobble);

        openBoardWithColour(0);
        const QPointF at(700, 400);
        if (eraser) {
            markAt(at - QPointF(200, 0), 400); // a red line through the point
            chooseEraser();
            QVERIFY(m_tools->drawing()->eraser());
        }
        const QImage before = m_canvas->layer();
        const int strokes = m_tools->drawing()->strokeCount();
        m_strokeLog.clear();

        for (int i = 0; i < taps; ++i) {
            tapAt(at, holdMs, wobble);
            advance(60);
        }
        advance(1000);
        QVERIFY(m_canvas);
        QCOMPARE(m_tools->drawing()->strokeCount(), strokes);
        QVERIFY(m_canvas->layer() == before);
        QCOMPARE(inkAt(at), eraser ? 255 : 0);
        QCOMPARE(linesStarting("笔迹_按下"), 0);
        // And they were taps: one hides the ring, three open the countdown.
        if (taps == 3)
            QVERIFY(m_controller->timerVisible());
    }

    // Ink starts where the press went down once the pen has moved beyond the tap distance, every sample since taken
    // in at once; a press held without moving becomes a dot once it has lasted longer than a tap.
    void pressBecomesInk_data()
    {
        QTest::addColumn<qreal>("travel");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("ink");
        QTest::newRow("moved 12 px at once") << 12.0 << 40 << true;
        QTest::newRow("moved 10 px: still a tap") << 10.0 << 40 << false;
        QTest::newRow("held still 300 ms: a dot") << 0.0 << 300 << true;
        QTest::newRow("held still 299 ms: a tap") << 0.0 << 299 << false;
    }
    void pressBecomesInk()
    {
        QFETCH(qreal, travel);
        QFETCH(int, holdMs);
        QFETCH(bool, ink);

        openBoardWithColour(3);
        const QPointF from(600, 300);
        down(1, from);
        for (int i = 1; i <= 4 && travel > 0; ++i)
            move(1, from + QPointF(travel * i / 4, 0));
        advance(holdMs);
        QCOMPARE(m_tools->drawing()->drawing(), ink);
        QCOMPARE(inkAt(from) > 200, ink);
        up(1, from + QPointF(travel, 0));
        QCOMPARE(m_tools->drawing()->strokeCount(), ink ? 1 : 0);
        if (ink)
            QCOMPARE(m_tools->drawing()->strokes().first().points.first(), from - QPointF(kInset, 0));
    }

    // ---- short marks are strokes ----

    // Three quick short marks ("∴", "…") with the pen or the eraser are three strokes: no triple tap, no timer, the
    // video not paused.
    void shortMarksAreNoTaps_data()
    {
        QTest::addColumn<bool>("eraser");
        QTest::addColumn<QList<QPointF>>("marks");
        QTest::addColumn<QPointF>("direction");
        QTest::newRow("∴ with the pen") << false << QList<QPointF>{{700, 380}, {680, 420}, {720, 420}}
                                        << QPointF(0.6, 0.8);
        QTest::newRow("… with the pen") << false << QList<QPointF>{{700, 400}, {740, 400}, {780, 400}}
                                        << QPointF(1, 0);
        QTest::newRow("… with the eraser") << true << QList<QPointF>{{700, 400}, {740, 400}, {780, 400}}
                                           << QPointF(1, 0);
    }
    void shortMarksAreNoTaps()
    {
        QFETCH(bool, eraser);
        QFETCH(QList<QPointF>, marks);
        QFETCH(QPointF, direction);

        openBoardWithColour(1);
        if (eraser)
            chooseEraser();
        m_controller->gesturePlay();
        m_player->clearCalls();
        for (const QPointF &p : marks) {
            markAt(p, 14, direction);
            advance(80);
        }
        advance(1000);
        QCOMPARE(m_tools->drawing()->strokeCount(), marks.size());
        QVERIFY(!m_controller->timerVisible());
        QVERIFY(!m_player->calls().contains("pause"));
        QVERIFY(m_player->isPlaying());
    }

    // ---- the board's other gestures ----

    void tripleTapOpensTimerAndPauses()
    {
        openBoardWithColour(0);
        m_controller->gesturePlay();
        m_player->clearCalls();
        for (int i = 0; i < 3; ++i) {
            tapAt(QPointF(700, 400), 50);
            advance(100);
        }
        advance(0);
        QVERIFY(m_controller->timerVisible());
        QVERIFY(m_controller->timerClosable());
        QCOMPARE(m_controller->countdownSeconds(), 180);
        QVERIFY(m_player->calls().contains("pause"));
        QVERIFY(!m_player->isPlaying());
    }

    void doubleTapOverSlideChangesNothing()
    {
        openBoardWithColour(0);
        m_controller->changeToImage();
        m_player->clearCalls();
        for (int i = 0; i < 2; ++i) {
            tapAt(QPointF(700, 400), 50);
            advance(100);
        }
        advance(600);
        QVERIFY(!m_player->calls().contains("play"));
        QVERIFY(!m_player->calls().contains("pause"));
    }

    // The ring, then the catalog placed as the ring places it; the dot the held press left is taken back and the
    // finger draws nothing more until it is lifted.
    void longPressOpensRingThenCatalogAndTakesItsInkBack()
    {
        openBoardWithColour(1);
        m_tools->setPanelHeight(800);
        const QPointF at(1000, 900);
        down(1, at);
        advance(DrawingController::kInkDelayMs);
        QVERIFY(inkAt(at) > 200); // a dot, for a press that stays
        advance(LessonPageGestures::kLongPressMs - DrawingController::kInkDelayMs);
        QVERIFY(m_controller->toolVisible());
        QCOMPARE(m_controller->toolPosition(), at);
        QCOMPARE(inkAt(at), 0);
        move(1, at + QPointF(4, 0));
        move(1, at + QPointF(60, 0));
        advance(1000);
        QVERIFY(m_controller->catalogVisible());
        QVERIFY(!m_controller->toolVisible());
        QCOMPARE(m_controller->catalogPosition(), QPointF(600, 280));
        up(1, at + QPointF(60, 0));
        QCOMPARE(m_tools->drawing()->strokeCount(), 0);
        QCOMPARE(inkAt(at + QPointF(30, 0)), 0);
        QCOMPARE(linesStarting("笔迹_按下"), 1);
        QCOMPARE(linesStarting("笔迹_抬起"), 1);
    }

    void swipeStepsClosesBoardAndEndsEraser()
    {
        openBoardWithColour(2);
        m_controller->setDrawMode(1);
        twoFingerSwipe(-30);
        QCOMPARE(m_controller->seekIndex(), 1);
        QVERIFY(!m_tools->isBoardOpen());
        QCOMPARE(m_controller->drawMode(), 2);
        QCOMPARE(m_tools->selectedColorIndex(), -1);
    }

    // The swipe closes the board under the fingers, whose releases then go nowhere: the next board must not take
    // them for still down (a long press on it would count as a second finger and open nothing).
    void boardClosedUnderFingersForgetsThem()
    {
        openBoardWithColour(0);
        down(1, QPointF(800, 400));
        down(2, QPointF(800, 520));
        move(1, QPointF(760, 400));
        move(2, QPointF(760, 520));
        QVERIFY(!m_tools->isBoardOpen());
        advance(1000);
        openBoardWithColour(1);
        down(-1, QPointF(600, 300));
        advance(LessonPageGestures::kLongPressMs);
        QVERIFY(m_controller->toolVisible());
    }

    void swipeRightOnFirstSegmentOnlyLocks()
    {
        openBoardWithColour(0);
        twoFingerSwipe(30);
        QCOMPARE(m_controller->seekIndex(), 0);
        QVERIFY(m_tools->isBoardOpen());
        QVERIFY(m_tools->boardSwipe()->locked());
        advance(1000);
        QVERIFY(!m_tools->boardSwipe()->locked());
    }

    // ---- putting the board away ----

    // "取消画笔" puts the board away: the lesson's own pointers are back; the ink stays with the lesson until the
    // segment changes, and a board opened again on the same segment shows it.
    void cancelBrushPutsTheBoardAway()
    {
        openBoardWithColour(0);
        markAt(QPointF(500, 500), 300);
        m_controller->gestureShowRing(QPointF(900, 500));
        m_tools->selectFunction(1);
        QVERIFY(!m_tools->isBoardOpen());
        QVERIFY(!m_canvas);
        QCOMPARE(m_tools->brushLabel(), QString("画笔"));
        QCOMPARE(m_tools->drawing()->strokeCount(), 1);
        openBoardWithColour(2);
        QVERIFY(inkAt(QPointF(650, 500)) > 200);
    }

    void everyStepPutsTheBoardAway_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("ring 下一个") << "ringNext" << 0 << 1;
        QTest::newRow("ring 上一个") << "ringPrevious" << 1 << 0;
        QTest::newRow("catalog next button") << "catalogNext" << 0 << 1;
        QTest::newRow("catalog row") << "catalogRow" << 0 << 3;
        QTest::newRow("the video ended") << "ended" << 0 << 1;
    }
    void everyStepPutsTheBoardAway()
    {
        QFETCH(QString, by);
        QFETCH(int, from);
        QFETCH(int, to);
        m_controller->changeCatalogSubItemJson(m_controller->segmentsJson()[size_t(from)]);
        advance(0);
        openBoardWithColour(0);
        chooseEraser();
        QVERIFY(m_tools->isBoardOpen());
        CourseCatalog catalog;
        catalog.setController(m_controller);
        if (by == "ringNext") {
            m_tools->selectFunction(2);
        } else if (by == "ringPrevious") {
            m_tools->selectFunction(6);
        } else if (by == "catalogNext") {
            catalog.next();
        } else if (by == "catalogRow") {
            catalog.tapRow(4); // the last segment's row
        } else {
            m_player->emitCompleted(true);
            advance(200);
        }
        QCOMPARE(m_controller->seekIndex(), to);
        QCOMPARE(m_controller->videoStaus(), LessonNavigation::VideoOrSlide);
        QVERIFY(!m_tools->isBoardOpen());
        QVERIFY(!m_canvas);
        QCOMPARE(m_controller->drawMode(), 2); // eraser mode ends with its board
        QCOMPARE(m_tools->selectedColorIndex(), -1);
    }

    // A key or a step that puts the board away under a moving pen: the stroke ends there and keeps its ink.
    void boardPutAwayMidStrokeEndsTheStroke()
    {
        openBoardWithColour(0);
        down(1, QPointF(400, 400));
        move(1, QPointF(460, 400));
        QVERIFY(m_tools->closeBoard());
        QCOMPARE(m_tools->drawing()->strokeCount(), 1);
        QCOMPARE(linesStarting("笔迹_按下"), 1);
        QCOMPARE(linesStarting("笔迹_抬起"), 1);
        QVERIFY(!m_tools->closeBoard());
    }

    // ---- console lines ----

    void gestureLines_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("single") << 1 << QStringList{"视频背景单击事件 0", "视频背景单击事件"};
        QTest::newRow("double") << 2 << QStringList{"视频背景单击事件 0", "视频背景单击事件 1", "视频背景双击事件"};
        QTest::newRow("triple") << 3
                                << QStringList{"视频背景单击事件 0", "视频背景单击事件 1", "视频背景单击事件 2",
                                               "视频背景三击事件"};
    }
    void gestureLines()
    {
        QFETCH(int, taps);
        QFETCH(QStringList, lines);
        openBoardWithColour(0);
        ConsoleLines console;
        for (int i = 0; i < taps; ++i) {
            tapAt(QPointF(700, 400), 50);
            advance(100);
        }
        advance(1000);
        QCOMPARE(console.starting("视频背景"), lines);
    }

    // Two fingers: the swipe's line; a stroke the second finger turned into a gesture is logged up as well as down.
    void twoFingerLines()
    {
        openBoardWithColour(0);
        ConsoleLines console;
        down(1, QPointF(600, 400));
        move(1, QPointF(640, 400));
        QCOMPARE(linesStarting("笔迹_按下"), 1);
        down(2, QPointF(600, 520));
        move(1, QPointF(600, 400));
        move(2, QPointF(560, 520));
        up(1, QPointF(600, 400));
        up(2, QPointF(560, 520));
        QCOMPARE(linesStarting("笔迹_抬起"), 1);
        QCOMPARE(m_tools->drawing()->strokeCount(), 0);
        QVERIFY(!console.starting("双指左右滑动").isEmpty());
    }
};

QTEST_MAIN(TstLessonToolsBoardGestures)
#include "tst_lesson_tools_board_gestures.moc"
