// The drawing board without a window: the stroke log's lines, the pen and its strokes, the canvas's ink as pixels
// (smoothed pieces, the eraser clearing pixels, a stroke taken back), and the board against a real lesson controller
// with a fake player as segments change. Its gestures, with the canvas in the loop: tst_lesson_tools_board_gestures.
#include "lesson_fixture.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/drawing_operation.h"
#include "pages/video/tools/stroke_canvas.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Exercises the drawing board at two levels: some tests build a stroke log, a DrawingController or
// a StrokeCanvas by themselves, while the gesture tests send pointers through a ToolOverlay bound
// to the fixture's lesson controller. There control runs from the overlay's pointer calls to the
// controller, whose state and the fake player's calls are then read back. Time in the gesture
// tests moves through advance(), so a press lasts as long as the test says. The overlay gets its
// log sink before its controller, and cleanup drops it while the lesson still stands. The lesson
// is two videos and an exercise, segments 0, 1 and 2.
Json lessonRecord()
{
    auto video = [](int id, const char *name) {
        return Json{{"id", id}, {"name", name}, {"type", "video"},
                    {"data", {{"src", std::string(name) + ".mp4"}, {"cover", std::string(name) + ".png"}}}};
    };
    const Json exercise = {{"id", 3}, {"name", "课本练习"}, {"type", "exercise"}, {"duration", 120}};
    return {{"list", Json::array({{{"name", "第一节"},
                                   {"knowledges", Json::array({video(1, "导入"), video(2, "例题讲解"), exercise})}}})}};
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}
} // namespace

class TstLessonToolsBoard : public QObject, private LessonFixture
{
    Q_OBJECT

    ToolOverlay *m_tools = nullptr;

    void openBoardWithColour(int k)
    {
        m_tools->selectFunction(1);
        const int angle = 292 + 15 * k;
        const qreal a = qDegreesToRadians(qreal(angle));
        m_tools->tapRing(220 + 190 * std::cos(a), 220 + 190 * std::sin(a));
        QVERIFY(m_tools->isBoardOpen());
        QCOMPARE(m_tools->selectedColorIndex(), k);
    }
private slots:
    void init()
    {
        QVERIFY(startLesson(lessonRecord()));
        m_tools = new ToolOverlay;
        // Set before the controller, because taking the controller already records the first pen
        // colour.
        m_tools->setLogSink([](const QString &) {});
        m_tools->setController(m_controller);
        placeOnDesignSurface(m_tools);
    }
    void cleanup()
    {
        delete m_tools;
        m_tools = nullptr;
        endLesson();
    }

    // ---- the stroke log ----

