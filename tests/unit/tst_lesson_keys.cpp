// The lesson screen's keys without a window, on a real lesson controller with a fake player and the real tool
// overlay: which key does what, steps through the swipe's step rule with its toasts, space on each kind of view, the
// blanked screen and what brings the lesson back, Escape closing one thing at a time from the top, held keys.
#include "components/toast.h"
#include "lesson_fixture.h"
#include "pages/video/gestures/lesson_key_map.h"
#include "pages/video/gestures/lesson_keys.h"
#include "pages/video/gestures/video_surface_gestures.h"
#include "pages/video/tools/tool_overlay.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;
using Action = LessonKeyMap::Action;

namespace {
Json lessonRecord()
{
    auto video = [](int id, const char *name) {
        return Json{{"id", id},
                    {"name", name},
                    {"type", "video"},
                    {"data", {{"src", std::string(name) + ".mp4"}, {"cover", "c.png"}, {"title_icon", ""},
                              {"title_icon_ppt", ""}, {"logo", ""}}}};
    };
    const Json question = {{"id", 7}, {"timi_limit", 10}, {"title", "1 + 1 = ?"}, {"options", Json::array({"2", "3"})}};
    const Json segments = Json::array({video(1, "第一段"), video(2, "第二段"),
                                       {{"id", 3}, {"name", "课堂活动"}, {"type", "activity"},
                                        {"data", Json::array({question})}},
                                       {{"id", 4}, {"name", "课堂练习"}, {"type", "exercise"}, {"duration", 60}}});
    return {{"members", Json::array({{{"id", 1}, {"name", "小明"}}})},
            {"list", Json::array({{{"name", "一"}, {"knowledges", segments}}})}};
}

QStringList toastTexts()
{
    QStringList texts;
    for (const ToastModel::Entry &e : ToastModel::instance()->entries())
        texts << e.message;
    return texts;
}
} // namespace

Q_DECLARE_METATYPE(Action)

class TstLessonKeys : public QObject, private LessonFixture
{
    Q_OBJECT

    LessonKeys *m_keys = nullptr;
    ToolOverlay *m_tools = nullptr;
    VideoSurfaceGestures *m_surface = nullptr;

    bool press(int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool autoRepeat = false)
    {
        return m_keys->keyPressed(key, int(modifiers), text, autoRepeat);
    }
    // The toasts of the last step gone, so that the next one is told apart.
    void clearToasts() { advance(Toast::kLifeMs + 1000); }
    void playVideo()
    {
        m_player->emitPlaying(true);
        QVERIFY(m_controller->isPlaying());
    }

private slots:
    void init()
    {
        QVERIFY(startLesson(lessonRecord()));
        m_tools = new ToolOverlay;
        m_tools->setController(m_controller);
        m_surface = new VideoSurfaceGestures;
        m_surface->setTarget(m_controller);
        m_keys = new LessonKeys;
        m_keys->setController(m_controller);
        m_keys->setVideoSurface(m_surface);
        m_keys->setLayers({m_tools});
        clearToasts();
    }
    void cleanup()
    {
        delete m_keys;
        delete m_surface;
        delete m_tools;
        endLesson();
    }

