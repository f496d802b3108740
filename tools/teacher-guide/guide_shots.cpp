// Takes the teacher's guide's screenshots from the real window against the demo service: the program is driven as a
// teacher would drive it (the form, the schedule, a long press, the ring, the board, the keys) and each screen the
// guide shows is saved into the folder given as the only argument. Run by tools/teacher-guide/make-screenshots.sh.
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/login/login_controller.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "resume/lesson_place.h"
#include "resume/lesson_resume.h"
#include "screens.h"
#include "utils/scheduler.h"
#include "utils/storage_service.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <stdexcept>

using namespace GuiSupport;

namespace {

// A step that did not come about: the run stops and says which.
struct NotThere : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class Guide
{
public:
    Guide(QString folder) : m_folder(std::move(folder)) {}

    void run()
    {
        registerScreens();
        m_touch = QTest::createTouchDevice();
        if (!m_service.isRunning())
            throw NotThere("the demo service: " + m_service.errorString().toStdString());
        QString why;
        m_app.reset(startProgram(m_service, &why));
        if (!m_app)
            throw NotThere(why.toStdString());
        signIn();
        lesson();
        failedVideo();
        resumeOffer();
    }

private:
    QQuickWindow *window() const { return m_app->window(); }
    static VideoPageController *controller() { return InstanceRegistry::instance()->find<VideoPageController>(); }
    void expect(bool done, const char *what)
    {
        if (!done)
            throw NotThere(what);
    }
    void waitUntil(const std::function<bool()> &done, const char *what, int timeoutMs = 15000)
    {
        expect(QTest::qWaitFor(done, timeoutMs), what);
    }
    QQuickItem *item(const char *name) { return shownItem(window(), QString::fromLatin1(name)); }
    void click(const char *name)
    {
        QQuickItem *it = item(name);
        expect(it, name);
        clickCentre(window(), it);
        QTest::qWait(100);
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(window(), k);
        QTest::qWait(100);
    }
    // What the window shows once it has drawn what was asked for, at 1280 × 720.
    void shot(const char *name)
    {
        waitForFrames(window(), 3);
        const QImage image = grab(window()).scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString path = QDir(m_folder).filePath(QString::fromLatin1(name) + QStringLiteral(".jpg"));
        expect(image.save(path, "JPG", 88), name);
        std::printf("%s\n", qPrintable(path));
    }
    QPoint ringPoint(qreal radius, qreal degrees)
    {
        QQuickItem *ring = item("toolRing");
        expect(ring, "the ring");
        const qreal a = qDegreesToRadians(degrees);
        return ring->mapToScene(QPointF(220 + radius * std::cos(a), 220 + radius * std::sin(a))).toPoint();
    }
    void openRing(QPoint at)
    {
        expect(mouseHoldUntil(window(), at, [] { return controller()->toolVisible(); }), "the ring");
        QTest::qWait(400);
    }
    void settled()
    {
        expect(waitForPagesSettled(window()), "the pages at rest");
        waitUntil([&] {
            QQuickItem *page = item("videoPage");
            auto *view = page ? page->property("currentView").value<QQuickItem *>() : nullptr;
            return !page || (view && view->opacity() > 0.999 && qAbs(view->x()) < 0.5);
        }, "the view at rest");
    }

    void signIn()
    {
        waitUntil([&] { return item("phoneField") && InstanceRegistry::instance()->find<LoginController>(); },
                  "the sign-in form");
        expect(waitForPagesSettled(window()), "the sign-in screen");
        auto *form = InstanceRegistry::instance()->find<LoginController>();
        form->phoneController()->setText(m_service.demoMobile());
        form->passwordController()->setText(m_service.demoPassword());
        QTest::qWait(600);
        shot("01-signin");
        click("signInButton");
        waitUntil([] { return Navigator::instance()->topName() == QLatin1String("home"); }, "the home screen");
        waitUntil([] {
            auto *home = InstanceRegistry::instance()->find<HomeController>();
            return home && home->scheduleReady();
        }, "the schedule");
        QTest::qWait(1500);
        expect(waitForPagesSettled(window()), "the home screen at rest");
        shot("02-schedule");
    }

