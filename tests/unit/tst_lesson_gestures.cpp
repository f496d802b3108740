// Lesson gesture rules driven in virtual time: tap window, pointer tracking and the two-finger
// swipe, the volume / brightness drag, the seek drag, and the indicator texts.
#include "components/toast.h"
#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/level_format.h"
#include "pages/video/gestures/tap_window.h"
#include "pages/video/gestures/video_surface_gestures.h"
#include "pages/video/segment_step_rule.h"
#include "platform/app_brightness.h"
#include "platform/system_volume.h"
#include "utils/scheduler.h"

#include <QtTest>

namespace {

// A lesson of `count` segments that steps by the real step rule.
class FakeLesson : public QObject, public LessonGestureTarget, public SegmentStepper
{
    Q_OBJECT
    Q_INTERFACES(LessonGestureTarget)
public:
    int index = 0;
    int count = 5;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    QList<qint64> seeks;
    QStringList calls;

    bool canStep(int direction) const override { return direction > 0 ? index < count - 1 : index > 0; }
    void stepBy(int direction) override { index += direction; }
    QString currentSegmentName() const override { return QStringLiteral("segment %1").arg(index); }
    bool gestureStep(int direction) override { return SegmentStepRule::swipe(*this, direction); }
    bool gestureIsPlaying() const override { return playing; }
    void gesturePlay() override { playing = true, calls << "play"; }
    void gesturePause() override { playing = false, calls << "pause"; }
    qint64 gesturePositionMs() const override { return positionMs; }
    qint64 gestureDurationMs() const override { return durationMs; }
    void gestureSeekMs(qint64 ms) override { seeks << ms; }
    bool gestureShowsVideo() const override { return true; }
    void gestureSetShowPlayButton(bool show) override
    {
        calls << QStringLiteral("showPlayButton %1@%2").arg(show).arg(elapsed());
    }
    void gestureHideTools() override { calls << "hideTools"; }
    void gestureOpenTimer(int seconds, bool closable) override
    {
        calls << QStringLiteral("timer %1 %2").arg(seconds).arg(closable);
    }
    void gestureShowRing(QPointF at) override { calls << QStringLiteral("ring %1,%2").arg(at.x()).arg(at.y()); }
    void gestureShowCatalog(QPointF at) override
    {
        calls << QStringLiteral("catalog %1,%2").arg(at.x()).arg(at.y());
    }

    qint64 start = Scheduler::instance()->nowMs();
    qint64 elapsed() const { return Scheduler::instance()->nowMs() - start; }
};

class FakeVolume : public SystemVolume
{
public:
    std::optional<double> level;
    bool refuse = false;
    QList<double> sets;
    std::optional<double> volume() override { return level; }
    bool setVolume(double v) override
    {
        sets << v;
        if (refuse)
            return false;
        level = v;
        return true;
    }
};

QStringList toastTexts()
{
    QStringList texts;
    for (const ToastModel::Entry &e : ToastModel::instance()->entries())
        texts << e.message + (e.hasBgImage ? "" : " (plain)");
    return texts;
}

} // namespace

class TestLessonGestures : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tapWindow_data();
    void tapWindow();
    void surfaceTaps_data();
    void surfaceTaps();

    void pageGesturesActThroughTheLesson();

    void swipe_data();
    void swipe();
    void twoFingersBlockSingleFingerDrags();

    void verticalDrag_data();
    void verticalDrag();
    void volumeEventsWaitForTheDrag();
    void dragOrLongPressTakesTheFinger_data();
    void dragOrLongPressTakesTheFinger();

    void seekDrag_data();
    void seekDrag();
    void interruptedSeekDoesNotSeek_data();
    void interruptedSeekDoesNotSeek();

    void levelIcons_data();
    void levelIcons();
    void timeFormat_data();
    void timeFormat();
    void platformMixerFailsQuietly();

private:
    std::unique_ptr<ScopedManualScheduler> m_time;
    FakeVolume m_volume;
    void advanceTo(FakeLesson &lesson, qint64 t) { m_time->scheduler.advance(t - lesson.elapsed()); }
};

