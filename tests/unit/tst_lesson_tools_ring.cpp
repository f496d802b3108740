// The tool ring in virtual time against a real lesson controller with a fake player: the hit test's bands, sectors
// and ties, what each function, colour and more function does to the lesson and the board, the 200 ms highlight,
// and where the catalog panel opens.
#include "components/toast.h"
#include "lesson_fixture.h"
#include "pages/video/tools/catalog_placement.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/ring_hit_test.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <cmath>

using Json = nlohmann::ordered_json;

namespace {
Json lessonRecord()
{
    auto video = [](int id, const char *name) {
        return Json{{"id", id}, {"name", name}, {"type", "video"}, {"duration", 90},
                    {"data", {{"src", std::string(name) + ".mp4"}, {"cover", std::string(name) + ".png"}}}};
    };
    const Json exercise = {{"id", 3}, {"name", "课本练习"}, {"type", "exercise"}, {"duration", 120}};
    const Json activity = {{"id", 4}, {"name", "课堂问答"}, {"type", "activity"}, {"data", Json::array()}};
    return {{"list", Json::array({{{"name", "第一节"},
                                   {"knowledges", Json::array({video(1, "知识精讲"), video(2, "例题讲解"), exercise,
                                                               activity, video(5, "课堂小结")})}}})}};
}

// The point at `radius` and `degrees` (screen angle) from the ring's centre.
QPointF at(qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return QPointF(220 + radius * std::cos(a), 220 + radius * std::sin(a));
}
} // namespace

class TstLessonToolsRing : public QObject, private LessonFixture
{
    Q_OBJECT

    ToolOverlay *m_tools = nullptr;
    QStringList m_strokeLog;

    QString lastToast() const
    {
        const auto &entries = ToastModel::instance()->entries();
        return entries.isEmpty() ? QString() : entries.last().message;
    }
    bool lastToastPlain() const
    {
        const auto &entries = ToastModel::instance()->entries();
        return !entries.isEmpty() && !entries.last().hasBgImage && entries.last().width == 200;
    }
    int toastCount() const { return int(ToastModel::instance()->entries().size()); }
    void goTo(int index)
    {
        m_controller->changeCatalogSubItemJson(m_controller->segmentsJson()[size_t(index)]);
        advance(0);
    }
    void openRing(QPointF centre = QPointF(900, 500))
    {
        m_controller->gestureShowRing(centre);
    }

private slots:
    void init()
    {
        QVERIFY(startLesson(lessonRecord()));
        m_tools = new ToolOverlay;
        m_strokeLog.clear();
        m_tools->setLogSink([this](const QString &line) { m_strokeLog << line; });
        m_tools->setController(m_controller);
        placeOnDesignSurface(m_tools);
    }
    void cleanup()
    {
        delete m_tools;
        m_tools = nullptr;
        endLesson();
    }

    // ---- the hit test ----

    void hitTest_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<int>("code"); // -1: nothing

