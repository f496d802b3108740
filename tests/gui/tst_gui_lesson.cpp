// A lesson in the real window against the demo service: signing in, opening a lesson from the home schedule,
// the first picture on screen, touch on the video surface (double tap, volume drag, seek drag, two-finger swipe),
// the long press that opens the tool ring and then the catalog, slide mode, running into the next segment, the
// finished overlay and the way back home. Screenshots of each state go to the build's screenshots folder.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/loading_overlay.h"
#include "app/navigator.h"
#include "components/solution_html/tex_service.h"
#include "app/quorin_app.h"
#include "components/toast.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/video/video_controller.h"
#include "platform/player.h"
#include "screens.h"
#include "utils/agent.h"
#include "utils/config.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace GuiSupport;

class TstGuiLesson : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;
    QPointingDevice *m_touch = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }

    // The visible item of that name.
    QQuickItem *item(const char *name) const
    {
        const auto found = window()->findChildren<QQuickItem *>(name);
        for (QQuickItem *candidate : found)
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    void click(const char *name)
    {
        QQuickItem *it = item(name);
        QVERIFY2(it, name);
        clickCentre(window(), it);
    }
    // One finger from `from` by `delta` in `steps` moves.
    void fingerDrag(QPoint from, QPoint delta, int steps, bool release = true)
    {
        QTest::touchEvent(window(), m_touch).press(0, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(16);
            QTest::touchEvent(window(), m_touch).move(0, from + delta * i / steps);
        }
        if (release)
            QTest::touchEvent(window(), m_touch).release(0, from + delta);
    }
    void openLessonNamed(const QString &title)
    {
        QVERIFY2(GuiSupport::openLessonNamed(window(), title), qPrintable(title));
        QVERIFY(lesson());
    }
    // The segment's view has slid in and stands still.
    void waitForViewSettled()
    {
        QTRY_VERIFY_WITH_TIMEOUT(item("videoPage"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            auto *view = item("videoPage")->property("currentView").value<QQuickItem *>();
            return view && view->opacity() > 0.999 && qAbs(view->x()) < 0.5;
        }(), 5000);
    }
    // A failure overlay has faded in over the settled page.
    void waitForOverlay(const char *name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(item(name), name, 10000);
        QVERIFY(waitForPagesSettled(window()));
        QTRY_VERIFY_WITH_TIMEOUT(item(name)->opacity() > 0.999, 5000);
    }
    void resizeTo(int w, int h)
    {
        window()->setGeometry(0, 0, w, h);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(w));
        QTRY_COMPARE(DesignScale::instance()->windowHeight(), qreal(h));
        // A frame drawn at the new size, with the layout that follows from it.
        QTRY_COMPARE(window()->contentItem()->size(), QSizeF(w, h));
        QTRY_COMPARE(grab(window()).size(), QSize(w, h));
    }
    QRect videoRect() const { return GuiSupport::videoRect(window()); }
    QString colourBarsMismatch(const QImage &shot, double dim = 1.0) const
    {
        return GuiSupport::colourBarsMismatch(shot, videoRect(), dim);
    }
    bool waitForPicture(int since = 0, int more = 1) { return GuiSupport::waitForPicture(window(), since, more); }
    int picturesSoFar() const { return GuiSupport::picturesSoFar(window()); }
    void fingerTap(QPoint at) { GuiSupport::fingerTap(window(), m_touch, at); }
    // The red of a retry button: only the failure message has it there.
    static bool isRetryRed(const QColor &c) { return c.red() > 220 && c.green() < 130 && c.blue() > 60 && c.blue() < 150; }
    // The failure message with its retry button, looked at in both window sizes.
    void checkFailureScreen(const char *button, const QString &shotName)
    {
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
            resizeTo(size.width(), size.height());
            QQuickItem *retry = item(button);
            QVERIFY2(retry, button);
            const QImage shot = grab(window());
            saveScreenshot(shot, shotName + "_" + QString::number(size.width()));
            const QRectF area = retry->mapRectToScene(QRectF(0, 0, retry->width(), retry->height()));
            QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(area));
            // Left of the centred label, away from the rounded end.
            const QRect probe(int(area.x() + area.width() * 0.15), int(area.y() + area.height() * 0.3),
                              int(area.width() * 0.15), int(area.height() * 0.4));
            const QColor colour = averageColour(shot, probe);
            QVERIFY2(isRetryRed(colour), qPrintable(colour.name()));
        }
        resizeTo(1920, 1080);
    }
    void backHome()
    {
        Navigator::instance()->pop();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        QVERIFY(waitForPagesSettled(window()));
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_touch = QTest::createTouchDevice();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        // Signed in through the form (typing itself is the sign-in test's).
        QString why;
        m_app = startSignedIn(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
        // The formula engine's memory is paid only once a formula is asked for.
        QVERIFY(!TexService::instance()->isStarted());
    }

    void cleanupTestCase() { delete m_app; }

    // The short lesson: first picture, double tap to play, into the next segment, finished, back home.
    void shortLessonFromStartToFinish()
    {
        openLessonNamed(QStringLiteral("快速体验课"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QVERIFY(item("videoPage"));
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture());
        QVERIFY(waitForPagesSettled(window()));
        waitForViewSettled();
        const QRect frame = videoRect();
        QVERIFY(frame.width() > 1000);
        const QImage opened = grab(window());
        saveScreenshot(opened, "lesson_opened_paused");
        // The test pattern's colour bars across the whole frame, not a black or shifted picture.
        QVERIFY2(colourBarsMismatch(opened).isEmpty(), qPrintable(colourBarsMismatch(opened)));
        QVERIFY(!c->isPlaying());
        QVERIFY(item("playButton"));

        // Double tap on the picture: plays once the tap window has closed.
        const QPoint middle = frame.center();
        fingerTap(middle);
        QTest::qWait(150);
        fingerTap(middle);
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 5000);
        QTRY_VERIFY(!item("playButton"));
        // At rest the picture goes straight into the window, under the decorations.
        QTRY_VERIFY(item("lessonVideoOutput")->property("drawingIntoWindow").toBool());
        QVERIFY(waitForPicture(picturesSoFar(), 3));
        const QImage playing = grab(window());
        saveScreenshot(playing, "lesson_playing");
        QVERIFY2(colourBarsMismatch(playing).isEmpty(), qPrintable(colourBarsMismatch(playing)));

        // The first 4-second segment runs into the second on its own.
        const int before = picturesSoFar();
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 1, 10000);
        QTRY_VERIFY(item("videoPage")->property("currentKey").toString().startsWith("video_1_"));
        QVERIFY(waitForPicture(before, 5));
        QTRY_VERIFY_WITH_TIMEOUT(c->showFinish(), 15000);
        QTRY_VERIFY(item("finishedOverlay"));
        // The last picture stays under the overlay's 70 % black veil.
        QTRY_VERIFY2(colourBarsMismatch(grab(window()), 0.3).isEmpty(), qPrintable(colourBarsMismatch(grab(window()), 0.3)));
        saveScreenshot(grab(window()), "lesson_finished");

        click("overlaySecondButton"); // "返回"
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        // A lesson of videos only showed no formula: the engine never started.
        QVERIFY(!TexService::instance()->isStarted());
    }

    // From one video segment to the next and back: while the next segment's view slides in, the picture stays on
    // screen (the last one, then the next entry's first), never the black page between the two views.
    void aSegmentChangeKeepsThePictureOnScreen_data()
    {
        addWindowSizes();
    }

    void aSegmentChangeKeepsThePictureOnScreen()
    {
        QFETCH(QSize, size);
        if (lesson()) // left open by a failed row
            backHome();
        resizeTo(size.width(), size.height());
        openLessonNamed(QStringLiteral("分数的初步认识"));
        VideoPageController *c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture());
        QVERIFY(waitForPagesSettled(window()));
        waitForViewSettled();
        for (const int to : {1, 0}) {
            if (to == 1)
                c->nextVideo();
            else
                c->previousVideo();
            QCOMPARE(c->seekIndex(), to);
            QElapsedTimer clock;
            clock.start();
            int sample = 0;
            // The switch takes 800 ms; every picture grabbed meanwhile and just after shows the test pattern.
            while (clock.elapsed() < 1100) {
                const QImage shot = grab(window());
                if (sample == 2)
                    saveScreenshot(shot, QString("lesson_segment_change_%1_%2").arg(to).arg(size.width()));
                const QString mismatch = colourBarsMismatch(shot);
                QVERIFY2(mismatch.isEmpty(), qPrintable(QString("%1 ms after the step: %2").arg(clock.elapsed()).arg(mismatch)));
                ++sample;
                QTest::qWait(20);
            }
            QTRY_VERIFY(item("videoPage")->property("currentKey").toString().startsWith(QString("video_%1_").arg(to)));
            waitForViewSettled();
            // The new surface has the picture now.
            QVERIFY(colourBarsMismatch(grab(window())).isEmpty());
        }
        backHome();
        resizeTo(1920, 1080);
    }

    // The seek overlay's texts (segment name, target time over length) stand on a dark plate of their own: readable
    // over the brightest picture, at both sizes.
    void theSeekOverlayIsReadable_data()
    {
        addWindowSizes();
    }

    void theSeekOverlayIsReadable()
    {
        QFETCH(QSize, size);
        if (lesson())
            backHome();
        resizeTo(size.width(), size.height());
        openLessonNamed(QStringLiteral("分数的初步认识"));
        QTRY_COMPARE_WITH_TIMEOUT(lesson()->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture());
        waitForViewSettled();
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingOverlay::instance()->isVisible(), 5000);
        const QRect frame = videoRect();
        const QPoint from(frame.center().x() - frame.width() / 6, frame.center().y());
        fingerDrag(from, QPoint(frame.width() / 8, 0), 8, false);
        QTRY_VERIFY(item("seekOverlay"));
        QVERIFY(waitForFrames(window(), 2));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("lesson_seek_texts_%1").arg(size.width()));
        const QStringList faults = unreadableTexts(item("seekOverlay"), shot);
        // The time is drawn in cyan and white; what lies behind it keeps both at 4.5 : 1.
        const QRect time = sceneRect(item("seekTime"));
        QTest::touchEvent(window(), m_touch).release(0, from + QPoint(frame.width() / 8, 0));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        const QColor behind = medianColour(shot, time);
        for (const QColor &ink : {QColor("#1EF9FF"), QColor(Qt::white)})
            QVERIFY2(contrastRatio(ink, behind) >= 4.5,
                     qPrintable(QString("%1 on %2: %3").arg(ink.name(), behind.name()).arg(contrastRatio(ink, behind))));
        QVERIFY(pixelsNear(shot, time, QColor("#1EF9FF"), 60) > 10);
        backHome();
        resizeTo(1920, 1080);
    }

    // A lesson that is slow to load shows it at a size a class can see: the animated picture scaled up, and the
    // lesson's name under it, from the tap on the class on.
    void aSlowLessonLoadShowsTheLessonsName_data()
    {
        addWindowSizes();
    }

    void aSlowLessonLoadShowsTheLessonsName()
    {
        QFETCH(QSize, size);
        if (lesson())
            backHome();
        resizeTo(size.width(), size.height());
        QVERIFY(m_service->setFailure("lesson", "slow", {{"delay_ms", 3000}}));
        openLessonNamed(QStringLiteral("快速体验课"));
        QTRY_VERIFY(LoadingOverlay::instance()->isVisible());
        QVERIFY(waitForPagesSettled(window()));
        QVERIFY(waitForFrames(window(), 3));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("lesson_loading_%1").arg(size.width()));
        QVERIFY(lesson()->loadState() == VideoPageController::Loading);
        QQuickItem *picture = item("loadingPicture");
        QQuickItem *caption = item("loadingCaption");
        QVERIFY(picture && caption);
        QVERIFY2(caption->property("text").toString().endsWith(QStringLiteral("快速体验课")),
                 qPrintable(caption->property("text").toString()));
        QVERIFY2(lightestColour(shot, sceneRect(caption)).lightness() > 240, "the lesson's name is drawn");
        // The picture's coloured dots at the scaled-up size: many pixels of its cyan and red in its box.
        const QRect box = sceneRect(picture);
        const int cyan = pixelsNear(shot, box, QColor(0x46, 0xF6, 0xDA), 60);
        const int red = pixelsNear(shot, box, QColor(0xFF, 0x33, 0x5A), 60);
        const int enough = int(DesignScale::instance()->r(212) * DesignScale::instance()->r(152)) / 60;
        QVERIFY2(cyan + red > enough, qPrintable(QString("%1 cyan, %2 red, %3 wanted").arg(cyan).arg(red).arg(enough)));
        const QStringList faults = unreadableTexts(visibleItem(window(), "loadingCard"), shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        QVERIFY(m_service->clearFailure("lesson"));
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingOverlay::instance()->isVisible(), 15000);
        backHome();
        resizeTo(1920, 1080);
    }

    // A video that cannot be fetched: the indicator goes and the screen says so over the video, with a retry that
    // falls back to the other quality; the lesson stays usable and steps on.
    void brokenVideoLeavesTheLessonUsable()
    {
        // Read ahead by the lessons before, the video would come from the disk.
        clearReadAhead();
        QVERIFY(m_service->setFailure("hd", "notfound"));
        openLessonNamed(QStringLiteral("快速体验课"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingOverlay::instance()->isVisible(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("videoFailedOverlay"), 10000);
        QCOMPARE(item("videoFailedOverlay")->property("message").toString(), QString("视频加载失败"));
        waitForOverlay("videoFailedOverlay");
        checkFailureScreen("overlaySecondButton", "lesson_video_failed");

        // Retry: HD is still missing, SD is served.
        const int failedPictures = picturesSoFar();
        click("overlaySecondButton");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isHD(), 10000);
        QVERIFY(waitForPicture(failedPictures, 1));
        QTRY_VERIFY(!item("videoFailedOverlay"));
        QVERIFY(!c->videoRecovery()->failed());
        saveScreenshot(grab(window()), "lesson_video_retried");
        QVERIFY(m_service->clearFailure("hd"));
        const int before = picturesSoFar();
        twoFingerSwipe(window(), m_touch, videoRect().center(), -400, 8);
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 1, 5000);
        QVERIFY(waitForPicture(before, 1));
        backHome();
    }

    // Steps faster than anyone taps, a definition switch with a step inside its delay, and a lesson left before it
    // has loaded: nothing breaks and the next lesson opens normally.
    void rapidStepsAndEarlyClose()
    {
        openLessonNamed(QStringLiteral("分数的初步认识"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        for (int i = 0; i < 10; ++i) {
            if (i % 3 == 2)
                c->previousVideo();
            else
                c->nextVideo();
            QTest::qWait(100);
        }
        // Lesson 101: video, video, activity, exercise, video, activity, video. Seven forward, three back: the
        // fifth segment (a video), switched to SD while it loads, then on to the activity after it, which pauses
        // the player on the video's entry.
        QCOMPARE(c->seekIndex(), 4);
        QVERIFY(c->isHD());
        c->changeQuality();
        QTest::qWait(300);
        c->nextVideo();
        QCOMPARE(c->seekIndex(), 5);
        QVERIFY(!c->isHD());
        Player *player = c->player();
        QVERIFY(player);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentIndex(), 4, 5000);
        QVERIFY2(player->playlist().value(4).endsWith("/sd/videos/l101_lecture2.mp4"),
                 qPrintable(player->playlist().value(4)));
        QTRY_VERIFY(!player->isPlaying());
        QTRY_VERIFY(item("videoPage")->property("currentKey").toString().startsWith("answer_"));
        backHome();

        // Left during the fixed delay before the lesson is asked for.
        openLessonNamed(QStringLiteral("快速体验课"));
        QTest::qWait(200);
        QVERIFY(LoadingOverlay::instance()->isVisible());
        backHome();
        QVERIFY(!LoadingOverlay::instance()->isVisible());
        openLessonNamed(QStringLiteral("快速体验课"));
        c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture(picturesSoFar(), 1));
        backHome();
    }

    // Touch on the video surface of a longer lesson.
    void videoSurfaceGestures()
    {
        openLessonNamed(QStringLiteral("分数的初步认识"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture());
        const QRect frame = videoRect();

        // Play by the play button, then a double tap pauses and brings the button back.
        // (Generous limits: a loaded two-core machine has taken more than five seconds here.)
        click("playButton");
        QTRY_VERIFY_WITH_TIMEOUT(c->isPlaying(), 15000);
        fingerTap(frame.center());
        QTest::qWait(120);
        fingerTap(frame.center());
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPlaying(), 15000);
        QTRY_VERIFY(item("playButton"));
        // The button over the red bar: its white glyph is there, and the bars around it.
        QQuickItem *button = item("playButton");
        QTRY_VERIFY(button->opacity() > 0.99 && qAbs(button->scale() - 0.5) < 0.01);
        const QImage paused = grab(window());
        saveScreenshot(paused, "lesson_paused_play_button");
        const QColor glyph = lightestColour(paused, sceneRect(button));
        QVERIFY2(glyph.red() > 200 && glyph.green() > 200 && glyph.blue() > 200, qPrintable(glyph.name()));
        QVERIFY2(colourBarsMismatch(paused).isEmpty(), qPrintable(colourBarsMismatch(paused)));

        // Upwards on the right half: the volume indicator with its percentage, a dark card in the middle.
        fingerDrag(QPoint(frame.right() - 300, frame.center().y()), QPoint(0, -40), 6, false);
        QTRY_VERIFY(item("volumeIndicator"));
        const QImage volume = grab(window());
        saveScreenshot(volume, "lesson_volume");
        const QRect card = sceneRect(item("volumeIndicator"));
        const QRect cardEdge(card.x() + 4, card.y() + card.height() / 2 - 10, qMax(4, card.width() / 12), 20);
        QVERIFY2(averageColour(volume, cardEdge).lightness() < averageColour(paused, cardEdge).lightness() * 0.7,
                 qPrintable(averageColour(volume, cardEdge).name() + " over " + averageColour(paused, cardEdge).name()));
        QTest::touchEvent(window(), m_touch).release(0, QPoint(frame.right() - 300, frame.center().y() - 40));
        QTRY_VERIFY_WITH_TIMEOUT(!item("volumeIndicator"), 2000);

        // Sideways: the seek overlay while the finger is down.
        fingerDrag(QPoint(frame.center().x() - 300, frame.center().y()), QPoint(200, 0), 8, false);
        QTRY_VERIFY(item("seekOverlay"));
        QCOMPARE(item("seekSegmentName")->property("text").toString(), QStringLiteral("情境导入：分披萨"));
        // The picture under the overlay's 30 % black veil.
        QTRY_VERIFY2(colourBarsMismatch(grab(window()), 0.7).isEmpty(), qPrintable(colourBarsMismatch(grab(window()), 0.7)));
        saveScreenshot(grab(window()), "lesson_seek_overlay");
        QTest::touchEvent(window(), m_touch).release(0, QPoint(frame.center().x() - 100, frame.center().y()));
        QTRY_VERIFY(!item("seekOverlay"));

        // Two fingers to the left: one step to the next segment, its name in a toast.
        QTest::qWait(700);
        const int before = picturesSoFar();
        twoFingerSwipe(window(), m_touch, QPoint(frame.center().x() + 200, frame.center().y() - 100), -400, 12);
        QTRY_COMPARE(c->seekIndex(), 1);
        QTest::qWait(300);
        QCOMPARE(c->seekIndex(), 1);
        QTRY_VERIFY(!ToastModel::instance()->entries().isEmpty()
                    && ToastModel::instance()->entries().last().message == QStringLiteral("知识精讲：认识几分之一"));
        QVERIFY(waitForPicture(before, 5));
        // The new view has slid in over the old one: the next entry's pattern fills the frame again.
        QTRY_VERIFY2(colourBarsMismatch(grab(window())).isEmpty(), qPrintable(colourBarsMismatch(grab(window()))));
        saveScreenshot(grab(window()), "lesson_after_swipe");
    }

    // Long press: the ring at the finger, held one second more the catalog beside it.
    void longPressOpensRingThenCatalog()
    {
        VideoPageController *c = lesson();
        QVERIFY(c);
        const QPoint at = videoRect().center() + QPoint(-500, -100);
        // The order is recorded as it happens: on a loaded machine the test may first look after
        // the catalog has already replaced the ring.
        QStringList shown;
        const auto ring = connect(c, &VideoPageController::toolVisibleChanged, this, [&] {
            if (c->toolVisible())
                shown << "ring";
        });
        const auto catalog = connect(c, &VideoPageController::catalogVisibleChanged, this, [&] {
            if (c->catalogVisible())
                shown << "catalog";
        });
        QTest::touchEvent(window(), m_touch).press(0, at);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 5000);
        QCOMPARE(shown.first(), QString("ring"));
        QCOMPARE(c->toolPosition().toPoint(), at);
        if (c->toolVisible())
            saveScreenshot(grab(window()), "lesson_tool_ring");
        QTRY_VERIFY_WITH_TIMEOUT(c->catalogVisible(), 5000);
        QCOMPARE(shown, (QStringList{"ring", "catalog"}));
        disconnect(ring);
        disconnect(catalog);
        QVERIFY(!c->toolVisible());
        // Placed right of the finger: it fits there.
        QCOMPARE(c->catalogPosition().x(), qreal(at.x()));
        QTest::touchEvent(window(), m_touch).release(0, at);
        // The panel's dark greys (its box and the list's gradient) over the colour bars, which have no grey.
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = item("catalogPanel")) && panel->opacity() > 0.999);
        const QRect panelArea = sceneRect(panel).adjusted(4, 4, -4, -4);
        const auto greys = [&](const QImage &image) {
            int n = 0;
            for (int y = panelArea.top(); y <= panelArea.bottom(); y += 2)
                for (int x = panelArea.left(); x <= panelArea.right(); x += 2) {
                    const QColor p = image.pixelColor(x, y);
                    n += p.hsvSaturation() < 50 && p.lightness() > 30 && p.lightness() < 90;
                }
            return n * 4;
        };
        QImage shot;
        QTRY_VERIFY2((shot = grab(window()), greys(shot) * 2 > panelArea.width() * panelArea.height()),
                     qPrintable(QString::number(greys(shot))));
        saveScreenshot(shot, "lesson_catalog");
        // A single tap elsewhere closes it once the tap window has passed.
        fingerTap(videoRect().center() + QPoint(400, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!c->catalogVisible(), 3000);
    }

    void slideModeShowsTheCover()
    {
        VideoPageController *c = lesson();
        QVERIFY(c);
        // Back on the first segment (a video with a slide), held still so it does not run into the activity.
        c->previousVideo(true);
        c->player()->pause();
        QTRY_VERIFY(item("videoPage")->property("currentKey").toString().startsWith("video_0_"));
        c->changeToImage();
        QTRY_VERIFY2_WITH_TIMEOUT(item("slideImage"), qPrintable(item("videoPage")->property("currentKey").toString()
                                                   + " ppt=" + QString::number(c->isPPT())), 10000);
        QQuickItem *slide = item("slideImage");
        QTRY_VERIFY_WITH_TIMEOUT(slide->property("status").toInt() == 1 /* Ready */, 10000);
        waitForViewSettled();
        const QImage shot = grab(window());
        saveScreenshot(shot, "lesson_slide");
        QVERIFY(item("slideLogo"));
        // The first segment's slide is taller than the screen: it scrolls.
        QQuickItem *area = item("slideArea");
        QVERIFY(area->property("contentHeight").toReal() > area->height());
        QMetaObject::invokeMethod(area, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -3000));
        QTRY_VERIFY(area->property("contentY").toReal() > 0);
        QVERIFY(distinctColours(shot, slide->mapRectToScene(QRectF(0, 0, slide->width(), 300)).toRect()) > 10);
        // A double tap on the slide does nothing to the player; a triple tap opens the closable timer.
        const QPoint middle(window()->width() / 2, window()->height() / 2);
        fingerTap(middle);
        QTest::qWait(100);
        fingerTap(middle);
        QTest::qWait(100);
        fingerTap(middle);
        QTRY_VERIFY(c->timerVisible());
        QVERIFY(c->timerClosable());
        QCOMPARE(c->countdownSeconds(), 180);
        QVERIFY(!c->isPlaying());
        backHome();
    }

    // The exercise segment: its view under the countdown panel in seven-segment digits, the play button counting
    // on screen, a drag that stops short of the right edge, the panel at 1366 x 768, and "下一环节" on to the video
    // after it, which takes the panel away.
    void exerciseSegmentWithCountdownPanel()
    {
        openLessonNamed(QStringLiteral("分数的初步认识"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        // Two videos and an activity come first; the exercise (120 s) is the fourth segment.
        for (int i = 0; i < 3; ++i) {
            c->nextVideo();
            QTest::qWait(150);
        }
        QCOMPARE(c->seekIndex(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(item("exerciseNextButton"), 5000);
        QTRY_VERIFY(item("timerPanel"));
        QVERIFY(!item("timerClose"));
        QQuickItem *panel = item("timerPanel");
        const qreal scale = window()->width() / 1920.0;
        QTRY_COMPARE(panel->x(), (window()->width() - 890 * scale) / 2);
        waitForViewSettled();
        const QImage stopped = grab(window());
        saveScreenshot(stopped, "lesson_exercise_timer");

        // Lit segments (#D9FF10) in every cell of "02:00"; the middle segment of a "0" is unlit: there the faint
        // 8 shows, lighter than the cell around it and not lime.
        const auto cell = [this](int i) {
            QQuickItem *it = item(qPrintable(QStringLiteral("timerCell%1").arg(i)));
            return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toRect() : QRect();
        };
        const auto lime = [](const QImage &image, const QRect &r) {
            int n = 0;
            for (int y = r.top() + r.height() / 8; y < r.bottom() - r.height() / 8; ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    if (p.red() > 180 && p.green() > 215 && p.blue() < 110)
                        ++n;
                }
            return n;
        };
        int litBefore[4];
        for (int i = 0; i < 4; ++i) {
            QVERIFY(cell(i).width() > 100);
            litBefore[i] = lime(stopped, cell(i));
            QVERIFY2(litBefore[i] > 1000, qPrintable(QString::number(litBefore[i])));
        }
        const QRect zero = cell(3);
        const QColor faint = averageColour(stopped, QRect(zero.center() - QPoint(3, 3), QSize(7, 7)));
        // Beside the digit at the same height (the body's gradient runs downwards).
        const QColor bare = averageColour(stopped, QRect(QPoint(zero.left() + 3, zero.center().y() - 3), QSize(5, 7)));
        QVERIFY2(faint.lightness() > bare.lightness() + 3, qPrintable(faint.name() + " over " + bare.name()));
        QVERIFY(!(faint.red() > 180 && faint.green() > 215 && faint.blue() < 110));

        // Taps on the panel are the panel's, not the lesson's: three of them are no triple tap.
        const QPoint onBody = panel->mapToScene(QPointF(400 * scale, 500 * scale)).toPoint();
        for (int i = 0; i < 3; ++i) {
            fingerTap(onBody);
            QTest::qWait(80);
        }
        QTest::qWait(700);
        QVERIFY(!c->timerClosable());
        QCOMPARE(c->countdownSeconds(), 120);

        // Play: a second later "01:59" — the "2" became a "1" (fewer lit segments), the zeros a 5 and a 9.
        click("timerPlayPause");
        QTRY_VERIFY(!c->exerciseCountdown()->isPaused());
        QTRY_COMPARE_WITH_TIMEOUT(c->exerciseCountdown()->remainingSeconds(), 119, 3000);
        const QImage running = grab(window());
        saveScreenshot(running, "lesson_exercise_timer_running");
        QVERIFY(lime(running, cell(1)) < litBefore[1] * 2 / 3);
        QVERIFY(lime(running, cell(3)) > litBefore[3] * 3 / 4);
        QVERIFY(lime(running, cell(2)) != litBefore[2]);

        // Dragged by the mouse far to the right: it stops with its right edge on the screen's, buttons in reach.
        const QPoint grip = panel->mapToScene(QPointF(60 * scale, 120 * scale)).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, {}, grip);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(window(), grip + QPoint(i * 100, 0));
            QTest::qWait(16);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, grip + QPoint(1200, 0));
        QTRY_COMPARE(panel->x(), window()->width() - panel->width());
        saveScreenshot(grab(window()), "lesson_exercise_timer_dragged");

        // From 100 minutes on the first cell holds two digits and grows to fit them; the row stays on the body.
        c->exerciseCountdown()->open(100 * 60 + 30);
        c->exerciseCountdown()->centre(window()->size(), panel->size());
        QTRY_VERIFY(cell(0).width() > cell(1).width() + 60);
        const QImage hundred = grab(window());
        saveScreenshot(hundred, "lesson_exercise_timer_100_minutes");
        QQuickItem *body = item("timerBody");
        const QRect bodyRect = body->mapRectToScene(QRectF(0, 0, body->width(), body->height())).toRect();
        QVERIFY(bodyRect.contains(cell(0)) && bodyRect.contains(cell(3)));
        QVERIFY(lime(hundred, cell(0)) > litBefore[0]);

        // The smaller screen: closed and opened again, the panel is centred and laid out at that scale.
        window()->setGeometry(0, 0, 1366, 768);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(1366));
        c->setTimerVisible(false);
        QTRY_VERIFY(!item("timerPanel"));
        c->openTimerSwitch();
        QTRY_VERIFY(item("timerPanel"));
        QTRY_COMPARE(item("timerPanel")->x(), (1366 - 890 * 1366 / 1920.0) / 2);
        QImage small;
        QTRY_VERIFY2((small = grab(window()), lime(small, cell(1)) > 400), qPrintable(QString::number(lime(small, cell(1)))));
        saveScreenshot(small, "lesson_exercise_timer_1366");
        window()->setGeometry(0, 0, 1920, 1080);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(1920));

        // "下一环节": on to the lecture video; the panel goes.
        click("exerciseNextButton");
        QTRY_COMPARE(c->seekIndex(), 4);
        QTRY_VERIFY(!c->timerVisible());
        QTRY_VERIFY(!item("timerPanel"));
        QTRY_VERIFY(!ToastModel::instance()->entries().isEmpty()
                    && ToastModel::instance()->entries().last().message == QStringLiteral("知识精讲：分数的大小比较"));
        QTRY_VERIFY(item("videoPage")->property("currentKey").toString().startsWith("video_4_"));
        backHome();
    }

    // The video surface's furniture: the progress line ends round where its fill stops (square ends would colour
    // the top row up to the same column as the middle rows), the feedback icon sits on the play button's centre, and
    // offsets from the bottom follow the window's height.
    void videoSurfaceLayout()
    {
        openLessonNamed(QStringLiteral("快速体验课"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(waitForPicture());
        c->player()->play();
        QTRY_VERIFY_WITH_TIMEOUT(c->position() >= 2000, 8000);
        c->player()->pause();
        QTRY_VERIFY_WITH_TIMEOUT(item("playButton"), 3000);
        QTRY_VERIFY(item("playButton")->opacity() > 0.99 && qAbs(item("playButton")->scale() - 0.5) < 0.01);

        QQuickItem *bar = item("videoProgress");
        QVERIFY(bar);
        const double progress = bar->property("progress").toDouble();
        QVERIFY2(progress > 0.2 && progress < 0.9, qPrintable(QString::number(progress)));
        const QImage shot = grab(window());
        saveScreenshot(shot, "lesson_progress_line");
        const QRectF line = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QCOMPARE(line.height(), 4.0);
        // The fill's colour at a column: the gradient laid over the whole width.
        auto fillAt = [&](int x) {
            const double t = qBound(0.0, (x + 0.5 - line.x()) / line.width(), 1.0);
            const QColor a = t < 0.5 ? QColor(0x2E, 0xF1, 0xE8) : QColor(0x43, 0xF6, 0xD5);
            const QColor b = t < 0.5 ? QColor(0x43, 0xF6, 0xD5) : QColor(0x72, 0xFF, 0xA9);
            const double u = t < 0.5 ? t * 2 : (t - 0.5) * 2;
            return QColor(int(a.red() + (b.red() - a.red()) * u), int(a.green() + (b.green() - a.green()) * u),
                          int(a.blue() + (b.blue() - a.blue()) * u));
        };
        auto filled = [&](int x, int y) {
            const QColor got = shot.pixelColor(x, y);
            const QColor want = fillAt(x);
            return qAbs(got.red() - want.red()) < 45 && qAbs(got.green() - want.green()) < 45
                   && qAbs(got.blue() - want.blue()) < 45;
        };
        const int end = int(line.x() + line.width() * progress);
        const int top = int(line.y());
        const int middle = top + 1;
        auto lastFilled = [&](int y) {
            int last = -1;
            for (int x = end - 12; x <= end + 3; ++x)
                if (filled(x, y))
                    last = x;
            return last;
        };
        QVERIFY(filled(end - 10, middle));
        QVERIFY(filled(end - 10, top));
        const int middleEnd = lastFilled(middle);
        const int topEnd = lastFilled(top);
        QVERIFY2(middleEnd >= end - 2, qPrintable(QString("%1 %2").arg(middleEnd).arg(end)));
        QVERIFY2(topEnd < middleEnd, qPrintable(QString("top %1, middle %2").arg(topEnd).arg(middleEnd)));

        for (const QSize size : {QSize(1920, 1080), QSize(1920, 900), QSize(1366, 768)}) {
            resizeTo(size.width(), size.height());
            QQuickItem *play = item("playButton");
            QVERIFY(play);
            QQuickItem *feedback = window()->findChild<QQuickItem *>("feedbackIcon");
            QVERIFY(feedback);
            const QPointF playCentre = play->mapToScene(QPointF(play->width() / 2, play->height() / 2));
            const QPointF feedbackCentre = feedback->mapToScene(QPointF(feedback->width() / 2, feedback->height() / 2));
            // Centring keeps to whole pixels.
            QVERIFY2(qAbs(playCentre.x() - feedbackCentre.x()) < 1 && qAbs(playCentre.y() - feedbackCentre.y()) < 1,
                     qPrintable(QString("play (%1, %2), feedback (%3, %4)")
                                    .arg(playCentre.x()).arg(playCentre.y())
                                    .arg(feedbackCentre.x()).arg(feedbackCentre.y())));
            // The button's own box in the frame (it is drawn scaled about its centre).
            const qreal hf = size.height() / 1080.0;
            const qreal wf = size.width() / 1920.0;
            QVERIFY(qAbs(play->parentItem()->height() - play->y() - play->height() - 30 * hf) < 1);
            QVERIFY(qAbs(play->x() - 30 * wf) < 1);
        }
        resizeTo(1920, 1080);
        // The feedback icon over the play button, mid-animation.
        fingerTap(videoRect().center());
        QTest::qWait(120);
        fingerTap(videoRect().center());
        QTRY_VERIFY_WITH_TIMEOUT(item("feedbackIcon"), 3000);
        // The pause glyph's pale red bars inside the icon, which neither the red bar of the pattern nor its stripes
        // have; the icon fades, so the first frame that shows it counts.
        const QRect icon = sceneRect(item("feedbackIcon"));
        const QRect core(icon.center() - QPoint(icon.width() / 5, icon.height() / 5), icon.size() * 2 / 5);
        const auto glyph = [&](const QImage &image) {
            int n = 0;
            for (int y = core.top(); y <= core.bottom(); ++y)
                for (int x = core.left(); x <= core.right(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    n += p.red() > 200 && p.green() > 80 && p.green() < 190 && p.blue() > 80 && p.blue() < 190;
                }
            return n;
        };
        QImage feedback;
        QTRY_VERIFY_WITH_TIMEOUT((feedback = grab(window()), glyph(feedback) > 40), 3000);
        saveScreenshot(feedback, "lesson_feedback_icon");
        backHome();
    }

    // A lesson the service refuses says why in the service's words, with a reload; one without segments says so
    // with only the way back.
    void loadFailureTexts()
    {
        const QString reason = QStringLiteral("本课内容正在更新，请稍后再试");
        QVERIFY(m_service->setFailure("lesson", "refuse", {{"errno", 5}, {"errmsg", reason}}));
        openLessonNamed(QStringLiteral("快速体验课"));
        VideoPageController *c = lesson();
        QVERIFY(c);
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::LoadFailed), 10000);
        OrderedJson arguments = c->routeArguments();
        QTRY_VERIFY(item("loadFailedOverlay"));
        QCOMPARE(item("overlayMessage")->property("text").toString(), reason);
        QVERIFY(item("overlayFirstButton"));
        waitForOverlay("loadFailedOverlay");
        checkFailureScreen("overlaySecondButton", "lesson_load_refused");
        QVERIFY(m_service->clearFailure("lesson"));
        backHome();

        arguments["lesson_id"] = 105;
        Navigator::instance()->pushNamed(QStringLiteral("video"), arguments);
        QTRY_VERIFY(lesson());
        c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::NoContent), 10000);
        QTRY_VERIFY(item("loadFailedOverlay"));
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingOverlay::instance()->isVisible(), 3000);
        QCOMPARE(item("overlayMessage")->property("text").toString(), QStringLiteral("本课暂无内容"));
        QVERIFY(!item("overlayFirstButton"));
        waitForOverlay("loadFailedOverlay");
        checkFailureScreen("overlaySecondButton", "lesson_no_content");
        click("overlaySecondButton");
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        QVERIFY(waitForPagesSettled(window()));
    }

    // A segment of a kind the program does not know says so, with its name and the ways on, instead of an empty
    // question screen; "下一环节" goes on to the video after it.
    void anUnknownSegmentIsShownAsUnsupported()
    {
        Navigator::instance()->pushNamed(QStringLiteral("video"),
                                         OrderedJson{{"class_id", 301}, {"no", 7}, {"lesson_id", 107}});
        QTRY_VERIFY(lesson());
        VideoPageController *c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        QVERIFY(c->stepNext(QString()));
        QTRY_VERIFY_WITH_TIMEOUT(item("unsupportedMessage"), 5000);
        QCOMPARE(item("unsupportedName")->property("text").toString(), QStringLiteral("直播连线：专家答疑"));
        QVERIFY(!item("questionTouchArea"));
        QVERIFY(waitForPagesSettled(window()));
        QTest::qWait(900); // the view's slide-in
        checkFailureScreen("unsupportedNextButton", "lesson_unsupported_segment");
        QVERIFY(item("unsupportedPreviousButton"));
        click("unsupportedNextButton");
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 2, 5000);
        QCOMPARE(c->contentView(), LessonNavigation::VideoSurface);
        QTRY_VERIFY(!item("unsupportedMessage"));
        backHome();
    }

    // While "index" is on its way the schedule card says it is loading, instead of lying empty; then the week shows.
    void scheduleLoadingIsShown()
    {
        // The home screen of the sign-in has its own "index" on the way.
        QTRY_VERIFY_WITH_TIMEOUT(!agent().isPending(QStringLiteral("index")), 10000);
        QVERIFY(m_service->setFailure("index", "slow", {{"delay_ms", 6000}, {"times", 1}}));
        Navigator::instance()->replaceAll(QStringLiteral("home"), OrderedJson{{"bgIndex", 0}});
        QTRY_VERIFY_WITH_TIMEOUT(item("scheduleLoading"), 5000);
        QVERIFY(waitForPagesSettled(window()));
        QVERIFY(!item("scheduleList"));
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
            resizeTo(size.width(), size.height());
            QQuickItem *loading = item("scheduleLoading");
            QVERIFY(loading);
            QVERIFY(waitForFrames(window(), 2));
            const QImage shot = grab(window());
            saveScreenshot(shot, "home_schedule_loading_" + QString::number(size.width()));
            // The white words under the spinner: a frosted card without them holds hardly a white pixel there.
            const QRect words = sceneRect(loading->childItems().last());
            int white = 0;
            for (int y = words.top(); y <= words.bottom(); ++y)
                for (int x = words.left(); x <= words.right(); ++x) {
                    const QColor p = shot.pixelColor(x, y);
                    white += p.red() > 240 && p.green() > 240 && p.blue() > 240;
                }
            QVERIFY2(white > words.width() * words.height() / 150, qPrintable(QString::number(white)));
        }
        resizeTo(1920, 1080);
        QTRY_VERIFY_WITH_TIMEOUT(item("scheduleList"), 15000);
        QVERIFY(!item("scheduleLoading"));
        QTRY_VERIFY(item("scheduleList")->property("count").toInt() > 7);
    }

    // "index" fails: the schedule card says so with a retry instead of showing an empty week; the retry loads it.
    void scheduleFailureOffersRetry()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!agent().isPending(QStringLiteral("index")), 10000);
        const int asked = int(m_service->requests("index").size());
        QVERIFY(m_service->setFailure("index", "html", {{"status", 502}}));
        Navigator::instance()->replaceAll(QStringLiteral("home"), OrderedJson{{"bgIndex", 0}});
        HomeController *home = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((home = InstanceRegistry::instance()->find<HomeController>()) && home->scheduleFailed(),
                                 10000);
        QTRY_VERIFY(item("scheduleFailure"));
        QVERIFY(!item("scheduleList"));
        // An error page of the server is told as the service's trouble, not the school's network.
        QCOMPARE(item("scheduleFailureReason")->property("text").toString(), HomeController::kReasonServer);
        QVERIFY(waitForPagesSettled(window()));
        checkFailureScreen("scheduleRetry", "home_schedule_failed");

        QVERIFY(m_service->clearFailure("index"));
        click("scheduleRetry");
        QTRY_VERIFY_WITH_TIMEOUT(item("scheduleList"), 10000);
        QVERIFY(!home->scheduleFailed());
        QVERIFY(!item("scheduleFailure"));
        QTRY_VERIFY(item("scheduleList")->property("count").toInt() > 7);
        QCOMPARE(int(m_service->requests("index").size()), asked + 2);
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiLesson test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_lesson.moc"