void TestLessonGestures::init()
{
    m_time = std::make_unique<ScopedManualScheduler>();
    m_volume.level = 0.2;
    m_volume.refuse = false;
    m_volume.sets.clear();
    SystemVolume::setInstance(&m_volume);
    AppBrightness::instance()->setBrightness(0.5);
}

void TestLessonGestures::cleanup()
{
    m_time->scheduler.advance(10000); // toasts expire
    SystemVolume::setInstance(nullptr);
    m_time.reset();
}

// Taps at the given times (ms from the first); outcomes as "kind@time".
void TestLessonGestures::tapWindow_data()
{
    QTest::addColumn<QList<int>>("taps");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one tap") << QList<int>{0} << QStringList{"single@600"};
    QTest::newRow("two taps 500 apart") << QList<int>{0, 500} << QStringList{"double@600"};
    QTest::newRow("three quick taps") << QList<int>{0, 200, 400} << QStringList{"triple@400"};
    QTest::newRow("second tap after the window") << QList<int>{0, 700} << QStringList{"single@600", "single@1300"};
    QTest::newRow("tap as the window closes") << QList<int>{0, 599, 600} << QStringList{"double@600", "single@1200"};
    QTest::newRow("four quick taps") << QList<int>{0, 100, 200, 300} << QStringList{"triple@200", "single@900"};
}

void TestLessonGestures::tapWindow()
{
    QFETCH(QList<int>, taps);
    QFETCH(QStringList, expected);
    TapWindow window;
    const qint64 start = m_time->scheduler.nowMs();
    QStringList seen;
    auto record = [&](const char *kind) {
        seen << QStringLiteral("%1@%2").arg(kind).arg(m_time->scheduler.nowMs() - start);
    };
    connect(&window, &TapWindow::singleTap, this, [&] { record("single"); });
    connect(&window, &TapWindow::doubleTap, this, [&] { record("double"); });
    connect(&window, &TapWindow::tripleTap, this, [&] { record("triple"); });
    for (int t : taps) {
        m_time->scheduler.advance(start + t - m_time->scheduler.nowMs());
        window.tap();
    }
    m_time->scheduler.advance(5000);
    QCOMPARE(seen, expected);
    QCOMPARE(window.tapCount(), 0);
}

// Taps made of real pointer presses on the video surface, and what they do to the lesson.
void TestLessonGestures::surfaceTaps_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QList<int>>("taps");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("single hides the tools") << true << QList<int>{0} << 50 << QStringList{"hideTools"};
    QTest::newRow("double pauses, button 200 ms later")
        << true << QList<int>{0, 500} << 50 << QStringList{"pause", "showPlayButton 1@800"};
    QTest::newRow("double plays, button hidden at once")
        << false << QList<int>{0, 300} << 50 << QStringList{"play", "showPlayButton 0@600"};
    QTest::newRow("triple pauses and opens the timer, never toggles")
        << true << QList<int>{0, 150, 300} << 50 << QStringList{"pause", "timer 180 1"};
    QTest::newRow("a long press is no tap") << true << QList<int>{0} << 800 << QStringList{};
}

void TestLessonGestures::surfaceTaps()
{
    QFETCH(bool, playing);
    QFETCH(QList<int>, taps);
    QFETCH(int, holdMs);
    QFETCH(QStringList, calls);
    FakeLesson lesson;
    lesson.playing = playing;
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.setWidth(1000);
    QSignalSpy feedback(&surface, &VideoSurfaceGestures::feedbackRequested);
    int id = 1;
    for (int t : taps) {
        advanceTo(lesson, t);
        surface.pointerDown(id, 300, 300);
        m_time->scheduler.advance(holdMs < 100 ? 0 : holdMs);
        surface.pointerMove(id, 305, 302); // a little jitter stays a tap
        surface.pointerUp(id++);
    }
    m_time->scheduler.advance(3000);
    QCOMPARE(lesson.calls, calls);
    QCOMPARE(feedback.count(), calls.contains("play") || calls.contains("showPlayButton 1@800") ? 1 : 0);
}