    void lesson()
    {
        expect(openLessonNamed(window(), QStringLiteral("分数的初步认识")), "the lesson");
        waitUntil([] { return controller()->loadState() == VideoPageController::Loaded; }, "the lesson loaded");
        expect(waitForPicture(window()), "the first picture");
        settled();
        QTest::qWait(500);
        shot("03-lesson-hint");

        openRing(QPoint(1150, 520));
        shot("04-ring");
        key(Qt::Key_Escape);
        // Held on: the catalog replaces the ring.
        expect(mouseHoldUntil(window(), QPoint(700, 420), [] { return controller()->catalogVisible(); }, 5000),
               "the catalog");
        QTest::qWait(600);
        shot("05-catalog");
        key(Qt::Key_Escape);

        openRing(QPoint(1150, 520));
        click("ringFunction1");
        QTest::qWait(300);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, ringPoint(190, 292));
        waitUntil([&] {
            QQuickItem *page = item("videoToolPage");
            auto *tools = page ? page->property("tools").value<ToolOverlay *>() : nullptr;
            return tools && tools->isBoardOpen();
        }, "the board");
        QTest::qWait(300);
        mouseStroke(window(), QPoint(520, 640), QPoint(1000, 600), 20);
        mouseStroke(window(), QPoint(1000, 600), QPoint(1060, 760), 12);
        mouseStroke(window(), QPoint(560, 760), QPoint(900, 800), 16);
        shot("06-board");
        key(Qt::Key_Escape);

        openRing(QPoint(1150, 520));
        click("ringFunction5");
        waitUntil([&] { return item("timerPanel") != nullptr; }, "the timer");
        QTest::qWait(900);
        shot("07-timer");
        key(Qt::Key_Escape);

        key(Qt::Key_PageDown);
        key(Qt::Key_PageDown);
        waitUntil([&] { return item("letterTab_A") != nullptr; }, "the question screen");
        settled();
        QTest::qWait(1200);
        shot("08-question");
        Navigator::instance()->pop();
        waitUntil([] { return !controller(); }, "back home");
        expect(waitForPagesSettled(window()), "the home screen at rest");
    }

    void failedVideo()
    {
        m_service.setFailure(QStringLiteral("media"), QStringLiteral("notfound"));
        expect(openLessonNamed(window(), QStringLiteral("快速体验课")), "the short lesson");
        waitUntil([&] { return item("videoFailedOverlay") != nullptr; }, "the failed video");
        settled();
        QTest::qWait(800);
        shot("09-video-failed");
        m_service.clearFailure(QStringLiteral("media"));
        Navigator::instance()->pop();
        waitUntil([] { return !controller(); }, "back home");
        expect(waitForPagesSettled(window()), "the home screen at rest");
    }

    // A place as a crash would have left it, for the running class's lesson; then a sign-in of the same teacher.
    void resumeOffer()
    {
        const auto &days = InstanceRegistry::instance()->find<HomeController>()->lessonDaysJson();
        LessonPlace place;
        for (const auto &day : days)
            for (const auto &entry : day["lessons"])
                if (place.lesson.empty() && entry["lesson_id"] == 101)
                    place.lesson = {{"class_id", entry["class_id"]}, {"no", entry["no"]}, {"lesson_id", 101}};
        place.teacherId = StorageService::getInt(QStringLiteral("loginId")).value_or(0);
        place.segmentIndex = 1;
        place.savedAtMs = Scheduler::instance()->now().toMSecsSinceEpoch();
        expect(LessonPlaceFile().write(place), "the place written");
        InstanceRegistry::instance()->find<HomeController>()->logout();
        waitUntil([] { return Navigator::instance()->topName() == QLatin1String("login"); }, "signed out");
        expect(signInAsDemoTeacher(window(), m_service), "signed in again");
        waitUntil([] { return LessonResume::instance()->offerDialog() != nullptr; }, "the offer");
        expect(waitForDialogOpened(window()), "the offer opened");
        shot("10-resume-offer");
        click("dialogCancel");
    }

    QString m_folder;
    DemoService m_service;
    std::unique_ptr<QuorinApp> m_app;
    QPointingDevice *m_touch = nullptr;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorin-guide-shots <folder>\n");
        return 2;
    }
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    try {
        Guide(folder).run();
    } catch (const NotThere &missing) {
        std::fprintf(stderr, "quorin-guide-shots: not reached: %s\n", missing.what());
        return 1;
    }
    return 0;
}
