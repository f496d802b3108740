// Exercise segments and the timer panel on a real lesson controller with a fake player, in virtual time: the
// seconds and the close button each way in gives the panel, "下一环节" and its toasts, the panel going away when the
// lesson steps on to another kind of segment, and a panel that stays up across two exercises.
#include "components/toast.h"
#include "fake_player.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/timer/exercise_countdown.h"
#include "pages/video/video_controller.h"
#include "platform/sound_player.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QTest>

#include <optional>

using Json = nlohmann::ordered_json;

namespace {
Json video(int id, const std::string &name)
{
    return {
        {"id", id},
        {"name", name},
        {"type", "video"},
        {"duration", 30},
        {"data", {{"src", name + ".mp4"}, {"cover", ""}, {"title_icon", ""}, {"title_icon_ppt", ""}, {"logo", ""}}}};
}

Json exercise(int id, const std::string &name, std::optional<int> seconds)
{
    Json segment = {{"id", id}, {"name", name}, {"type", "exercise"}};
    if (seconds)
        segment["duration"] = *seconds;
    return segment;
}

// One section of the given segments.
Json lesson(Json segments)
{
    return {{"list", Json::array({{{"name", "一"}, {"knowledges", std::move(segments)}}})}};
}
} // namespace

class TstExerciseSegment : public QObject
{
    Q_OBJECT

    ScopedManualScheduler *m_time = nullptr;
    VideoPageController *m_controller = nullptr;
    QPointer<FakePlayer> m_player;

    void advance(qint64 ms) { m_time->scheduler.advance(ms); }
    VideoPageController *loaded(const Json &record)
    {
        m_controller = new VideoPageController([this](QObject *parent) {
            auto *p = new FakePlayer(parent);
            m_player = p;
            return p;
        });
        // No sound core for these tests: the countdown's own test covers the sound.
        m_controller->exerciseCountdown()->setSoundFactory([](QObject *) -> SoundPlayer * { return nullptr; });
        if (!m_controller->applyLessonReply(record))
            qWarning("lesson record refused");
        m_player->clearCalls();
        return m_controller;
    }
    ExerciseCountdown *countdown() const { return m_controller->exerciseCountdown(); }
    QString lastToast() const
    {
        const auto &entries = ToastModel::instance()->entries();
        return entries.isEmpty() ? QString() : entries.last().message;
    }

private slots:
    void init() { m_time = new ScopedManualScheduler; }
    void cleanup()
    {
        delete m_controller;
        m_controller = nullptr;
        delete m_time;
    }

    void exerciseOpensThePanelWithItsDuration_data()
    {
        QTest::addColumn<bool>("hasDuration");
        QTest::addColumn<int>("seconds");
        QTest::newRow("duration 300") << true << 300;
        QTest::newRow("no duration") << false << 180;
    }
    void exerciseOpensThePanelWithItsDuration()
    {
        QFETCH(bool, hasDuration);
        QFETCH(int, seconds);
        auto *c = loaded(
            lesson({video(1, "导入"), exercise(2, "练习", hasDuration ? std::optional(seconds) : std::nullopt)}));
        c->showTool(true);
        c->showToolVideoList(true);
        QVERIFY(c->stepNext(QStringLiteral("当前课程已结束")));
        QCOMPARE(lastToast(), QStringLiteral("练习"));
        QCOMPARE(c->videoStaus(), 3);
        QVERIFY(c->timerVisible());
        QVERIFY(!c->timerClosable());
        QVERIFY(!c->toolVisible());
        QVERIFY(!c->catalogVisible());
        QCOMPARE(m_player->lastCall(), QStringLiteral("pause"));
        advance(0);
        QVERIFY(countdown()->isOpen());
        QCOMPARE(countdown()->remainingSeconds(), seconds);
        QCOMPARE(countdown()->initialSeconds(), seconds);
        QVERIFY(countdown()->isPaused());
    }