// The page's gestures need nothing but the gesture interface: any lesson behind it gets the ring, the catalog and
// the shared tap actions.
void TestLessonGestures::pageGesturesActThroughTheLesson()
{
    FakeLesson lesson;
    LessonPageGestures page;
    page.setController(&lesson);
    page.setScreenWidth(1920);
    page.setScreenHeight(1080);
    page.setPanelWidth(400);
    auto touch = [&](int id) {
        page.pointerDown(id, 100, 100);
        m_time->scheduler.advance(50);
        page.pointerUp(id, 100, 100);
    };

    page.pointerDown(1, 600, 400);
    m_time->scheduler.advance(500);
    QCOMPARE(lesson.calls, QStringList{"ring 600,400"});
    QTest::ignoreMessage(QtDebugMsg, "菜单位置: top=200");
    QTest::ignoreMessage(QtDebugMsg, "菜单位置: left=600");
    m_time->scheduler.advance(1000);
    page.pointerUp(1, 600, 400);
    QCOMPARE(lesson.calls, (QStringList{"ring 600,400", "catalog 600,200"}));

    lesson.calls.clear();
    touch(2);
    m_time->scheduler.advance(700);
    touch(3);
    touch(4);
    m_time->scheduler.advance(700);
    touch(5);
    touch(6);
    touch(7);
    m_time->scheduler.advance(700);
    QCOMPARE(lesson.calls, (QStringList{"hideTools", "play", "pause", "timer 180 1"}));
}

// Two-finger moves: (time, dx) pairs, dy 0 unless dx is 0 (then a vertical move of 30).
void TestLessonGestures::swipe_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<int>("finalIndex");
    QTest::addColumn<QStringList>("toasts");

    QList<QPoint> longLeft;
    for (int t = 0; t <= 2500; t += 100)
        longLeft << QPoint(t, -15);
    QTest::newRow("left steps forward") << 1 << 5 << QList<QPoint>{{0, -15}} << 2 << QStringList{"segment 2 (plain)"};
    QTest::newRow("right steps back") << 1 << 5 << QList<QPoint>{{0, 15}} << 0 << QStringList{"segment 0 (plain)"};
    QTest::newRow("left on the last segment")
        << 4 << 5 << QList<QPoint>{{0, -15}} << 4 << QStringList{"当前已经是最后一节"};
    QTest::newRow("right on the first segment") << 0 << 5 << QList<QPoint>{{0, 15}} << 0 << QStringList{};
    QTest::newRow("under the threshold") << 2 << 5 << QList<QPoint>{{0, -10}, {50, 10}} << 2 << QStringList{};
    QTest::newRow("vertical movement") << 2 << 5 << QList<QPoint>{{0, 0}} << 2 << QStringList{};
    QTest::newRow("locked for a second") << 0 << 5 << QList<QPoint>{{0, -15}, {999, -15}, {1000, -15}} << 2
                                         << QStringList{"segment 1 (plain)", "segment 2 (plain)"};
    QTest::newRow("long swipe, one step a second")
        << 0 << 5 << longLeft << 3 << QStringList{"segment 1 (plain)", "segment 2 (plain)", "segment 3 (plain)"};
}

void TestLessonGestures::swipe()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QList<QPoint>, moves);
    QFETCH(int, finalIndex);
    QFETCH(QStringList, toasts);
    FakeLesson lesson;
    lesson.index = index;
    lesson.count = count;
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.setWidth(1000);

    surface.pointerDown(1, 400, 400);
    surface.pointerDown(2, 500, 400);
    QPointF finger(400, 400);
    for (const QPoint &move : moves) {
        advanceTo(lesson, move.x());
        finger += move.y() == 0 ? QPointF(0, 30) : QPointF(move.y(), 0);
        surface.pointerMove(1, finger.x(), finger.y());
    }
    QCOMPARE(lesson.index, finalIndex);
    QCOMPARE(toastTexts(), toasts);
    QVERIFY(surface.pointers()->multiTouch());
    QCOMPARE(surface.pointers()->twoFingerActive(), true);
    QVERIFY(!surface.dragging());
    surface.pointerUp(1);
    surface.pointerUp(2);
    QVERIFY(!surface.pointers()->multiTouch());
    QVERIFY(!surface.pointers()->twoFingerActive());
    QVERIFY(lesson.calls.isEmpty()); // no tap came out of the two-finger contact
}