    void colorToHex_data()
    {
        // The text is #aarrggbb in lower case: alpha comes first, and 0x0A keeps its leading zero.
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("hex");
        QTest::newRow("red") << ToolOverlay::penColor(0) << "#ffff3838";
        QTest::newRow("yellow") << ToolOverlay::penColor(1) << "#fffff838";
        QTest::newRow("green") << ToolOverlay::penColor(2) << "#ff47ff38";
        QTest::newRow("blue") << ToolOverlay::penColor(3) << "#ff00d3ff";
        QTest::newRow("transparent, eight digits") << QColor(Qt::transparent) << "#00000000";
        QTest::newRow("low alpha padded") << QColor::fromRgba(0x0A123456) << "#0a123456";
    }
    void colorToHex()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, hex);
        QCOMPARE(DrawingOperation::colorToHex(colour), hex);
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // A fixed stamp keeps the expected text constant; the value needs more than 32 bits.
        const qint64 t = 1734567890123;
        // Whole numbers keep one decimal, 300 as 300.0, while 7.1 must not come out as a long
        // binary approximation.
        QTest::newRow("down") << DrawingOperation::downLine(120.5, 300, t)
                              << "笔迹_按下：{t: down, x: 120.5, y: 300.0, ts: 1734567890123}";
        QTest::newRow("up, shortest decimals")
            << DrawingOperation::upLine(0.25, 7.1, t) << "笔迹_抬起：{t: up, x: 0.25, y: 7.1, ts: 1734567890123}";
        QTest::newRow("erase") << DrawingOperation::eraseLine(t) << "笔迹_橡皮：{t: erase, ts: 1734567890123}";
        QTest::newRow("colour blue") << DrawingOperation::colorLine(ToolOverlay::penColor(3), t)
                                     << "笔迹_切换颜色：{t: color, v: #ff00d3ff, ts: 1734567890123}";
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    void recorderWritesWholeMilliseconds()
    {
        QStringList lines;
        DrawingOperation recorder([&](const QString &line) { lines << line; });
        // addDown takes the time itself, so the clock is read just before and just after it and
        // the stamp has to lie between, ends included.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        recorder.addDown(1, 2);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        // Digits followed at once by the closing brace rule out a fraction. value(0) gives an
        // empty string if nothing was recorded, which fails the match instead of reading past the
        // list.
        const QRegularExpressionMatch m =
            QRegularExpression("^笔迹_按下：\\{t: down, x: 1\\.0, y: 2\\.0, ts: (\\d+)\\}$").match(lines.value(0));
        QVERIFY2(m.hasMatch(), qPrintable(lines.value(0)));
        const qint64 ts = m.captured(1).toLongLong();
        QVERIFY(ts >= before && ts <= after);
    }

    // The overlay records the first yellow when it is given the lesson, and each down and up of the canvas.
    void overlayRecordsPenEvents()
    {
        QStringList lines;
        ToolOverlay tools;
        tools.setLogSink([&](const QString &line) { lines << line; });
        tools.setController(m_controller);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith("笔迹_切换颜色：{t: color, v: #fffff838, ts: "));
        tools.boardPointerDown(10, 20.5);
        tools.boardPointerMove(11, 21);
        tools.boardPointerUp(12, 22);
        // Three lines are the colour, the down and the up; the move records nothing.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].startsWith("笔迹_按下：{t: down, x: 10.0, y: 20.5, ts: "));
        QVERIFY(lines[2].startsWith("笔迹_抬起：{t: up, x: 12.0, y: 22.0, ts: "));
        // The cursor stays where the move put it; the release at (12, 22) does not shift it.
        QCOMPARE(tools.cursorPosition(), QPointF(11, 21));
        // dispose takes the drawing away from the shared controller, which is why m_tools has to
        // be connected again.
        tools.dispose();
        m_tools->setController(m_controller); // hand the lesson its board back
    }

    // ---- the pen and its strokes ----

    void penOffDrawsNothing()
    {
        DrawingController board;
        // Width 0 is the pen switched off: the calls that follow must leave no stroke, not even an
        // empty one.
        board.setStyle(0, QColor(Qt::transparent));
        board.beginStroke(QPointF(1, 1));
        board.extendStroke(QPointF(50, 50));
        board.endStroke();
        QCOMPARE(board.strokeCount(), 0);
        board.setStyle(4, ToolOverlay::penColor(0));
        board.beginStroke(QPointF(1, 1));
        board.extendStroke(QPointF(1.5, 1)); // too close to count
        board.extendStroke(QPointF(50, 50));
        board.endStroke();
        QCOMPARE(board.strokeCount(), 1);
        // Three samples went in and two remain: (1.5, 1), half a pixel from the start, was
        // dropped.
        QCOMPARE(board.strokes().first().points.size(), 2);
    }

    void smoothPathPassesThroughEverySample()
    {
        const QList<QPointF> points{{0, 0}, {40, 10}, {80, 60}, {120, 40}};
        const QPainterPath path = DrawingController::smoothPath(points);
        // One cubic piece per pair of samples: 1 move + 3 × 3 curve elements.
        QCOMPARE(path.elementCount(), 10);
        // Elements 0, 3, 6 and 9 are the ends of the pieces; those between are control points,
        // which need not lie on the curve.
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(QPointF(path.elementAt(i * 3)), points[i]);
    }

    // ---- the canvas's ink ----

    void canvasInkAndEraser()
    {
        DrawingController board;
        StrokeCanvas canvas;
        canvas.setSize(QSizeF(300, 200));
        canvas.setController(&board);
        board.setStyle(4, ToolOverlay::penColor(0));
        board.beginStroke(QPointF(20, 100));
        // The samples make a straight bar 4 px wide along y = 100, so (150, 100) is well inside it
        // and (150, 110) well outside.
        for (int x = 30; x <= 280; x += 10)
            board.extendStroke(QPointF(x, 100));
        QCOMPARE(alphaAt(canvas.layer(), 150, 100), 255); // ink while the stroke is under way
        board.endStroke();
        QImage ink = canvas.layer();
        QCOMPARE(QColor(ink.pixel(150, 100)).red(), 255);
        QCOMPARE(alphaAt(ink, 150, 110), 0);

        // The eraser takes the pixels under its path, not the whole stroke.
        board.setStyle(50);
        board.setPaintContent(DrawingController::Eraser);
        board.beginStroke(QPointF(150, 20));
        board.extendStroke(QPointF(150, 180));
        board.endStroke();
        ink = canvas.layer();
        QCOMPARE(alphaAt(ink, 150, 100), 0);
        QCOMPARE(alphaAt(ink, 60, 100), 255);
        QCOMPARE(alphaAt(ink, 250, 100), 255);
        // The eraser's path counts as a stroke of its own beside the pen's.
        QCOMPARE(board.strokeCount(), 2);

        // Clearing the board empties the layer without any call on the canvas, which follows its
        // controller.
        board.clear();
        QCOMPARE(alphaAt(canvas.layer(), 60, 100), 0);
    }

    // The provisional tail is put back exactly: a curve drawn sample by sample equals the same curve drawn at once.
    void incrementalInkMatchesWholeStroke()
    {
        // The samples swing up and down, so the curve bends sharply at each joint, the place where
        // ink drawn in pieces could differ from ink drawn whole.
        const QList<QPointF> samples{{20, 150}, {60, 40}, {110, 170}, {160, 30}, {220, 160}, {270, 60}};
        DrawingController live;
        StrokeCanvas liveCanvas;
        liveCanvas.setSize(QSizeF(300, 200));
        liveCanvas.setController(&live);
        live.setStyle(4, ToolOverlay::penColor(3));
        live.beginStroke(samples.first());
        for (int i = 1; i < samples.size(); ++i)
            live.extendStroke(samples[i]);
        live.endStroke();

        DrawingController whole;
        StrokeCanvas wholeCanvas;
        wholeCanvas.setSize(QSizeF(300, 200));
        wholeCanvas.setController(&whole);
        whole.addStroke({samples, ToolOverlay::penColor(3), 4, false});

        const QImage a = liveCanvas.layer();
        const QImage b = wholeCanvas.layer();
        int inked = 0, differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const bool ia = qAlpha(a.pixel(x, y)) > 128;
                inked += ia;
                // != binds tighter than +=, so this adds 1 for a pixel inked in just one of the
                // two images.
                differing += ia != (qAlpha(b.pixel(x, y)) > 128);
            }
        // Without this floor two blank canvases would agree perfectly and pass. The limit after it
        // is 2 percent: with 2000 inked pixels, fewer than 40 may differ.
        QVERIFY(inked > 500);
        // Joins drawn piece by piece differ only in anti-aliased edge pixels.
        QVERIFY2(differing < inked / 50, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(inked)));
        // A curve, not a polyline: half-way between the first two samples the line has moved off the chord.
        const QPointF mid = (samples[0] + samples[1]) / 2;
        // The midpoint of (20, 150) and (60, 40) is (40, 95), which a straight segment would have
        // inked.
        QVERIFY(qAlpha(a.pixel(mid.toPoint())) < 128);
    }

    // A canvas made anew over a board with ink (the board layer is rebuilt each time it opens) shows that ink,
    // whether it is sized before or after it is given the board.
    void newCanvasShowsTheBoardsInk()
    {
        DrawingController board;
        board.addStroke({{QPointF(10, 50), QPointF(190, 50)}, Qt::red, 4, false});
        StrokeCanvas sizedFirst;
        sizedFirst.setSize(QSizeF(200, 100));
        sizedFirst.setController(&board);
        QCOMPARE(alphaAt(sizedFirst.layer(), 100, 50), 255);
        StrokeCanvas givenFirst;
        // The canvas has no size yet when it gets the board, so the later resize has to bring up
        // the strokes already there.
        givenFirst.setController(&board);
        givenFirst.setSize(QSizeF(200, 100));
        QCOMPARE(alphaAt(givenFirst.layer(), 100, 50), 255);
    }

    void cancelledStrokeLeavesNoInk()
    {
        DrawingController board;
        StrokeCanvas canvas;
        canvas.setSize(QSizeF(200, 200));
        canvas.setController(&board);
        board.addStroke({{QPointF(10, 10), QPointF(190, 10)}, Qt::red, 4, false});
        board.beginStroke(QPointF(100, 100));
        board.extendStroke(QPointF(150, 120));
        // (125, 110) is the midpoint of the unfinished stroke from (100, 100) to (150, 120).
        QCOMPARE(alphaAt(canvas.layer(), 125, 110), 255);
        // Cancelling takes back this stroke's ink alone: the bar at y = 10 keeps its pixels and
        // its place in the count.
        board.cancelStroke();
        QCOMPARE(alphaAt(canvas.layer(), 125, 110), 0);
        QCOMPARE(alphaAt(canvas.layer(), 100, 10), 255);
        QCOMPARE(board.strokeCount(), 1);
    }

    // ---- the board and the segment (its gestures: tst_lesson_tools_board_gestures) ----

    void steppingOntoExerciseClosesBoard()
    {
        openBoardWithColour(0);
        // Two steps lead from video 0 over video 1 to the exercise. Unlike a swipe onto another
        // video, arriving there also drops the chosen colour, hence -1.
        m_controller->nextVideo();
        m_controller->nextVideo();
        QCOMPARE(m_controller->videoStaus(), LessonNavigation::Exercise);
        QVERIFY(!m_tools->isBoardOpen());
        QCOMPARE(m_tools->selectedColorIndex(), -1);
    }

    void segmentChangeWipesTheBoard()
    {
        // The stroke goes straight onto the drawing with no board open, so the wipe must come from
        // the segment change and not from a board closing.
        m_tools->drawing()->addStroke({{QPointF(1, 1)}, Qt::red, 4, false});
        m_controller->nextVideo();
        QCOMPARE(m_tools->drawing()->strokeCount(), 0);
    }
};

// The generated main needs the .moc include after it, because a class with Q_OBJECT is defined in
// this .cpp and not in a header.
QTEST_MAIN(TstLessonToolsBoard)
#include "tst_lesson_tools_board.moc"
