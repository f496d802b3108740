// A classroom lesson from the sign-in to the sign-out, in the real window against the demo service, as a teacher
// meets it. Read the slots from top to bottom: each is one step of the story, keeps a screenshot
// (build/screenshots/walkthrough_NN_<step>.png) and checks both the program's state and a picture that only the right
// screen shows.
//
// The service offers a newer version from the start; its installer trickles in while the lesson runs, so that back
// on the home screen the banner says it is ready.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/loading_overlay.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/login/login_controller.h"
#include "pages/video/questions/question_activity.h"
#include "pages/video/timer/exercise_countdown.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "update/app_updater.h"
#include "utils/storage_service.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <cmath>

using namespace GuiSupport;

namespace {
// The lesson with one segment of each kind: a video, a question activity, an exercise and a closing video.
const QString kLesson = QStringLiteral("互动体验课");
const QString kExercise = QStringLiteral("课本练习：口算 10 题");
const QString kReleaseNote = QStringLiteral("1. 课堂工具环更顺手\n2. 修复了若干已知问题");

bool near(const QColor &c, const QColor &want, int tolerance = 40)
{
    return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue())
           < tolerance;
}
// The program's red (#FF3854) and the light end of its gradient (#FF6F83).
bool isAccentRed(const QColor &c)
{
    return c.red() > 220 && c.green() < 130 && c.blue() > 50 && c.blue() < 150;
}
} // namespace