void TestLessonGestures::twoFingersBlockSingleFingerDrags()
{
    FakeLesson lesson;
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.setWidth(1000);
    const double before = surface.levels()->volume();

    surface.pointerDown(1, 800, 500);
    surface.pointerDown(2, 900, 500);
    surface.pointerMove(2, 900, 520); // now multi-touch
    surface.pointerUp(2);
    surface.pointerMove(1, 800, 470); // past the slop: a drag that may not start
    surface.pointerMove(1, 800, 420);
    QVERIFY(!surface.dragging());
    QCOMPARE(surface.levels()->volume(), before);
    surface.pointerUp(1);

    // A fresh contact drags again.
    surface.pointerDown(3, 800, 500);
    surface.pointerMove(3, 800, 480);
    QVERIFY(surface.dragging());
    surface.pointerMove(3, 800, 430);
    QCOMPARE(surface.levels()->volume(), before + 0.5);
    surface.pointerUp(3);
    QVERIFY(!surface.dragging());
}

void TestLessonGestures::verticalDrag_data()
{
    QTest::addColumn<qreal>("x");
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("brightness");
    QTest::addColumn<QList<int>>("dys");
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::newRow("right half, 50 up") << 800.0 << 0.2 << 0.5 << QList<int>{-50} << 0.7 << "70%"
                                       << "volume_up";
    QTest::newRow("right half, in steps") << 800.0 << 0.2 << 0.5 << QList<int>{-10, -25, 5} << 0.5 << "50%"
                                          << "volume_up";
    QTest::newRow("right half, past the top") << 800.0 << 0.9 << 0.5 << QList<int>{-50} << 1.0 << "100%"
                                              << "volume_up";
    QTest::newRow("right half, to silence") << 800.0 << 0.3 << 0.5 << QList<int>{100} << 0.0 << "0%"
                                            << "volume_off";
    QTest::newRow("right half, just under half") << 800.0 << 0.6 << 0.5 << QList<int>{11} << 0.49 << "49%"
                                                 << "volume_down";
    QTest::newRow("left half, 30 down") << 200.0 << 0.2 << 0.5 << QList<int>{30} << 0.2 << "20%"
                                        << "brightness_low";
    QTest::newRow("middle counts as left") << 500.0 << 0.2 << 0.5 << QList<int>{-20} << 0.7 << "70%"
                                           << "brightness_high";
    QTest::newRow("left half, past the bottom") << 200.0 << 0.2 << 0.5 << QList<int>{80} << 0.0 << "0%"
                                                << "brightness_low";
}

// The video surface and the screen's long press see the same finger, as on the lesson screen. Whichever is
// recognised first takes it: a drag that began opens no ring or catalog however long it is held; a long press
// recognised first (a slow drag still inside the slop when the press is recognised) moves no level and seeks nowhere.
void TestLessonGestures::dragOrLongPressTakesTheFinger_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<bool>("ring");
    QTest::newRow("quick volume drag, then held") << "vertical" << 20 << false;
    QTest::newRow("quick seek drag, then held") << "horizontal" << 20 << false;
    QTest::newRow("slow volume drag") << "vertical" << 60 << true;
    QTest::newRow("slow brightness drag") << "verticalLeft" << 60 << true;
    QTest::newRow("slow seek drag") << "horizontal" << 60 << true;
}