        QTest::newRow("centre box edge, 59 px: nothing") << -1 << at(59, 0) << -1;
        QTest::newRow("60 px: nearest function") << -1 << at(60, 0) << 2;
        QTest::newRow("150 px still on the ring") << -1 << at(150, 90) << 4;
        QTest::newRow("151 px: nothing") << -1 << at(151, 90) << -1;
        QTest::newRow("292.5 deg ties: 清屏 over 画笔") << -1 << at(100, 292.5) << 0;
        QTest::newRow("22.5 deg ties: 下一个 over 学习模块") << -1 << at(100, 22.5) << 2;
        QTest::newRow("337.5 deg ties: 画笔 over 下一个") << -1 << at(100, 337.5) << 1;
        QTest::newRow("just past a tie") << -1 << at(100, 292.6) << 1;
        QTest::newRow("wraps through 0: 359 deg") << -1 << at(100, 359) << 2;
        QTest::newRow("colour ring, 165 px at 285 deg: red") << 1 << at(165, 285) << 100;
        QTest::newRow("colour ring, 300 deg (r = 15): yellow") << 1 << at(165, 300) << 101;
        QTest::newRow("colour ring, 330 deg: blue") << 1 << at(200, 330) << 103;
        QTest::newRow("colour ring, 345 deg end included: blue") << 1 << at(165, 345) << 103;
        QTest::newRow("colour ring, 346 deg beyond 150 px: nothing") << 1 << at(165, 346) << -1;
        QTest::newRow("colour ring, 160 px is not in the band") << 1 << at(160, 300) << -1;
        QTest::newRow("colour ring, 220 px is") << 1 << at(220, 300) << 101;
        QTest::newRow("colour ring open, main ring still answers") << 1 << at(100, 90) << 4;
        QTest::newRow("colour band without the brush: nothing") << -1 << at(165, 300) << -1;
        QTest::newRow("more ring, 200 px at 50 deg: side") << 4 << at(200, 50) << 203;
        QTest::newRow("more ring, 70 deg: back") << 4 << at(200, 70) << 200;
        QTest::newRow("more ring, 90 deg: quality") << 4 << at(200, 90) << 201;
        QTest::newRow("more ring, 110 deg: speed") << 4 << at(200, 110) << 202;
        QTest::newRow("more ring, 130 deg: side") << 4 << at(200, 130) << 203;
        QTest::newRow("more ring, 131 deg: nothing") << 4 << at(200, 131) << -1;
        // The more sub-ring is drawn out to 230: all of it can be hit.
        QTest::newRow("more ring's outer rim, 225 px: speed") << 4 << at(225, 110) << 202;
        QTest::newRow("more ring's outer edge, 230 px: back") << 4 << at(230, 70) << 200;
        QTest::newRow("more ring, 231 px: nothing") << 4 << at(231, 70) << -1;
        QTest::newRow("colour ring is drawn to 220: 225 px is nothing") << 1 << at(225, 300) << -1;
    }
    void hitTest()
    {
        QFETCH(int, selected);
        QFETCH(QPointF, tap);
        QFETCH(int, code);
        const RingHitTest::Result result = RingHitTest::locate(tap, selected);
        QCOMPARE(result.code.value_or(-1), code);
    }

    void hitTestWritesItsLines()
    {
        const RingHitTest::Result more = RingHitTest::locate(at(200, 70), 4);
        QCOMPARE(more.log, (QStringList{"更多功能区域: startAngle=50.0, endAngle=130.0, clickAngle=70.0", "相对角度: 20.0",
                                        "选中的功能索引: 0"}));
        QCOMPARE(RingHitTest::locate(at(165, 300), 1).log, QStringList{"选中的颜色索引: 1"});
    }

    // A colour found by the hit test is on the pen at once, and recorded, before anything is chosen.
    void colourHitAppliesThePen()
    {
        m_tools->selectFunction(1);
        m_strokeLog.clear();
        const QPointF p = at(200, 340);
        QCOMPARE(m_tools->functionIndexAt(p.x(), p.y()), 103);
        QCOMPARE(m_tools->drawing()->color(), QColor::fromRgba(0xFF00D3FF));
        QCOMPARE(m_tools->drawing()->strokeWidth(), 4.0);
        QCOMPARE(m_strokeLog.size(), 1);
        QVERIFY(m_strokeLog.first().startsWith("笔迹_切换颜色：{t: color, v: #ff00d3ff, ts: "));
    }

    // While 清屏 or 橡皮 is still highlighted, a tap on the ring repeats its board action and reads the main ring.
    void highlightedClearOrEraserActsAgain()
    {
        DrawingController *board = m_tools->drawing();
        board->addStroke({{QPointF(1, 1), QPointF(5, 5)}, Qt::red, 4, false});
        m_tools->selectFunction(0);
        QCOMPARE(board->strokeCount(), 0);
        board->addStroke({{QPointF(1, 1), QPointF(5, 5)}, Qt::red, 4, false});
        const QPointF p = at(100, 0);
        QCOMPARE(m_tools->functionIndexAt(p.x(), p.y()), 2);
        QCOMPARE(board->strokeCount(), 0);

        m_tools->selectFunction(7);
        m_strokeLog.clear();
        QCOMPARE(m_tools->functionIndexAt(at(165, 300).x(), at(165, 300).y()), -1);
        QVERIFY(board->eraser());
        QCOMPARE(m_strokeLog.size(), 1);
        QVERIFY(m_strokeLog.first().startsWith("笔迹_橡皮：{t: erase, ts: "));
    }

    // ---- the tap-up dispatch ----

    void tapOutsideClosesRingAndCatalog()
    {
        openRing();
        m_controller->showToolVideoList(true);
        m_tools->tapRing(220 + 59, 220);
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(!m_controller->catalogVisible());
    }

    void tapDispatchesByCode()
    {
        openRing();
        m_tools->tapRing(at(100, 45).x(), at(100, 45).y()); // 学习模块
        QVERIFY(m_controller->catalogVisible());
        QVERIFY(!m_controller->toolVisible());
        openRing();
        m_tools->tapRing(at(100, 90).x(), at(100, 90).y()); // 更多功能
        QCOMPARE(m_tools->selectedFunctionIndex(), 4);
        QVERIFY(!m_controller->catalogVisible());
        const double before = m_controller->speed();
        m_tools->tapRing(at(200, 110).x(), at(200, 110).y()); // 倍速
        QVERIFY(m_controller->speed() != before);
    }

    // ---- functions ----

    void chosenFunctionStaysHighlighted200ms_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("deselects");
        QTest::newRow("清屏") << 0 << true;
        QTest::newRow("画笔") << 1 << false;
        QTest::newRow("下一个") << 2 << true;
        QTest::newRow("学习模块") << 3 << true;
        QTest::newRow("更多功能") << 4 << false;
        QTest::newRow("计时") << 5 << true;
        QTest::newRow("上一个") << 6 << true;
        QTest::newRow("橡皮") << 7 << true;
    }
    void chosenFunctionStaysHighlighted200ms()
    {
        QFETCH(int, function);
        QFETCH(bool, deselects);
        openRing();
        m_tools->selectFunction(function);
        QCOMPARE(m_tools->selectedFunctionIndex(), function);
        advance(199);
        QCOMPARE(m_tools->selectedFunctionIndex(), function);
        advance(1);
        QCOMPARE(m_tools->selectedFunctionIndex(), deselects ? -1 : function);
    }

    // A later choice is not taken away by the delay of an earlier one.
    void laterChoiceKeepsItsHighlight()
    {
        openRing();
        m_tools->selectFunction(3);
        advance(150);
        m_tools->selectFunction(4);
        advance(100);
        QCOMPARE(m_tools->selectedFunctionIndex(), 4);
    }

    void brushCycle()
    {
        openRing();
        m_tools->selectFunction(1);
        QVERIFY(m_controller->toolVisible()); // the colour sub-ring shows
        QCOMPARE(m_tools->brushLabel(), QString("画笔"));
        QCOMPARE(m_tools->brushIcon(), QString("assets/images/brush_unselected.png"));

        m_tools->tapRing(at(190, 292).x(), at(190, 292).y()); // red
        QCOMPARE(m_tools->selectedColorIndex(), 0);
        QVERIFY(m_tools->isBoardOpen());
        QCOMPARE(m_controller->drawMode(), 0);
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(m_player->calls().contains("pause"));
        QCOMPARE(m_tools->brushLabel(), QString("取消画笔"));
        QCOMPARE(m_tools->brushIcon(), QString("assets/images/brush_red.png"));

        // 取消画笔: brush off, ring hidden, the board put away (its ink kept for the segment); the next ring shows the
        // colour sub-ring again.
        m_tools->drawing()->addStroke({{QPointF(1, 1), QPointF(9, 9)}, Qt::red, 4, false});
        openRing();
        m_tools->selectFunction(1);
        QCOMPARE(m_tools->selectedColorIndex(), -1);
        QCOMPARE(m_controller->drawMode(), 2);
        QCOMPARE(m_tools->drawing()->strokeWidth(), 0.0);
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(!m_tools->isBoardOpen());
        QCOMPARE(m_tools->drawing()->strokeCount(), 1);
        advance(1000);
        QCOMPARE(m_tools->selectedFunctionIndex(), 1);
        QCOMPARE(m_tools->brushLabel(), QString("画笔"));
    }

    void sameColourAgainTurnsBrushOffAndKeepsRing()
    {
        openRing();
        m_tools->selectFunction(1);
        m_tools->tapRing(at(190, 307).x(), at(190, 307).y()); // yellow
        QCOMPARE(m_tools->selectedColorIndex(), 1);
        openRing();
        m_tools->tapRing(at(190, 307).x(), at(190, 307).y());
        QCOMPARE(m_tools->selectedColorIndex(), -1);
        QCOMPARE(m_controller->drawMode(), 2);
        QCOMPARE(m_tools->drawing()->strokeWidth(), 0.0);
        QVERIFY(m_controller->toolVisible());
        QVERIFY(!m_tools->isBoardOpen()); // the brush is off: no board left to take the lesson's pointers
    }

    // In question and exercise segments a colour is applied to the pen and recorded, and nothing opens.
    void colourInQuestionOrExerciseOpensNothing_data()
    {
        QTest::addColumn<int>("segment");
        QTest::newRow("exercise") << 2;
        QTest::newRow("question activity") << 3;
    }
    void colourInQuestionOrExerciseOpensNothing()
    {
        QFETCH(int, segment);
        goTo(segment);
        const int toasts = toastCount();
        openRing();
        m_tools->selectFunction(1);
        m_strokeLog.clear();
        m_tools->tapRing(at(190, 292).x(), at(190, 292).y());
        QVERIFY(!m_tools->isBoardOpen());
        QCOMPARE(m_tools->selectedColorIndex(), -1);
        QCOMPARE(m_tools->drawing()->color(), QColor::fromRgba(0xFFFF3838));
        QCOMPARE(m_strokeLog.size(), 1);
        QCOMPARE(toastCount(), toasts);
    }

    void nextAndPrevious()
    {
        openRing();
        m_tools->selectFunction(6); // first segment: nothing, no message
        QCOMPARE(m_controller->seekIndex(), 0);
        m_controller->showToolVideoList(true);
        m_tools->selectFunction(6);
        QVERIFY(!m_controller->catalogVisible());

        m_controller->setDrawMode(1);
        m_tools->selectFunction(2);
        QCOMPARE(m_controller->seekIndex(), 1);
        QCOMPARE(m_controller->drawMode(), 2);
        QCOMPARE(lastToast(), QString("例题讲解"));
        QVERIFY(lastToastPlain());

        // Onto the exercise with the board open: it closes and the colour goes.
        m_tools->selectFunction(1);
        m_tools->tapRing(at(190, 292).x(), at(190, 292).y());
        QVERIFY(m_tools->isBoardOpen());
        m_tools->selectFunction(2);
        QCOMPARE(m_controller->seekIndex(), 2);
        QVERIFY(!m_tools->isBoardOpen());
        QCOMPARE(m_tools->selectedColorIndex(), -1);

        goTo(4);
        m_tools->selectFunction(2);
        QCOMPARE(m_controller->seekIndex(), 4);
        QCOMPARE(lastToast(), QString("当前课程已结束"));
        QVERIFY(!lastToastPlain());
    }

    void timerOpensClosableWhileVideoPlays()
    {
        m_controller->gesturePlay();
        m_player->emitPlaying(true);
        m_player->clearCalls();
        openRing();
        m_tools->selectFunction(5);
        advance(0);
        QVERIFY(m_controller->timerVisible());
        QVERIFY(m_controller->timerClosable());
        QCOMPARE(m_controller->countdownSeconds(), 180);
        // The player itself, not the lesson's last report of it: nothing told it to stop.
        QVERIFY(m_player->isPlaying());
        QVERIFY(!m_player->calls().contains("pause"));
        QVERIFY(!m_controller->toolVisible());
    }

    // During an exercise its own countdown stays as the exercise set it: no close button, its duration to reset to.
    void timerDuringAnExerciseKeepsTheExercisesPanel_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("ring 计时") << "ring";
        QTest::newRow("triple tap on the exercise view") << "tripleTap";
    }
    void timerDuringAnExerciseKeepsTheExercisesPanel()
    {
        QFETCH(QString, by);
        goTo(2);
        QVERIFY(m_controller->timerVisible());
        QVERIFY(!m_controller->timerClosable());
        QCOMPARE(m_controller->countdownSeconds(), 120);
        ExerciseCountdown *countdown = m_controller->exerciseCountdown();
        countdown->subtractMinute();
        if (by == "ring") {
            openRing();
            m_tools->selectFunction(5);
        } else {
            m_controller->gestureOpenTimer(180, true);
        }
        advance(0);
        QVERIFY(m_controller->timerVisible());
        QVERIFY(!m_controller->timerClosable());
        QCOMPARE(m_controller->countdownSeconds(), 120);
        QCOMPARE(countdown->remainingSeconds(), 60);
        countdown->reset();
        QCOMPARE(countdown->remainingSeconds(), 120);
    }

    void clearAndEraser()
    {
        DrawingController *board = m_tools->drawing();
        openRing();
        m_tools->selectFunction(7);
        QCOMPARE(m_controller->drawMode(), 1);
        QVERIFY(board->eraser());
        QCOMPARE(board->strokeWidth(), 50.0);
        QVERIFY(!m_tools->isBoardOpen()); // the eraser opens no board
        QVERIFY(!m_controller->toolVisible());

        board->addStroke({{QPointF(1, 1)}, Qt::red, 4, false});
        openRing();
        m_tools->selectFunction(0);
        QCOMPARE(board->strokeCount(), 0);
        QCOMPARE(m_controller->drawMode(), 2);
        QVERIFY(!m_controller->toolVisible());
    }

    void centreButton()
    {
        openRing();
        m_tools->tapCentre();
        QVERIFY(m_player->calls().contains("playOrPause"));
        goTo(2);
        m_tools->tapCentre();
        QCOMPARE(lastToast(), QString("当前不是视频模式"));
        QVERIFY(lastToastPlain());
    }

    // ---- more functions ----

    void speedCyclesBackToOne()
    {
        QCOMPARE(ToolOverlay::speedText(m_controller->speed()), QString("x1.0"));
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            m_tools->selectMoreFunction(2);
            seen << ToolOverlay::speedText(m_controller->speed());
        }
        QCOMPARE(seen, (QStringList{"x1.25", "x1.5", "x0.75", "x1.0"}));
    }

    void moreFunctionsRefusedOutsideVideo_data()
    {
        QTest::addColumn<int>("segment");
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("toast");
        QTest::newRow("speed, exercise") << 2 << 2 << "当前模式暂不支持倍速切换";
        QTest::newRow("speed, question") << 3 << 2 << "当前模式暂不支持倍速切换";
        QTest::newRow("quality, exercise") << 2 << 1 << "当前模式暂不支持切换清晰度";
        QTest::newRow("quality, question") << 3 << 1 << "当前模式暂不支持切换清晰度";
        QTest::newRow("side, lecture") << 0 << 3 << "当前环节不支持PPT模式";
    }
    void moreFunctionsRefusedOutsideVideo()
    {
        QFETCH(int, segment);
        QFETCH(int, function);
        QFETCH(QString, toast);
        goTo(segment);
        const double speed = m_controller->speed();
        const bool hd = m_controller->isHD();
        const bool ppt = m_controller->isPPT();
        m_tools->selectMoreFunction(function);
        QCOMPARE(lastToast(), toast);
        QCOMPARE(m_controller->speed(), speed);
        QCOMPARE(m_controller->isHD(), hd);
        QCOMPARE(m_controller->isPPT(), ppt);
    }

    // On a question or an exercise there is no slide to switch to: refused like 清晰度 and 倍速, and the label keeps
    // naming the side the lesson shows, so that back on a video the button still does what it says.
    void sideRefusedOutsideVideoAndLabelFollowsTheLesson_data()
    {
        QTest::addColumn<int>("segment");
        QTest::newRow("exercise") << 2;
        QTest::newRow("question activity") << 3;
    }
    void sideRefusedOutsideVideoAndLabelFollowsTheLesson()
    {
        QFETCH(int, segment);
        goTo(segment);
        m_tools->selectMoreFunction(3);
        QCOMPARE(lastToast(), QString("当前模式暂不支持PPT切换"));
        QVERIFY(m_tools->isVideoMode());
        QVERIFY(!m_controller->isPPT());
        goTo(4);
        QVERIFY(m_tools->isVideoMode());
        m_player->clearCalls();
        m_tools->selectMoreFunction(3);
        QVERIFY(m_controller->isPPT());
        QVERIFY(!m_tools->isVideoMode());
        // The slide of the segment shown, not its video from the start.
        QCOMPARE(m_controller->seekIndex(), 4);
        QVERIFY(!m_player->calls().contains("jump(4)"));
    }

    // Whoever switches to the slide (here the lesson itself), the button names the side shown.
    void sideLabelFollowsIsPPT()
    {
        goTo(1);
        QSignalSpy label(m_tools, &ToolOverlay::isVideoModeChanged);
        m_controller->changeToImage();
        QVERIFY(!m_tools->isVideoMode());
        m_controller->changeToVideo();
        QVERIFY(m_tools->isVideoMode());
        QVERIFY(label.count() >= 2);
    }

    void sideSwitchesSlideAndBack()
    {
        goTo(1);
        m_tools->drawing()->addStroke({{QPointF(1, 1)}, Qt::red, 4, false});
        m_tools->selectMoreFunction(3);
        QVERIFY(!m_tools->isVideoMode());
        QVERIFY(m_controller->isPPT());
        QCOMPARE(m_tools->drawing()->strokeCount(), 0);
        m_tools->selectMoreFunction(3);
        QVERIFY(m_tools->isVideoMode());
        QVERIFY(!m_controller->isPPT());
    }

    // ---- the 10 s auto-hide ----

    // Any use of the ring keeps it: the auto-hide counts its 10 s from the last use, not from the opening.
    void ringInUseStays_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("倍速") << "speed";
        QTest::newRow("清晰度") << "quality";
        QTest::newRow("centre button") << "centre";
        QTest::newRow("dragged") << "drag";
        QTest::newRow("更多功能") << "more";
    }
    void ringInUseStays()
    {
        QFETCH(QString, use);
        goTo(1);
        openRing();
        m_controller->closeToolCountDown();
        m_tools->selectFunction(4);
        advance(8000);
        if (use == "speed")
            m_tools->selectMoreFunction(2);
        else if (use == "quality")
            m_tools->selectMoreFunction(1);
        else if (use == "centre")
            m_tools->tapCentre();
        else if (use == "drag")
            m_tools->dragRing(30, 0);
        else
            m_tools->selectFunction(4);
        advance(9999);
        QVERIFY(m_controller->toolVisible());
        advance(1);
        QVERIFY(!m_controller->toolVisible());
    }

    // ---- the catalog panel's place ----

    void catalogLeft_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("x = 300: right of the ring centre") << 300.0 << 300.0;
        QTest::newRow("x = 1000: left of it") << 1000.0 << 600.0;
        QTest::newRow("x = 400: exactly fits left") << 400.0 << 0.0;
        QTest::newRow("x = 1800: left") << 1800.0 << 1400.0;
    }
    void catalogLeft()
    {
        QFETCH(qreal, x);
        QFETCH(qreal, expected);
        QCOMPARE(CatalogPlacement::left(x, 1920, 400), expected);
    }

    void catalogTop_data()
    {
        QTest::addColumn<qreal>("y");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("200 above") << 500.0 << 600.0 << 300.0;
        QTest::newRow("raised to 0") << 100.0 << 600.0 << 0.0;
        QTest::newRow("kept above the bottom") << 900.0 << 600.0 << 480.0;
        QTest::newRow("by its measured height") << 900.0 << 800.0 << 280.0;
    }
    void catalogTop()
    {
        QFETCH(qreal, y);
        QFETCH(qreal, height);
        QFETCH(qreal, expected);
        QCOMPARE(CatalogPlacement::top(y, 1080, height), expected);
    }

    void catalogFunctionPlacesByMeasuredHeight()
    {
        openRing(QPointF(1000, 900));
        m_tools->setPanelHeight(800);
        m_tools->selectFunction(3);
        QCOMPARE(m_controller->catalogPosition(), QPointF(600, 280));
        // The ring's auto-hide now leaves the catalog panel open.
        advance(10000);
        QVERIFY(m_controller->catalogVisible());
    }

    void ringStaysOnScreen()
    {
        QCOMPARE(m_tools->ringOrigin(QPointF(900, 500)), QPointF(680, 280));
        QCOMPARE(m_tools->ringOrigin(QPointF(30, 1070)), QPointF(10, 1080 - 440 - 10));
    }

    // ---- lifetime ----

    void disposedOverlayChangesNothing()
    {
        m_tools->dispose();
        QVERIFY(!m_controller->drawingController());
        m_tools->openDrawboard();
        QVERIFY(!m_tools->isBoardOpen());
        openRing();
        m_tools->selectFunction(5);
        QVERIFY(!m_controller->timerVisible());
    }
};

QTEST_GUILESS_MAIN(TstLessonToolsRing)
#include "tst_lesson_tools_ring.moc"