class TstGuiWalkthrough : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;
    QPointingDevice *m_touch = nullptr;
    QImage m_beforeInk; // the paused picture before anything was drawn on it
    const QPoint m_inkFrom{500, 300}, m_inkTo{1300, 360};

    QQuickWindow *window() const { return m_app->window(); }
    HomeController *home() const { return InstanceRegistry::instance()->find<HomeController>(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    QQuickItem *shown(const QString &name) const { return shownItem(window(), name); }
    ToolOverlay *tools() const
    {
        QQuickItem *page = shown("videoToolPage");
        return page ? page->property("tools").value<ToolOverlay *>() : nullptr;
    }
    QString top() const { return Navigator::instance()->topName(); }

    // The screenshot of a step, kept under the build folder.
    QImage snap(const QString &step) const
    {
        const QImage shot = grab(window());
        saveScreenshot(shot, QStringLiteral("walkthrough_") + step);
        return shot;
    }
    void click(const QString &name)
    {
        QQuickItem *it = shown(name);
        QVERIFY2(it, qPrintable(name));
        clickCentre(window(), it);
    }
    // The lesson's segment view has slid in and is the kind whose key starts with `prefix`.
    bool viewAtRest(const QString &prefix) const
    {
        QQuickItem *page = shown("videoPage");
        auto *view = page ? page->property("currentView").value<QQuickItem *>() : nullptr;
        return view && page->property("currentKey").toString().startsWith(prefix) && view->x() == 0
               && view->opacity() == 1.0;
    }
    // A long press of the mouse at `at` opens the ring; then its function button `function` ("ringFunction7").
    void chooseFromRing(QPoint at, const QString &function)
    {
        VideoPageController *c = lesson();
        QVERIFY(mouseHoldUntil(window(), at, [c] { return c->toolVisible(); }));
        click(function);
    }
    // A point of the tool ring at `radius` and `degrees` (screen angle) from its centre.
    QPoint ringPoint(qreal radius, qreal degrees) const
    {
        QQuickItem *ring = shown("toolRing");
        const qreal a = qDegreesToRadians(degrees);
        return ring->mapToScene(QPointF(220 + radius * std::cos(a), 220 + radius * std::sin(a))).toPoint();
    }
    // The home screen's class that runs now (today always has one in the demo week), scrolled into the list: empty
    // when its card is there in its pale pink, else what is wrong.
    QString runningClassMismatch(const QImage &shot) const
    {
        QQuickItem *list = shown("scheduleList");
        if (!list || list->property("moving").toBool())
            return "no schedule at rest";
        if (list->property("count").toInt() <= 7)
            return "a week without classes";
        for (QQuickItem *card : visualItems(list, "classCard")) {
            if (!card->isVisible() || card->property("color").value<QColor>() != QColor("#FFF8FA"))
                continue;
            const QRect cardRect = sceneRect(card);
            if (!sceneRect(list).contains(cardRect))
                return "the running class is out of view";
            const QColor seen = dominantColour(shot, cardRect);
            return near(seen, QColor("#FFF8FA"), 12) ? QString() : "the running class's card is " + seen.name();
        }
        return "no running class laid out";
    }

private slots:
    void initTestCase()
    {
        // The installer goes to the temporary folder: one of this test's own.
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        m_service = std::make_unique<DemoService>(QStringList{"--latest-version", "9.9.9"});
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QVERIFY(m_service->setUpdateOffer({{"remind_word", kReleaseNote}}));
        // About 20 seconds for the 3 MiB installer: done while the lesson runs, not before it opens.
        QVERIFY(m_service->setFailure("download", "throttle", {{"bytes_per_sec", 150000}}));
        AppUpdater::clearDownloadProgress(AppUpdater::installedVersion());

        registerScreens();
        m_touch = QTest::createTouchDevice();
        QString why;
        m_app = startProgram(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
        window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    void cleanupTestCase() { delete m_app; }

    // The teacher types the mobile number, presses Enter, types the password: the button turns the full red.
    void signInByTyping()
    {
        LoginController *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = InstanceRegistry::instance()->find<LoginController>()) && shown("phoneField"),
                                 10000);
        click("phoneField");
        QTRY_VERIFY(shown("phoneFieldInput") && shown("phoneFieldInput")->hasActiveFocus());
        typeText(window(), m_service->demoMobile());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY(shown("passwordFieldInput") && shown("passwordFieldInput")->hasActiveFocus());
        typeText(window(), m_service->demoPassword());
        QCOMPARE(form->phoneController()->text(), m_service->demoMobile());
        QCOMPARE(form->passwordController()->text(), m_service->demoPassword());
        QCOMPARE(shown("passwordFieldInput")->property("displayText").toString(),
                 QString(m_service->demoPassword().size(), QChar(0x2022)));

        // Beside the label, inside the rounded ends: the panel's button, not the moving photographs behind it.
        QQuickItem *button = shown("signInButton");
        QVERIFY(button);
        const QRect b = sceneRect(button);
        const QRect probe(b.left() + b.width() / 8, b.center().y() - 3, 12, 6);
        QImage shot;
        QTRY_VERIFY2((shot = grab(window()), averageColour(shot, probe).red() > 230
                                                 && averageColour(shot, probe).green() < 90),
                     qPrintable(averageColour(shot, probe).name()));
        snap("01_sign_in_typed");

        click("signInButton");
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("home"), 10000);
    }

    // The week's classes, scrolled to the one running now; the banner says an update is coming in.
    void theScheduleShows()
    {
        QTRY_VERIFY_WITH_TIMEOUT(home() && home()->scheduleReady(), 10000);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = shown("scheduleList")) && !list->property("moving").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(home()->hasUpdate() && home()->isDownloading(), 10000);
        QTRY_VERIFY(shown("updateBanner"));
        QImage shot;
        // The page slides in and the list scrolls to the running class: waited for, not slept through.
        QTRY_VERIFY2_WITH_TIMEOUT((shot = grab(window()), runningClassMismatch(shot).isEmpty()),
                                  qPrintable(runningClassMismatch(shot)), 5000);
        shot = snap("02_schedule");
        QVERIFY2(runningClassMismatch(shot).isEmpty(), qPrintable(runningClassMismatch(shot)));
        QVERIFY(!home()->isDownloadCompleted());
    }

    // A tap on the class card opens the lesson on its first picture, paused.
    void openTheLesson()
    {
        QVERIFY(openLessonNamed(window(), kLesson));
        VideoPageController *c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), LessonContent::Loaded, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingOverlay::instance()->isVisible(), 10000);
        QVERIFY(waitForPicture(window()));
        QTRY_VERIFY_WITH_TIMEOUT(viewAtRest("video_0_"), 5000);
        QCOMPARE(c->seekIndex(), 0);
        QCOMPARE(c->contentView(), LessonNavigation::VideoSurface);
        QVERIFY(!c->isPlaying());
        QTRY_VERIFY(shown("playButton"));
        const QImage shot = snap("03_lesson_opened");
        // The clip's colour bars across the whole frame: the picture itself, not a black or shifted one.
        QVERIFY2(colourBarsMismatch(shot, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(shot, videoRect(window()))));
    }

    // A double tap on the picture plays it: new pictures keep coming and the play button goes.
    void itPlays()
    {
        VideoPageController *c = lesson();
        const QPoint middle = videoRect(window()).center();
        fingerTap(window(), m_touch, middle);
        QTest::qWait(150);
        fingerTap(window(), m_touch, middle);
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 15000);
        QVERIFY(waitForPicture(window(), picturesSoFar(window()), 3));
        QTRY_VERIFY(!shown("playButton"));
        const QImage shot = snap("04_playing");
        QVERIFY2(colourBarsMismatch(shot, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(shot, videoRect(window()))));
        QVERIFY(c->position() > 0);
    }

    // The clip lasts four seconds: a second double tap stops it on its first segment, for the tools.
    void pauseForTheTools()
    {
        VideoPageController *c = lesson();
        const QPoint middle = videoRect(window()).center();
        fingerTap(window(), m_touch, middle);
        QTest::qWait(120);
        fingerTap(window(), m_touch, middle);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPlaying(), 5000);
        QCOMPARE(c->seekIndex(), 0);
        QQuickItem *play = nullptr;
        QTRY_VERIFY((play = shown("playButton")) && play->opacity() > 0.99 && qAbs(play->scale() - 0.5) < 0.01);
        m_beforeInk = snap("05_paused");
        QVERIFY2(colourBarsMismatch(m_beforeInk, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(m_beforeInk, videoRect(window()))));
        // The play button's white glyph over the picture.
        const QColor glyph = lightestColour(m_beforeInk, sceneRect(play));
        QVERIFY2(glyph.red() > 200 && glyph.green() > 200 && glyph.blue() > 200, qPrintable(glyph.name()));
    }

    // The mouse held down: the tool ring opens where it is.
    void longPressOpensTheRing()
    {
        VideoPageController *c = lesson();
        const QPoint at(900, 500);
        QVERIFY(mouseHoldUntil(window(), at, [c] { return c->toolVisible(); }));
        QCOMPARE(c->toolPosition().toPoint(), at);
        QQuickItem *ring = nullptr;
        QTRY_VERIFY((ring = shown("toolRing")));
        QCOMPARE(ring->mapToScene(QPointF(220, 220)).toPoint(), at);
        QTest::qWait(100); // a frame with the ring
        const QImage shot = snap("06_tool_ring");
        // The ring's sector colour beyond the buttons, between "清屏" and the pen, where the video showed bars.
        const QPoint sector = ringPoint(143, 300);
        const QRect probe(sector - QPoint(3, 3), QSize(7, 7));
        QVERIFY2(pixelsNear(shot, probe, QColor("#5C6F6F"), 24) >= 12, qPrintable(averageColour(shot, probe).name()));
        QVERIFY(!near(averageColour(m_beforeInk, probe), QColor("#5C6F6F"), 60));
    }

    // The pen, then red on its sub-ring: the board opens over the paused picture and the mouse draws in red.
    void drawInRed()
    {
        VideoPageController *c = lesson();
        click("ringFunction1");
        QCOMPARE(tools()->selectedFunctionIndex(), 1);
        QTest::qWait(100);
        // The red dot: first of the four, on the sub-ring beyond the pen.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, ringPoint(190, 292));
        QTRY_VERIFY(tools()->isBoardOpen());
        QCOMPARE(tools()->selectedColorIndex(), 0);
        QCOMPARE(c->drawMode(), 0);
        QTRY_VERIFY(!c->toolVisible());
        QVERIFY(!c->isPlaying());

        QVERIFY(penRedAlong(m_beforeInk, m_inkFrom, m_inkTo) < 3);
        mouseStroke(window(), m_inkFrom, m_inkTo);
        QCOMPARE(tools()->drawing()->strokeCount(), 1);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = grab(window()), penRedAlong(shot, m_inkFrom, m_inkTo) >= 15), 3000);
        snap("07_red_ink");
        QVERIFY(shown("boardCursor"));
    }

    // The eraser from the ring of a long press on the board, drawn across the line: the crossing shows the picture
    // under the board again, the rest of the line stays red.
    void eraseAcrossTheLine()
    {
        VideoPageController *c = lesson();
        chooseFromRing(QPoint(1500, 850), "ringFunction7");
        QCOMPARE(c->drawMode(), 1);
        QTRY_VERIFY(!c->toolVisible());
        const QPoint cross = (m_inkFrom + m_inkTo) / 2;
        mouseStroke(window(), cross + QPoint(0, -80), cross + QPoint(0, 80), 12);
        const QRect crossing(cross - QPoint(4, 4), QSize(9, 9));
        const QColor under = averageColour(m_beforeInk, crossing);
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT((shot = grab(window()), near(averageColour(shot, crossing), under, 30)),
                                  qPrintable(averageColour(shot, crossing).name() + " over " + under.name()),
                                  3000);
        snap("08_erased");
        QVERIFY(!isPenRed(shot.pixelColor(cross)));
        QVERIFY(isPenRed(shot.pixelColor(m_inkFrom + (m_inkTo - m_inkFrom) / 5)));
        QVERIFY(isPenRed(shot.pixelColor(m_inkFrom + (m_inkTo - m_inkFrom) * 4 / 5)));
    }

    // "清屏": the ink goes, the board stays open with the pen put away.
    void clearTheBoard()
    {
        VideoPageController *c = lesson();
        chooseFromRing(QPoint(1500, 850), "ringFunction0");
        QTRY_COMPARE(tools()->drawing()->strokeCount(), 0);
        QVERIFY(tools()->isBoardOpen());
        QCOMPARE(c->drawMode(), 2);
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = grab(window()), penRedAlong(shot, m_inkFrom, m_inkTo) == 0), 3000);
        shot = snap("09_board_cleared");
        const QRect onTheLine(m_inkFrom + (m_inkTo - m_inkFrom) / 5 - QPoint(4, 4), QSize(9, 9));
        QVERIFY2(near(averageColour(shot, onTheLine), averageColour(m_beforeInk, onTheLine), 30),
                 qPrintable(averageColour(shot, onTheLine).name()));
    }

    // Two fingers to the left on the board: on to the question activity, the board put away; its first student is
    // called.
    void swipeToTheNextSegment()
    {
        VideoPageController *c = lesson();
        QVERIFY(tools()->isBoardOpen());
        twoFingerSwipe(window(), m_touch, QPoint(1200, 400), -400, 12);
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 1, 5000);
        QCOMPARE(c->videoStaus(), LessonNavigation::QuestionActivity);
        QVERIFY(!tools()->isBoardOpen());
        QVERIFY(!c->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(viewAtRest("answer_"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(shown("questionCaption") && shown("questionCaption")->property("settled").toBool(),
                                 20000);
        const QImage shot = snap("10_swiped_to_the_activity");
        // The student whose turn it is, in the activity's accent colour.
        QQuickItem *current = shown("currentStudentRow");
        QVERIFY(current);
        QVERIFY(pixelsNear(shot, sceneRect(current), QColor("#43F6D5")) > 50);
        QVERIFY(shown("letterTab_A"));
    }

    // Held longer, a press on the question screen opens the catalog; its exercise row jumps there.
    void catalogJumpsToTheExercise()
    {
        VideoPageController *c = lesson();
        QVERIFY(mouseHoldUntil(window(), QPoint(1000, 450), [c] { return c->catalogVisible(); }, 5000));
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = shown("catalogPanel")) && shown("catalogRow4"));
        QTest::qWait(100); // a frame with the rows
        const QImage shot = snap("11_catalog");
        // The panel's dark grey fills most of it (rows and their texts take the rest).
        const QRect area = sceneRect(panel);
        const int grey = pixelsNear(shot, area, QColor("#424242"), 20);
        QVERIFY2(grey > area.width() * area.height() / 4 / 3, qPrintable(QString::number(grey)));
        // Rows: 0 "开场", 1 its video, 2 "练一练", 3 the activity, 4 the exercise.
        click("catalogRow4");
        QTRY_COMPARE(c->seekIndex(), 2);
        QCOMPARE(c->videoStaus(), LessonNavigation::Exercise);
        QCOMPARE(c->currentSegmentName(), kExercise);
        QTRY_VERIFY(!c->catalogVisible());
    }

    // The exercise under the countdown panel at 00:10; its play button starts the count.
    void exerciseCountdownStarted()
    {
        VideoPageController *c = lesson();
        QTRY_VERIFY_WITH_TIMEOUT(viewAtRest("exercise_"), 5000);
        QTRY_VERIFY(shown("timerPanel") && shown("timerCell2"));
        QCOMPARE(c->countdownSeconds(), 10);
        QVERIFY(c->exerciseCountdown()->isPaused());
        const QColor lime("#D9FF10");
        const QImage stopped = grab(window());
        const int tens = pixelsNear(stopped, sceneRect(shown("timerCell2")), lime, 60); // the "1" of 00:10
        QVERIFY2(tens > 50, qPrintable(QString::number(tens)));

        click("timerPlayPause");
        QTRY_VERIFY(!c->exerciseCountdown()->isPaused());
        QTRY_VERIFY_WITH_TIMEOUT(c->exerciseCountdown()->remainingSeconds() <= 9, 3000);
        QImage shot;
        // 00:09 and below: the tens cell shows a "0", with three times the lit segments of a "1".
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = grab(window()), pixelsNear(shot, sceneRect(shown("timerCell2")), lime, 60) > tens * 2), 3000);
        snap("12_countdown_running");
        QVERIFY(shown("exerciseNextButton"));
    }

    // The ring's "上一个" goes back to the activity: every student answers in turn, right at the first try.
    void everyStudentAnswers()
    {
        VideoPageController *c = lesson();
        chooseFromRing(QPoint(300, 300), "ringFunction6");
        QTRY_COMPARE(c->seekIndex(), 1);
        QCOMPARE(c->videoStaus(), LessonNavigation::QuestionActivity);
        QTRY_VERIFY(!shown("timerPanel"));
        QTRY_VERIFY_WITH_TIMEOUT(viewAtRest("answer_"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(shown("questionCaption") && shown("questionCaption")->property("settled").toBool(),
                                 20000);
        const int students = int(c->members().size());
        QVERIFY(students >= 3);
        QCOMPARE(c->questionCount(), students);
        QCOMPARE(c->memberIndex(), 0);
        // A tap on the page puts the ring away.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(1000, 950));
        QTRY_VERIFY_WITH_TIMEOUT(!c->toolVisible(), 3000);
        const QImage question = snap("13_question");
        QVERIFY(pixelsNear(question, sceneRect(shown("countdownRing")), QColor("#43F6D5")) > 10);

        for (int i = 0; i < students; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(c->memberIndex(), i, 5000);
            // Taps closer than the lesson's tap window would also count as a triple tap on the page.
            QTest::qWait(700);
            QVERIFY(tapLetter(window(), "A"));
            if (i == 0) {
                // The right-answer mark spins in where the question screen showed only its background.
                QQuickItem *mark = nullptr;
                QTRY_VERIFY(c->questionActivity()->showResultMark() && (mark = shown("resultMark")));
                QImage shot;
                const auto changed = [&] {
                    const QColor now = averageColour(shot, sceneRect(mark));
                    const QColor was = averageColour(question, sceneRect(mark));
                    return std::abs(now.red() - was.red()) + std::abs(now.green() - was.green())
                           + std::abs(now.blue() - was.blue());
                };
                QTRY_VERIFY2_WITH_TIMEOUT((shot = grab(window()), changed() > 40), qPrintable(QString::number(changed())),
                                          3000);
                snap("14_right_answer");
                QCOMPARE(c->questionActivity()->statusOf(0), 1);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown("answerRanking"), 5000);
        QVERIFY(!c->timerVisible());
        for (int i = 0; i < students; ++i)
            QCOMPARE(c->questionActivity()->statusOf(i), 1);
    }

    // The ranking: the three fastest on the podium, first in the middle.
    void theSpeedRanking()
    {
        VideoPageController *c = lesson();
        QCOMPARE(int(c->awswerList().size()), int(c->members().size()));
        QQuickItem *first = nullptr, *second = nullptr, *third = nullptr;
        QTRY_VERIFY((first = shown("podiumPlace1")) && (second = shown("podiumPlace2"))
                    && (third = shown("podiumPlace3")));
        // Each place has risen to its spot.
        QTRY_VERIFY_WITH_TIMEOUT(first->property("rise").toReal() == 0 && second->property("rise").toReal() == 0
                                     && third->property("rise").toReal() == 0,
                                 5000);
        const QImage shot = snap("15_speed_ranking");
        QVERIFY(sceneRect(second).center().x() < sceneRect(first).center().x());
        QVERIFY(sceneRect(first).center().x() < sceneRect(third).center().x());
        QVERIFY(qAbs(sceneRect(first).center().x() - window()->width() / 2) < 5);
        QStringList students;
        for (const QVariant &m : c->members())
            students << m.toMap().value("name").toString();
        for (QQuickItem *place : {first, second, third}) {
            QVERIFY(distinctColours(shot, sceneRect(place)) > 20);
            QQuickItem *name = visualItems(place, "podiumName").value(0);
            QVERIFY(name && students.contains(name->property("text").toString()));
            // The name in white over the veil.
            QVERIFY(lightestColour(shot, sceneRect(name)).lightness() > 230);
        }
        // Beside the podium the page lies under the ranking's dark veil.
        QVERIFY(averageColour(shot, QRect(sceneRect(third).right() + 40, sceneRect(third).top(), 40, 40)).lightness()
                < 110);
        QVERIFY(shown("nextCourseButton"));
    }

    // The ranking's button goes on to the exercise, its "下一环节" to the closing video, which plays to the end.
    void finishTheLesson()
    {
        VideoPageController *c = lesson();
        click("nextCourseButton");
        QTRY_COMPARE(c->seekIndex(), 2);
        QTRY_VERIFY(!shown("answerRanking"));
        QTRY_VERIFY_WITH_TIMEOUT(viewAtRest("exercise_"), 5000);
        click("exerciseNextButton");
        QTRY_COMPARE(c->seekIndex(), 3);
        QCOMPARE(c->videoStaus(), LessonNavigation::VideoOrSlide);
        QTRY_VERIFY(!shown("timerPanel"));
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(c->showFinish(), 15000);
        QTRY_VERIFY(shown("finishedOverlay"));
        QCOMPARE(shown("overlayMessage")->property("text").toString(), QStringLiteral("本节课已学完~"));
        // The last picture stays under the overlay's 70 % black veil.
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT((shot = grab(window()), colourBarsMismatch(shot, videoRect(window()), 0.3).isEmpty()),
                                  qPrintable(colourBarsMismatch(shot, videoRect(window()), 0.3)), 5000);
        shot = snap("16_lesson_finished");
        const QRect back = sceneRect(shown("overlaySecondButton"));
        const QColor button = averageColour(shot, QRect(back.left() + back.width() / 6, back.center().y() - 4,
                                                        back.width() / 6, 8));
        QVERIFY2(isAccentRed(button), qPrintable(button.name()));
    }

    // "返回": the home screen as it was left.
    void backHome()
    {
        click("overlaySecondButton");
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("home"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown("videoPage"), 5000);
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT((shot = grab(window()), runningClassMismatch(shot).isEmpty()),
                                  qPrintable(runningClassMismatch(shot)), 5000);
        shot = snap("17_back_home");
        QVERIFY2(runningClassMismatch(shot).isEmpty(), qPrintable(runningClassMismatch(shot)));
    }

    // The installer has come in: the banner's bar is full and its button reads "去更新".
    void theUpdateBanner()
    {
        HomeController *h = home();
        QTRY_VERIFY_WITH_TIMEOUT(h->isDownloadCompleted(), 60000);
        QCOMPARE(h->progress(), 1.0);
        // The minute's check opens the dialog by itself when it finds the installer ready on the home screen; if it
        // came first, the teacher closes it to get at the banner.
        if (shown("updateDialog")) {
            click("updateDialogClose");
            QTRY_VERIFY(!shown("updateDialog"));
        }
        QVERIFY(!h->isShow());
        QQuickItem *banner = shown("updateBanner");
        QVERIFY(banner);
        QImage shot;
        const QRect r = sceneRect(banner);
        const DesignScale *s = DesignScale::instance();
        // The bar runs 370 design units along the banner's bottom, 18 above its edge.
        const int barY = r.bottom() - int(s->h(18)) - 1;
        const int barLeft = r.left() + int(s->w(24));
        const int barWidth = int(s->w(370));
        const QRect barStart(barLeft + 2, barY - 1, barWidth / 5, 2);
        const QRect barEnd(barLeft + barWidth * 95 / 100, barY - 1, barWidth / 25, 2);
        QTRY_VERIFY2((shot = grab(window()), isAccentRed(averageColour(shot, barEnd))),
                     qPrintable(averageColour(shot, barEnd).name()));
        shot = snap("18_update_banner");
        QVERIFY2(isAccentRed(averageColour(shot, barStart)), qPrintable(averageColour(shot, barStart).name()));
        QQuickItem *button = shown("updateBannerButton");
        QVERIFY(button);
        const QRect b = sceneRect(button);
        const QColor lit = averageColour(shot, QRect(b.right() - b.width() / 4, b.top() + 3, 6, 4));
        QVERIFY2(isAccentRed(lit), qPrintable(lit.name()));
    }

    // "去更新" opens the update dialog with the new version and its note; its close mark puts it away.
    void theUpdateDialog()
    {
        HomeController *h = home();
        click("updateBannerButton");
        QTRY_VERIFY(shown("updateDialog") && h->isShow());
        QTRY_VERIFY(shown("updateDialogBox"));
        QTest::qWait(100); // a frame of the frosted box over the page
        const QImage shot = snap("19_update_dialog");
        QCOMPARE(shown("updateDialogNote")->property("text").toString(), kReleaseNote);
        // The ready button's gradient: light red at the left, the full red at the right.
        const QRect b = sceneRect(shown("updateDialogButton"));
        const QColor left = averageColour(shot, QRect(b.left() + 20, b.top() + 4, 6, 6));
        const QColor right = averageColour(shot, QRect(b.right() - 26, b.top() + 4, 6, 6));
        QVERIFY2(isAccentRed(left) && isAccentRed(right) && left.green() > right.green() + 25,
                 qPrintable(left.name() + " " + right.name()));
        QVERIFY(lightestColour(shot, sceneRect(shown("updateDialogTitle"))).lightness() > 220);

        click("updateDialogClose");
        QTRY_VERIFY(!shown("updateDialog"));
        QVERIFY(!h->isShow());
    }

    // The teacher signs out from the profile panel and confirms: the sign-in screen again, the session gone.
    void signOut()
    {
        click("signOutButton");
        QQuickItem *dialogView = nullptr;
        QTRY_VERIFY((dialogView = shown("customDialog")) && shown("dialogConfirm"));
        // Its opening spring has run out.
        QTRY_VERIFY_WITH_TIMEOUT(dialogView->property("t").toReal() == 1.0, 5000);
        const QImage dialog = snap("20_sign_out_dialog");
        const QRect confirm = sceneRect(shown("dialogConfirm"));
        const QColor red = averageColour(dialog, QRect(confirm.right() - confirm.width() / 4, confirm.top() + 4, 6, 6));
        QVERIFY2(isAccentRed(red), qPrintable(red.name()));

        click("dialogConfirm");
        QTRY_COMPARE_WITH_TIMEOUT(top(), QString("login"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!StorageService::getInt("loginId"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown("signInButton") && !shown("homePage"), 5000);
        QQuickItem *button = shown("signInButton");
        const QRect b = sceneRect(button);
        const QRect probe(b.left() + b.width() / 8, b.center().y() - 3, 12, 6);
        QImage shot;
        // Without the password the button is the faded red, not the full one of a form ready to go.
        QTRY_VERIFY_WITH_TIMEOUT((shot = grab(window()), [&] {
            const QColor c = averageColour(shot, probe);
            return c.red() > 120 && !(c.red() > 230 && c.green() < 90);
        }()), 5000);
        snap("21_signed_out");
        auto *form = InstanceRegistry::instance()->find<LoginController>();
        QVERIFY(form && form->passwordController()->text().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiWalkthrough test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_walkthrough.moc"