void TestLessonGestures::dragOrLongPressTakesTheFinger()
{
    QFETCH(QString, axis);
    QFETCH(int, stepMs);
    QFETCH(bool, ring);
    FakeLesson lesson;
    lesson.durationMs = 600000;
    lesson.positionMs = 300000;
    LessonPageGestures page;
    page.setController(&lesson);
    page.setCountTaps(false);
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.setWidth(1000);
    surface.setPageGestures(&page);
    LevelAdjuster *levels = surface.levels();
    const double volume = levels->volume();
    const double brightness = levels->brightness();

    const QPointF from(axis == "verticalLeft" ? 200 : 800, 500);
    const QPointF step = axis == "horizontal" ? QPointF(-2, 0) : QPointF(0, -2);
    auto both = [&](QPointF p) {
        page.pointerMove(1, p.x(), p.y());
        surface.pointerMove(1, p.x(), p.y());
    };
    page.pointerDown(1, from.x(), from.y());
    surface.pointerDown(1, from.x(), from.y());
    // 2 px a step: at 20 ms a step the slop is left after 200 ms, at 60 ms after 600 ms (the press is recognised
    // at 500 ms); then on for 100 px, and held.
    QPointF p = from;
    for (int i = 0; i < 60; ++i) {
        m_time->scheduler.advance(stepMs);
        p += step;
        both(p);
    }
    m_time->scheduler.advance(3000);
    const bool ringShown = lesson.calls.filter("ring").size() == 1;
    QCOMPARE(ringShown, ring);
    QCOMPARE(lesson.calls.filter("catalog").size(), ring ? 1 : 0);
    if (ring) {
        QCOMPARE(levels->volume(), volume);
        QCOMPARE(levels->brightness(), brightness);
        QVERIFY(!levels->volumeShown() && !levels->brightnessShown());
        QVERIFY(!surface.seek()->seeking());
        QVERIFY(!surface.dragging());
    } else {
        QVERIFY(surface.dragging());
        if (axis == "vertical")
            QVERIFY(levels->volume() > volume);
    }
    page.pointerUp(1, p.x(), p.y());
    surface.pointerUp(1);
    QCOMPARE(lesson.seeks.isEmpty(), ring || axis != "horizontal");
    QVERIFY(!surface.dragging());
}

void TestLessonGestures::verticalDrag()
{
    QFETCH(qreal, x);
    QFETCH(double, volume);
    QFETCH(double, brightness);
    QFETCH(QList<int>, dys);
    QFETCH(double, level);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    m_volume.level = volume;
    AppBrightness::instance()->setBrightness(brightness);
    m_volume.refuse = true; // a refusing mixer changes nothing of what is shown
    FakeLesson lesson;
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.setWidth(1000);
    LevelAdjuster *levels = surface.levels();
    QCOMPARE(levels->volume(), volume);
    QCOMPARE(levels->brightness(), brightness);

    const bool right = x > 500;
    surface.pointerDown(1, x, 500);
    qreal y = 500 + (dys.first() < 0 ? -19 : 19); // leaves the slop: the drag starts, no update
    surface.pointerMove(1, x, y);
    QVERIFY(surface.dragging());
    for (int dy : dys) {
        y += dy;
        surface.pointerMove(1, x, y);
    }
    QCOMPARE(right ? levels->volume() : levels->brightness(), level);
    QCOMPARE(right ? levels->volumeText() : levels->brightnessText(), text);
    QCOMPARE(right ? levels->volumeIcon() : levels->brightnessIcon(), icon);
    // Where the level went: the system mixer for the volume, the window's veil for the brightness.
    if (right)
        QCOMPARE(m_volume.sets.last(), level);
    else
        QCOMPARE(AppBrightness::instance()->brightness(), level);
    QVERIFY(right ? levels->volumeShown() : levels->brightnessShown());
    QVERIFY(!(right ? levels->brightnessShown() : levels->volumeShown()));
    surface.pointerUp(1);
    QVERIFY(!surface.dragging());
    m_time->scheduler.advance(199);
    QVERIFY(right ? levels->volumeShown() : levels->brightnessShown());
    m_time->scheduler.advance(1);
    QVERIFY(!levels->volumeShown() && !levels->brightnessShown());
}

void TestLessonGestures::volumeEventsWaitForTheDrag()
{
    VideoSurfaceGestures surface;
    surface.setWidth(1000);
    LevelAdjuster *levels = surface.levels();
    surface.verticalDragStart();
    surface.verticalDragUpdate(-10, 900);
    QCOMPARE(levels->volume(), 0.3);
    emit m_volume.volumeChanged(0.9); // someone else's change while the teacher adjusts
    QCOMPARE(levels->volume(), 0.3);
    m_time->scheduler.advance(200);
    emit m_volume.volumeChanged(0.9);
    QCOMPARE(levels->volume(), 0.9);
    QCOMPARE(levels->volumeText(), QStringLiteral("90%"));
    AppBrightness::instance()->setBrightness(0.1);
    QCOMPARE(levels->brightness(), 0.1);
    surface.dispose();
    emit m_volume.volumeChanged(0.4);
    QCOMPARE(levels->volume(), 0.9);
}

