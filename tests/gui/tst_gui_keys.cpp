// The lesson screen's keys in the real window against the demo service, as a presenter remote and a keyboard send
// them: play and pause, steps with their toasts, the blanked screen in black and in white and the tap that lifts it,
// no answering on the question screen, Escape closing the catalog, the ring, the countdown and the board one at a
// time without ever leaving the lesson, and F5 doing nothing.
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/toast.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "screens.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace GuiSupport;

class TstGuiKeys : public QObject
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
    void key(Qt::Key k)
    {
        QTest::keyClick(window(), k);
        QTest::qWait(50);
    }
    static QStringList toastTexts()
    {
        QStringList texts;
        for (const ToastModel::Entry &e : ToastModel::instance()->entries())
            texts << e.message;
        return texts;
    }
    // The whole window but the toasts' band is of one colour.
    static bool coveredBy(const QImage &shot, const QColor &colour)
    {
        const QRect below(0, 260, shot.width(), shot.height() - 260);
        const int step = 8;
        const int probes = (below.width() / step) * (below.height() / step);
        int near = 0;
        for (int y = below.top(); y < below.bottom(); y += step)
            for (int x = below.left(); x < below.right(); x += step) {
                const QColor c = shot.pixelColor(x, y);
                near += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green())
                            + qAbs(c.blue() - colour.blue()) < 24;
            }
        return near >= probes * 98 / 100;
    }
    void waitForViewSettled()
    {
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            QQuickItem *page = visibleItem(window(), "videoPage");
            auto *view = page ? page->property("currentView").value<QQuickItem *>() : nullptr;
            return view && view->opacity() > 0.999 && qAbs(view->x()) < 0.5;
        }(), 5000);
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
        // Lesson 101: video, video, activity, exercise, lecture video, activity, summary video.
        QVERIFY(openLessonNamed(window(), QStringLiteral("分数的初步认识")));
        QTRY_COMPARE_WITH_TIMEOUT(lesson()->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture(window()));
        QVERIFY(waitForPagesSettled(window()));
        waitForViewSettled();
    }
    void cleanupTestCase() { delete m_app; }

    // The lesson screen holds the keys: nothing behind it gets them.
    void theLessonHasTheKeys()
    {
        QQuickItem *page = visibleItem(window(), "videoPage");
        QVERIFY(page);
        QTRY_COMPARE(window()->activeFocusItem(), page);
    }

    // Space plays, K pauses, as a double tap does (the play button comes back after a pause).
    void spaceAndK()
    {
        VideoPageController *c = lesson();
        QVERIFY(!c->isPlaying());
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 5000);
        QTRY_VERIFY(!visibleItem(window(), "playButton"));
        const int before = picturesSoFar(window());
        QVERIFY(waitForPicture(window(), before, 3));
        key(Qt::Key_K);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPlaying(), 5000);
        QTRY_VERIFY(visibleItem(window(), "playButton"));
    }

    // B blacks the screen out over the playing lesson and pauses it; any key brings the picture back, playing again.
    // W does the same in white, and a tap lifts it as well.
    void blankScreens()
    {
        VideoPageController *c = lesson();
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 5000);

        key(Qt::Key_B);
        QTRY_VERIFY(visibleItem(window(), "blankScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPlaying(), 5000);
        QVERIFY(waitForFrames(window(), 2));
        const QImage black = grab(window());
        saveScreenshot(black, "keys_blank_black");
        QVERIFY(coveredBy(black, Qt::black));
        QCOMPARE(c->seekIndex(), 0);

        // Page Down only brings the lesson back: no step.
        key(Qt::Key_PageDown);
        QTRY_VERIFY(!visibleItem(window(), "blankScreen"));
        QCOMPARE(c->seekIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 5000);
        QVERIFY(waitForPicture(window(), picturesSoFar(window()), 2));
        const QImage back = grab(window());
        QVERIFY2(colourBarsMismatch(back, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(back, videoRect(window()))));

        key(Qt::Key_W);
        QTRY_VERIFY(visibleItem(window(), "blankScreen"));
        QVERIFY(waitForFrames(window(), 2));
        const QImage white = grab(window());
        saveScreenshot(white, "keys_blank_white");
        QVERIFY(coveredBy(white, Qt::white));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPlaying(), 5000);
        // A finger on the white screen: the lesson is back, and the tap did nothing to it.
        fingerTap(window(), m_touch, QPoint(960, 540));
        QTRY_VERIFY(!visibleItem(window(), "blankScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 5000);
        QVERIFY(!c->toolVisible());

        key(Qt::Key_Period);
        QTRY_VERIFY(visibleItem(window(), "blankScreen"));
        QVERIFY(waitForFrames(window(), 2));
        QVERIFY(coveredBy(grab(window()), Qt::black));
        key(Qt::Key_F5);
        QTRY_VERIFY(!visibleItem(window(), "blankScreen"));
        key(Qt::Key_K);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPlaying(), 5000);
    }

    // Page Down and the arrows step as a swipe does, with the same toasts; on the question screen no key answers.
    void stepsAndTheQuestionScreen()
    {
        VideoPageController *c = lesson();
        key(Qt::Key_PageUp);
        QCOMPARE(c->seekIndex(), 0);
        key(Qt::Key_PageDown);
        QTRY_COMPARE(c->seekIndex(), 1);
        QVERIFY(toastTexts().contains(c->currentSegmentName()));
        QTRY_VERIFY(visibleItem(window(), "videoPage")->property("currentKey").toString().startsWith("video_1_"));
        key(Qt::Key_Right);
        QTRY_COMPARE(c->seekIndex(), 2);
        QTRY_COMPARE(c->contentView(), LessonNavigation::QuestionView);
        waitForViewSettled();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(window(), "letterTab_A"), 10000);
        saveScreenshot(grab(window()), "keys_question_screen");

        const int asked = int(m_service->requests("questionAnswer").size());
        QuestionActivity *quiz = c->questionActivity();
        const QVariantList statuses = quiz->statuses();
        for (Qt::Key k : {Qt::Key_A, Qt::Key_1, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab, Qt::Key_K})
            key(k);
        QTest::qWait(300);
        QCOMPARE(int(m_service->requests("questionAnswer").size()), asked);
        QCOMPARE(quiz->statuses(), statuses);
        QCOMPARE(quiz->memberIndex(), 0);
        QCOMPARE(c->seekIndex(), 2);

        key(Qt::Key_Left);
        QTRY_COMPARE(c->seekIndex(), 1);
        key(Qt::Key_Up);
        QTRY_COMPARE(c->seekIndex(), 0);
        waitForViewSettled();
    }

    // Escape closes from the top, one thing per press: the catalog, the ring, the teacher's countdown, the board;
    // then nothing, and the lesson stays. F5 changes nothing.
    void escapeOneAtATime()
    {
        VideoPageController *c = lesson();
        ToolOverlay *overlay = tools();
        QVERIFY(overlay);
        // The board with red from the ring, then the ring again, the catalog and the countdown over it.
        overlay->selectColor(0);
        QTRY_VERIFY(overlay->isBoardOpen());
        QVERIFY(mouseHoldUntil(window(), QPoint(700, 500), [c] { return c->toolVisible(); }));
        c->showToolVideoList(true);
        QTRY_VERIFY(shownItem(window(), "catalogPanel"));
        for (int i = 0; i < 3; ++i) {
            fingerTap(window(), m_touch, QPoint(300, 850));
            QTest::qWait(90);
        }
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(window(), "timerPanel"), 5000);
        QVERIFY(c->timerClosable());
        QVERIFY(c->toolVisible());
        QVERIFY(waitForFrames(window(), 2));
        saveScreenshot(grab(window()), "keys_escape_everything_open");

        key(Qt::Key_Escape);
        QTRY_VERIFY(!shownItem(window(), "catalogPanel"));
        QVERIFY(shownItem(window(), "toolRing"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shownItem(window(), "toolRing"));
        QVERIFY(shownItem(window(), "timerPanel"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(!shownItem(window(), "timerPanel"));
        QVERIFY(overlay->isBoardOpen());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!overlay->isBoardOpen());

        key(Qt::Key_Escape);
        key(Qt::Key_F5);
        QTest::qWait(300);
        QCOMPARE(Navigator::instance()->topName(), QString("video"));
        QCOMPARE(lesson(), c);
        QCOMPARE(c->seekIndex(), 0);
        QVERIFY(!visibleItem(window(), "blankScreen"));
        QVERIFY(waitForFrames(window(), 2));
        const QImage shot = grab(window());
        saveScreenshot(shot, "keys_escape_all_closed");
        QVERIFY2(colourBarsMismatch(shot, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(shot, videoRect(window()))));
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_keys.moc"