    void keyMap_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Action>("action");
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << "" << Action::Next;
        QTest::newRow("right arrow") << int(Qt::Key_Right) << 0 << "" << Action::Next;
        QTest::newRow("down arrow") << int(Qt::Key_Down) << 0 << "" << Action::Next;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << "" << Action::Previous;
        QTest::newRow("left arrow") << int(Qt::Key_Left) << 0 << "" << Action::Previous;
        QTest::newRow("up arrow") << int(Qt::Key_Up) << 0 << "" << Action::Previous;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << " " << Action::PlayPause;
        QTest::newRow("K") << int(Qt::Key_K) << 0 << "k" << Action::PlayPause;
        QTest::newRow("media play / pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << "" << Action::PlayPause;
        QTest::newRow("B") << int(Qt::Key_B) << 0 << "b" << Action::BlackOut;
        QTest::newRow("shift B") << int(Qt::Key_B) << int(Qt::ShiftModifier) << "B" << Action::BlackOut;
        QTest::newRow(".") << int(Qt::Key_Period) << 0 << "." << Action::BlackOut;
        QTest::newRow("keypad .") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << "." << Action::BlackOut;
        QTest::newRow("a layout's . on another key") << int(Qt::Key_Semicolon) << 0 << "." << Action::BlackOut;
        QTest::newRow("W") << int(Qt::Key_W) << 0 << "w" << Action::WhiteOut;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "" << Action::CloseTop;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "" << Action::Nothing;
        QTest::newRow("shift F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << "" << Action::Nothing;
        // Shortcuts of the system stay the system's.
        QTest::newRow("control B") << int(Qt::Key_B) << int(Qt::ControlModifier) << "" << Action::None;
        QTest::newRow("alt right") << int(Qt::Key_Right) << int(Qt::AltModifier) << "" << Action::None;
        // What a student would answer with is no lesson key.
        QTest::newRow("A") << int(Qt::Key_A) << 0 << "a" << Action::None;
        QTest::newRow("1") << int(Qt::Key_1) << 0 << "1" << Action::None;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << Action::None;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "\t" << Action::None;
    }
    void keyMap()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(Action, action);
        QCOMPARE(LessonKeyMap::actionFor(key, Qt::KeyboardModifiers(modifiers), text), action);
    }

    // Steps go through the swipe's step rule: the new segment's name, the swipe's notice at the end, nothing before
    // the start. A held key steps once.
    void steps()
    {
        QVERIFY(press(Qt::Key_PageUp));
        QCOMPARE(m_controller->seekIndex(), 0);
        QVERIFY(toastTexts().isEmpty());

        QVERIFY(press(Qt::Key_PageDown));
        QCOMPARE(m_controller->seekIndex(), 1);
        QCOMPARE(toastTexts(), QStringList{"第二段"});
        QVERIFY(press(Qt::Key_PageDown, {}, Qt::NoModifier, true));
        QVERIFY(press(Qt::Key_PageDown, {}, Qt::NoModifier, true));
        QCOMPARE(m_controller->seekIndex(), 1);

        clearToasts();
        QVERIFY(press(Qt::Key_Right));
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(m_controller->seekIndex(), 3);
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(m_controller->seekIndex(), 3);
        QCOMPARE(toastTexts(), (QStringList{"课堂活动", "课堂练习", "当前已经是最后一节"}));

        QVERIFY(press(Qt::Key_Left));
        QCOMPARE(m_controller->seekIndex(), 2);
        QVERIFY(press(Qt::Key_Up));
        QCOMPARE(m_controller->seekIndex(), 1);
    }