// Horizontal drag positions after the start; the first only records the origin.
void TestLessonGestures::seekDrag_data()
{
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("sought"); // -1: no seek
    QTest::addColumn<QString>("overlay");
    QTest::newRow("right 100 px of 100 s")
        << 50000LL << 100000LL << QList<int>{500, 600} << 10 << 60000LL << "01:00 / 01:40";
    QTest::newRow("left 250 px") << 50400LL << 100000LL << QList<int>{500, 250} << -25 << 25400LL << "00:25 / 01:40";
    QTest::newRow("single update does not seek")
        << 50000LL << 100000LL << QList<int>{900} << 0 << -1LL << "00:50 / 01:40";
    QTest::newRow("past the end rejected")
        << 95000LL << 100000LL << QList<int>{500, 600} << 0 << -1LL << "01:35 / 01:40";
    QTest::newRow("last accepted offset stays")
        << 95000LL << 100000LL << QList<int>{500, 540, 600} << 4 << 99000LL << "01:39 / 01:40";
    QTest::newRow("before the start rejected")
        << 3000LL << 100000LL << QList<int>{500, 400} << 0 << -1LL << "00:03 / 01:40";
    QTest::newRow("seek clamped to the duration")
        << 99800LL << 100000LL << QList<int>{500, 510} << 1 << 100000LL << "01:40 / 01:40";
    QTest::newRow("zero duration") << 0LL << 0LL << QList<int>{500, 900, 100} << 0 << -1LL << "00:00 / 00:00";
    QTest::newRow("hours") << 3600000LL << 7200000LL << QList<int>{500, 505} << 36 << 3636000LL
                           << "01:00:36 / 02:00:00";
}

void TestLessonGestures::seekDrag()
{
    QFETCH(qint64, positionMs);
    QFETCH(qint64, durationMs);
    QFETCH(QList<int>, xs);
    QFETCH(int, offset);
    QFETCH(qint64, sought);
    QFETCH(QString, overlay);
    FakeLesson lesson;
    lesson.positionMs = positionMs;
    lesson.durationMs = durationMs;
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.setWidth(1000);
    SeekDrag *seek = surface.seek();

    surface.pointerDown(1, xs.first() - 20, 300);
    surface.pointerMove(1, xs.first() - 20, 305); // within the slop
    QVERIFY(!surface.dragging());
    surface.pointerMove(1, xs.first() - 1, 305); // leaves it sideways: the drag starts
    QVERIFY(surface.dragging());
    QVERIFY(!seek->seeking());
    for (int x : xs)
        surface.pointerMove(1, x, 305);
    QVERIFY(seek->seeking());
    QCOMPARE(seek->seekOffset(), offset);
    QCOMPARE(seek->targetText() + " / " + seek->durationText(), overlay);
    QVERIFY(seek->progress() >= 0 && seek->progress() <= 1);
    surface.pointerUp(1);
    QVERIFY(!seek->seeking());
    QVERIFY(!surface.dragging());
    QCOMPARE(lesson.seeks, sought < 0 ? QList<qint64>{} : QList<qint64>{sought});
    QVERIFY(lesson.calls.isEmpty());
}

// A seek drag ends without seeking when its pointer is cancelled or when a second finger lands on the surface: the
// overlay goes at once, and the fingers' later moves and lifts commit nothing. The next one-finger drag seeks again.
void TestLessonGestures::interruptedSeekDoesNotSeek_data()
{
    QTest::addColumn<bool>("secondFinger");
    QTest::newRow("pointer cancelled") << false;
    QTest::newRow("second finger lands") << true;
}

