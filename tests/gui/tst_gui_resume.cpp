// A crash or a power cut costs one tap, in the real window against the demo service: the program is killed (SIGKILL)
// in the second segment of a lesson, started again on the same settings folder and signed in as the same teacher; it
// asks "继续上次的课程？" with the class and the lesson, and "继续" opens the lesson on that segment at the position the
// video had reached. "不用了" leaves nothing to offer again, another teacher is offered nothing, and returning from
// the lesson takes the place away.
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/custom_dialog.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/video/video_controller.h"
#include "platform/player.h"
#include "resume/lesson_place.h"
#include "resume/lesson_resume.h"
#include "screens.h"
#include "utils/storage_service.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

using namespace GuiSupport;

namespace {
const QString kLessonTitle = QStringLiteral("分数的初步认识");

VideoPageController *lesson()
{
    return InstanceRegistry::instance()->find<VideoPageController>();
}

// The first life, in a process of its own: signs in, opens the lesson, steps into its second segment with Page Down,
// lets it play for a few seconds and pauses it with K, waits until that place is on the disk, says "READY" and runs on until it
// is killed. Any other line on standard output is the reason it could not.
int firstLife(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    registerScreens();
    auto fail = [](const char *why) {
        std::printf("FAILED %s\n", why);
        std::fflush(stdout);
        return 1;
    };
    DemoService service;
    if (!service.isRunning())
        return fail("no demo service");
    QString why;
    QuorinApp *root = startSignedIn(service, &why);
    if (!root)
        return fail("no sign-in");
    QQuickWindow *window = root->window();
    if (!openLessonNamed(window, kLessonTitle))
        return fail("no lesson");
    if (!QTest::qWaitFor([] { return lesson() && lesson()->loadState() == VideoPageController::Loaded; }, 15000)
        || !waitForPicture(window) || !waitForPagesSettled(window))
        return fail("the lesson did not load");
    QTest::keyClick(window, Qt::Key_PageDown);
    if (!QTest::qWaitFor([] { return lesson()->seekIndex() == 1; }, 5000))
        return fail("no step");
    // A step plays the segment it lands on.
    if (!QTest::qWaitFor([] { return lesson()->isPlaying() && lesson()->position() >= 2500; }, 15000))
        return fail("the second segment did not play");
    QTest::keyClick(window, Qt::Key_K);
    const LessonPlaceFile file;
    if (!QTest::qWaitFor([&] {
            const auto place = file.read();
            return !lesson()->isPlaying() && place && place->segmentIndex == 1
                   && place->positionMs == lesson()->position() && place->positionMs >= 2500;
        }, 10000))
        return fail("the place was not written");
    std::printf("READY %lld\n", static_cast<long long>(lesson()->position()));
    std::fflush(stdout);
    return app.exec();
}
} // namespace

class TstGuiResume : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    QString offerText() const
    {
        CustomDialog *dialog = LessonResume::instance()->offerDialog();
        return dialog ? dialog->content() : QString();
    }
    // Signs the teacher out through the home controller.
    void signOut()
    {
        auto *home = InstanceRegistry::instance()->find<HomeController>();
        QVERIFY(home);
        home->logout();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("login"), 10000);
    }
    // The segment's view has slid in and stands still.
    void waitForViewSettled()
    {
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            QQuickItem *page = visibleItem(window(), "videoPage");
            auto *view = page ? page->property("currentView").value<QQuickItem *>() : nullptr;
            return view && view->opacity() > 0.999 && qAbs(view->x()) < 0.5;
        }(), 5000);
    }
    // The home screen's schedule has come, and a moment for an offer to show has passed.
    void waitForSchedule()
    {
        QTRY_VERIFY_WITH_TIMEOUT(InstanceRegistry::instance()->find<HomeController>()
                                     && InstanceRegistry::instance()->find<HomeController>()->scheduleReady(),
                                 10000);
        QTest::qWait(500);
    }
    // A place in the schedule's first class, for `teacher`.
    LessonPlace placeInSchedule(const nlohmann::ordered_json &days, qint64 teacher) const
    {
        LessonPlace place;
        for (const auto &day : days)
            for (const auto &entry : day["lessons"])
                if (place.lesson.empty())
                    place.lesson = {{"class_id", entry["class_id"]}, {"no", entry["no"]}, {"lesson_id", entry["lesson_id"]}};
        place.teacherId = teacher;
        place.segmentIndex = 1;
        place.segmentId = 0;
        place.savedAtMs = Scheduler::instance()->now().toMSecsSinceEpoch();
        return place;
    }