    // Each way in sets the seconds, the close button and the panel in its own order; the panel opens with the
    // step's seconds all the same.
    void threeWaysIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("closable");
        QTest::addColumn<bool>("playing");
        QTest::newRow("exercise segment") << "exercise" << 240 << false << false;
        QTest::newRow("ring 计时") << "ring" << 180 << true << true;
        QTest::newRow("triple tap") << "tripleTap" << 180 << true << false;
    }
    void threeWaysIn()
    {
        QFETCH(QString, way);
        QFETCH(int, seconds);
        QFETCH(bool, closable);
        QFETCH(bool, playing);
        auto *c = loaded(lesson({video(1, "导入"), exercise(2, "练习", 240)}));
        c->setCountdownSeconds(45); // left from an earlier opening
        c->gesturePlay();
        QVERIFY(c->gestureIsPlaying());
        LessonPageGestures taps;
        taps.setController(c);
        if (way == "exercise") {
            c->nextVideo();
        } else if (way == "ring") {
            // The ring sets the fields from its view, the panel first.
            c->setTimerVisible(true);
            c->setTimerClosable(true);
            c->setCountdownSeconds(180);
        } else {
            for (int i = 0; i < 3; ++i) {
                taps.pointerDown(1, 500, 500);
                advance(60);
                taps.pointerUp(1, 500, 500);
                advance(60);
            }
        }
        advance(0);
        QVERIFY(c->timerVisible());
        QCOMPARE(c->timerClosable(), closable);
        QCOMPARE(countdown()->remainingSeconds(), seconds);
        QVERIFY(countdown()->isPaused());
        QCOMPARE(c->gestureIsPlaying(), playing);

        // The close button (shown only when closable) hides the panel and stops the count.
        countdown()->toggle();
        advance(2000);
        countdown()->close();
        QVERIFY(!c->timerVisible());
        QVERIFY(!countdown()->isOpen());
        QVERIFY(!countdown()->isTicking());

        // Shown again: from its seconds, stopped.
        c->openTimerSwitch();
        advance(0);
        QCOMPARE(countdown()->remainingSeconds(), seconds);
        QVERIFY(countdown()->isPaused());
    }

    void nextOnTheLastSegmentStays()
    {
        auto *c = loaded(lesson({video(1, "导入"), exercise(2, "练习", 120)}));
        c->nextVideo();
        advance(0);
        countdown()->toggle();
        advance(3000);
        QVERIFY(!c->stepNext(QStringLiteral("当前课程已结束")));
        QCOMPARE(lastToast(), QStringLiteral("当前课程已结束"));
        QCOMPARE(c->seekIndex(), 1);
        QCOMPARE(c->videoStaus(), 3);
        QVERIFY(c->timerVisible());
        advance(1000);
        QCOMPARE(countdown()->remainingSeconds(), 116);
    }

    void steppingOnToAnotherTypeHidesThePanel_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("video") << "video";
        QTest::newRow("activity") << "activity";
        QTest::newRow("unknown type") << "poster";
    }
    void steppingOnToAnotherTypeHidesThePanel()
    {
        QFETCH(QString, type);
        Json after = video(3, "新课");
        after["type"] = type.toStdString();
        if (type != "video")
            after["data"] = Json::array();
        auto *c = loaded(lesson({video(1, "导入"), exercise(2, "练习", 120), after}));
        c->nextVideo();
        advance(0);
        countdown()->toggle();
        advance(5000);
        QVERIFY(c->stepNext(QStringLiteral("当前课程已结束")));
        QCOMPARE(lastToast(), QStringLiteral("新课"));
        QVERIFY(!c->timerVisible());
        QVERIFY(!countdown()->isOpen());
        QVERIFY(!countdown()->isTicking());
        advance(3000);
        QCOMPARE(countdown()->remainingSeconds(), 115);
    }

    // From one exercise to the next the panel stays up: its count goes on; reset takes the new seconds.
    void panelStaysUpAcrossTwoExercises()
    {
        auto *c = loaded(lesson({video(1, "导入"), exercise(2, "练习一", 300), exercise(3, "练习二", std::nullopt)}));
        c->nextVideo();
        advance(0);
        countdown()->toggle();
        advance(10000);
        QCOMPARE(countdown()->remainingSeconds(), 290);
        c->nextVideo();
        advance(0);
        QCOMPARE(c->countdownSeconds(), 180);
        QVERIFY(countdown()->isOpen());
        QCOMPARE(countdown()->remainingSeconds(), 290);
        QVERIFY(!countdown()->isPaused());
        advance(1000);
        QCOMPARE(countdown()->remainingSeconds(), 289);
        countdown()->reset();
        QCOMPARE(countdown()->remainingSeconds(), 180);

        // Back to the first exercise and to the video before it: the panel goes with the video.
        c->previousVideo();
        advance(0);
        QCOMPARE(countdown()->remainingSeconds(), 180);
        QCOMPARE(countdown()->initialSeconds(), 300);
        c->previousVideo();
        QVERIFY(!countdown()->isOpen());
    }

    void lessonCloseStopsTheCount()
    {
        auto *c = loaded(lesson({video(1, "导入"), exercise(2, "练习", 120)}));
        c->nextVideo();
        advance(0);
        countdown()->toggle();
        advance(1000);
        c->onClose();
        QVERIFY(!countdown()->isTicking());
        advance(5000);
        QCOMPARE(countdown()->remainingSeconds(), 119);
    }
};

QTEST_GUILESS_MAIN(TstExerciseSegment)
#include "tst_exercise_segment.moc"