void TestLessonGestures::interruptedSeekDoesNotSeek()
{
    QFETCH(bool, secondFinger);
    FakeLesson lesson;
    lesson.positionMs = 10000;
    lesson.durationMs = 100000;
    VideoSurfaceGestures surface;
    surface.setTarget(&lesson);
    surface.pointerDown(7, 100, 100);
    surface.pointerMove(7, 130, 100);
    surface.pointerMove(7, 140, 100);
    surface.pointerMove(7, 340, 100);
    QCOMPARE(surface.seek()->seekOffset(), 20);
    QVERIFY(surface.seek()->seeking());
    if (secondFinger) {
        surface.pointerDown(8, 100, 300);
        QVERIFY(!surface.dragging());
        QVERIFY(!surface.seek()->seeking());
        QCOMPARE(surface.seek()->seekOffset(), 0);
        surface.pointerMove(7, 345, 100); // slower than a swipe: no step either
        surface.pointerMove(8, 105, 300);
        surface.pointerUp(8);
        surface.pointerMove(7, 600, 100);
        QVERIFY(!surface.seek()->seeking());
        surface.pointerUp(7);
    } else {
        surface.pointerCancel(7);
    }
    QVERIFY(!surface.dragging());
    QVERIFY(!surface.seek()->seeking());
    QVERIFY(lesson.seeks.isEmpty());
    QCOMPARE(surface.pointers()->count(), 0);
    QCOMPARE(lesson.index, 0);

    surface.pointerDown(9, 100, 100);
    surface.pointerMove(9, 130, 100);
    surface.pointerMove(9, 140, 100);
    surface.pointerMove(9, 340, 100);
    surface.pointerUp(9);
    QCOMPARE(lesson.seeks, QList<qint64>{30000});
}

void TestLessonGestures::levelIcons_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("brightness");
    QTest::addColumn<QString>("percent");
    QTest::newRow("0") << 0.0 << "volume_off"
                       << "brightness_low"
                       << "0%";
    QTest::newRow("0.004") << 0.004 << "volume_down"
                           << "brightness_low"
                           << "0%";
    QTest::newRow("0.005") << 0.005 << "volume_down"
                           << "brightness_low"
                           << "1%";
    QTest::newRow("0.333") << 0.333 << "volume_down"
                           << "brightness_low"
                           << "33%";
    QTest::newRow("1/3") << 1.0 / 3.0 << "volume_down"
                         << "brightness_medium"
                         << "33%";
    QTest::newRow("0.499") << 0.499 << "volume_down"
                           << "brightness_medium"
                           << "50%";
    QTest::newRow("0.5") << 0.5 << "volume_up"
                         << "brightness_medium"
                         << "50%";
    QTest::newRow("2/3") << 2.0 / 3.0 << "volume_up"
                         << "brightness_high"
                         << "67%";
    QTest::newRow("1") << 1.0 << "volume_up"
                       << "brightness_high"
                       << "100%";
}

void TestLessonGestures::levelIcons()
{
    QFETCH(double, level);
    QFETCH(QString, volume);
    QFETCH(QString, brightness);
    QFETCH(QString, percent);
    QCOMPARE(LevelFormat::volumeIcon(level), volume);
    QCOMPARE(LevelFormat::brightnessIcon(level), brightness);
    QCOMPARE(LevelFormat::percentText(level), percent);
}

void TestLessonGestures::timeFormat_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0LL << "00:00";
    QTest::newRow("minutes") << 307LL << "05:07";
    QTest::newRow("just under an hour") << 3599LL << "59:59";
    QTest::newRow("one hour") << 3600LL << "01:00:00";
    QTest::newRow("hours") << 3723LL << "01:02:03";
    QTest::newRow("many hours") << 360000LL << "100:00:00";
    QTest::newRow("negative") << -5LL << "00:00";
}

void TestLessonGestures::timeFormat()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(LevelFormat::formatDuration(seconds), text);
}

// Whatever sound hardware the machine has (often none), reading the real mixer never fails
// loudly: at most one console line, and a level in range when there is one.
void TestLessonGestures::platformMixerFailsQuietly()
{
    static int lines = 0;
    lines = 0;
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { ++lines; });
    SystemVolume::setInstance(nullptr);
    SystemVolume *mixer = SystemVolume::instance();
    std::optional<double> level;
    for (int i = 0; i < 5; ++i)
        level = mixer->volume();
    {
        VideoSurfaceGestures surface; // reads the mixer as a surface appears
    }
    qInstallMessageHandler(previous);
    QVERIFY(lines <= 1);
    if (level)
        QVERIFY(*level >= 0 && *level <= 1);
}

QTEST_GUILESS_MAIN(TestLessonGestures)
#include "tst_lesson_gestures.moc"