private slots:
    void initTestCase() { registerScreens(); }
    void cleanupTestCase() { delete m_app; }

    void killedInTheSecondSegment()
    {
        // Whatever an earlier run left in this test's settings folder.
        QVERIFY(LessonPlaceFile().clear());
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QCoreApplication::applicationFilePath(), {"--first-life"});
        QVERIFY(first.waitForStarted());
        // Its standard output also carries the service log; the verdict is a line of its own.
        QByteArray said;
        QVERIFY2(QTest::qWaitFor([&] {
                     while (first.canReadLine()) {
                         const QByteArray line = first.readLine();
                         if (line.startsWith("READY ") || line.startsWith("FAILED "))
                             said = line.trimmed();
                     }
                     return !said.isEmpty() || first.state() == QProcess::NotRunning;
                 }, 120000),
                 "the first life said nothing");
        QVERIFY2(said.startsWith("READY "), said.constData());
        const qint64 reached = said.mid(6).toLongLong();
        const auto written = LessonPlaceFile().read();
        QVERIFY(written);
        QCOMPARE(written->segmentIndex, 1);
        QCOMPARE(written->positionMs, reached);

        first.kill(); // SIGKILL: no sign-out, no clean-up
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        qInfo("first life killed (SIGKILL) in segment %d at %lld ms", written->segmentIndex,
              static_cast<long long>(written->positionMs));
        QVERIFY(LessonPlaceFile().read());

        // The second life: the same settings folder, the same teacher.
        StorageService::close();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QString why;
        m_app = startSignedIn(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(LessonResume::instance()->offerDialog(), 15000);
        QVERIFY(waitForDialogOpened(window()));
        QVERIFY2(offerText().startsWith("继续上次的课程？\n"), qPrintable(offerText()));
        QVERIFY2(offerText().contains(kLessonTitle), qPrintable(offerText()));
        QCOMPARE(LessonResume::instance()->offerDialog()->confirmText(), QString("继续"));
        QCOMPARE(LessonResume::instance()->offerDialog()->cancelText(), QString("不用了"));
        saveScreenshot(grab(window()), "resume_offer");

        clickCentre(window(), shownItem(window(), "dialogConfirm"));
        QTRY_VERIFY_WITH_TIMEOUT(lesson(), 10000);
        VideoPageController *c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), VideoPageController::Loaded, 15000);
        QTRY_COMPARE(c->seekIndex(), 1);
        QVERIFY(waitForPicture(window()));
        QTRY_VERIFY(visibleItem(window(), "videoPage")->property("currentKey").toString().startsWith("video_1_"));
        QTRY_COMPARE(c->player()->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(c->player()->positionMs() - reached) < 1000, 10000);
        // Paused there, the play button up, until the teacher plays on.
        QTest::qWait(500);
        QVERIFY(!c->isPlaying());
        QTRY_VERIFY(visibleItem(window(), "playButton"));
        QVERIFY(waitForPagesSettled(window()));
        waitForViewSettled();
        QVERIFY(waitForFrames(window(), 2));
        const QImage shot = grab(window());
        saveScreenshot(shot, "resume_second_segment");
        QVERIFY2(colourBarsMismatch(shot, videoRect(window())).isEmpty(),
                 qPrintable(colourBarsMismatch(shot, videoRect(window()))));
        QVERIFY(c->currentSegmentName().startsWith("知识精讲"));
        qInfo("second life: the offer taken, segment %d (%s) at %lld ms, paused", c->seekIndex(),
              qUtf8Printable(c->currentSegmentName()), static_cast<long long>(c->player()->positionMs()));

        // Returning from the lesson: nothing left to offer.
        Navigator::instance()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        LessonResume::instance()->writer().waitForDone();
        QVERIFY(!LessonPlaceFile().read());
    }

    // "不用了": the place goes, and the next sign-in asks nothing.
    void declined()
    {
        QVERIFY(m_app);
        const auto days = InstanceRegistry::instance()->find<HomeController>()->lessonDaysJson();
        const qint64 teacher = StorageService::getInt("loginId").value_or(0);
        signOut();
        QVERIFY(LessonPlaceFile().write(placeInSchedule(days, teacher)));
        QVERIFY(signInAsDemoTeacher(window(), *m_service));
        QTRY_VERIFY_WITH_TIMEOUT(LessonResume::instance()->offerDialog(), 15000);
        QVERIFY(waitForDialogOpened(window()));
        clickCentre(window(), shownItem(window(), "dialogCancel"));
        QTRY_VERIFY_WITH_TIMEOUT(!LessonResume::instance()->offerDialog(), 5000);
        LessonResume::instance()->writer().waitForDone();
        QVERIFY(!LessonPlaceFile().read());
        QCOMPARE(Navigator::instance()->topName(), QString("home"));
        QVERIFY(!lesson());
    }

    // Another teacher's place is not offered, and is kept for them.
    void anotherTeachersPlace()
    {
        QVERIFY(m_app);
        const auto days = InstanceRegistry::instance()->find<HomeController>()->lessonDaysJson();
        const qint64 teacher = StorageService::getInt("loginId").value_or(0);
        signOut();
        QVERIFY(LessonPlaceFile().write(placeInSchedule(days, teacher + 1)));
        QVERIFY(signInAsDemoTeacher(window(), *m_service));
        waitForSchedule();
        QVERIFY(!LessonResume::instance()->offerDialog());
        QVERIFY(!shownItem(window(), "customDialog"));
        QVERIFY(LessonPlaceFile().read());
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--first-life") == 0)
        return firstLife(argc, argv);
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiResume test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_resume.moc"