    // Space does on each view what a double tap does there: the video plays or pauses, with the surface's feedback;
    // a slide, an exercise and a question activity are left alone.
    void spaceOnEachView_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("video") << 0 << false << true;
        QTest::newRow("slide") << 0 << true << false;
        QTest::newRow("question activity") << 2 << false << false;
        QTest::newRow("exercise") << 3 << false << false;
    }
    void spaceOnEachView()
    {
        QFETCH(int, steps);
        QFETCH(bool, slides);
        QFETCH(bool, toggles);
        for (int i = 0; i < steps; ++i)
            m_controller->nextVideo();
        if (slides)
            m_controller->changeToImage();
        advance(0);
        m_player->clearCalls();
        QSignalSpy feedback(m_surface, &VideoSurfaceGestures::feedbackRequested);

        QVERIFY(press(Qt::Key_Space, " "));
        if (!toggles) {
            QCOMPARE(m_player->calls(), QStringList());
            QCOMPARE(feedback.count(), 0);
            return;
        }
        QCOMPARE(m_player->calls(), QStringList{"play"});
        QVERIFY(!m_controller->showPlayButton());
        QCOMPARE(feedback.count(), 1);
        // K pauses; the play button comes after the surface's delay, as after a double tap.
        QVERIFY(press(Qt::Key_K, "k"));
        QCOMPARE(m_player->lastCall(), QString("pause"));
        QCOMPARE(feedback.count(), 2);
        advance(VideoSurfaceGestures::kShowPlayButtonDelayMs);
        QVERIFY(m_controller->showPlayButton());
    }

    // B, "." and W blank the screen with the video paused; the next key or tap, whichever it is, only brings the
    // lesson back, playing again if it was.
    void blankScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("byTap");
        QTest::newRow("B, back by Page Down") << int(Qt::Key_B) << "b" << int(LessonKeys::Black) << false;
        QTest::newRow(". back by a tap") << int(Qt::Key_Period) << "." << int(LessonKeys::Black) << true;
        QTest::newRow("W, back by Page Down") << int(Qt::Key_W) << "w" << int(LessonKeys::White) << false;
    }
    void blankScreen()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, colour);
        QFETCH(bool, byTap);
        playVideo();
        m_player->clearCalls();

        QVERIFY(press(key, text));
        QCOMPARE(int(m_keys->blank()), colour);
        QCOMPARE(m_player->calls(), QStringList{"pause"});
        // The key still held does not bring the lesson back.
        QVERIFY(press(key, text, Qt::NoModifier, true));
        QCOMPARE(int(m_keys->blank()), colour);

        if (byTap)
            m_keys->endBlank();
        else
            QVERIFY(press(Qt::Key_PageDown));
        QCOMPARE(m_keys->blank(), LessonKeys::NotBlank);
        QCOMPARE(m_controller->seekIndex(), 0);
        QCOMPARE(m_player->calls(), (QStringList{"pause", "play"}));
    }

    // A paused video stays paused when the lesson comes back; a key unknown to the lesson brings it back too.
    void blankWhilePaused()
    {
        m_player->emitPlaying(false);
        m_player->clearCalls();
        QVERIFY(press(Qt::Key_W, "w"));
        QCOMPARE(m_keys->blank(), LessonKeys::White);
        QVERIFY(press(Qt::Key_A, "a"));
        QCOMPARE(m_keys->blank(), LessonKeys::NotBlank);
        QCOMPARE(m_player->calls(), QStringList());
    }

    // Escape closes what lies open from the top down, one thing per press: the catalog, the ring, the teacher's
    // countdown, the board. With nothing open it does nothing, and it never leaves the lesson.
    void escapeClosesFromTheTop()
    {
        m_tools->selectColor(0);
        QVERIFY(m_tools->isBoardOpen());
        m_controller->gestureOpenTimer(180, true);
        m_controller->gestureShowRing(QPointF(600, 500));
        m_controller->showToolVideoList(true);
        advance(0);
        QVERIFY(m_controller->exerciseCountdown()->isOpen());

        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(!m_controller->catalogVisible());
        QVERIFY(m_controller->toolVisible());
        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(m_controller->timerVisible());
        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(!m_controller->timerVisible());
        QVERIFY(!m_controller->exerciseCountdown()->isOpen());
        QVERIFY(m_tools->isBoardOpen());
        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(!m_tools->isBoardOpen());
        // The pen is put down with the board, as "取消画笔" does.
        QCOMPARE(m_tools->selectedColorIndex(), -1);

        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(!m_controller->isClosed());
        QCOMPARE(m_controller->seekIndex(), 0);
    }

    // The exercise's own countdown has no close button: Escape passes over it to what lies beneath.
    void escapeLeavesTheExerciseCountdown()
    {
        for (int i = 0; i < 3; ++i)
            m_controller->nextVideo();
        advance(0);
        QVERIFY(m_controller->timerVisible());
        m_controller->gestureShowRing(QPointF(600, 500));
        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(!m_controller->toolVisible());
        QVERIFY(press(Qt::Key_Escape));
        QVERIFY(m_controller->timerVisible());
        QVERIFY(m_controller->exerciseCountdown()->isOpen());
    }

    // Once the screen has gone, keys change nothing and a blank screen is lifted without playing anything.
    void disposed()
    {
        playVideo();
        QVERIFY(press(Qt::Key_B, "b"));
        m_player->clearCalls();
        m_keys->dispose();
        QCOMPARE(m_keys->blank(), LessonKeys::NotBlank);
        QVERIFY(!press(Qt::Key_PageDown));
        QVERIFY(!press(Qt::Key_Space, " "));
        QCOMPARE(m_controller->seekIndex(), 0);
        QCOMPARE(m_player->calls(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstLessonKeys)
#include "tst_lesson_keys.moc"
