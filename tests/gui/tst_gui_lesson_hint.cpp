// The first-lesson hint in the real window against the demo service: the first lesson on a machine says at the bottom
// of the picture how to reach the tools and how to play; the first click, touch or key takes it away for good (the
// next lesson, and the next start, show none). Looked at in 1920 × 1080, 1366 × 768 and 1280 × 1024.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/video/hint/lesson_hint.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/storage_service.h"

#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace GuiSupport;

class TstGuiLessonHint : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;
    QPointingDevice *m_touch = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    QQuickItem *hint() const { return shownItem(window(), "lessonHint"); }
    bool seen() const { return StorageService::getBool(LessonHint::kSeenKey).value_or(false); }

    void openLesson()
    {
        QVERIFY(openLessonNamed(window(), QStringLiteral("快速体验课")));
        QTRY_COMPARE_WITH_TIMEOUT(lesson()->loadState(), VideoPageController::Loaded, 10000);
        QVERIFY(waitForPicture(window()));
        QVERIFY(waitForPagesSettled(window()));
    }
    void backHome()
    {
        Navigator::instance()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
        QVERIFY(waitForPagesSettled(window()));
    }
    void resizeTo(int w, int h)
    {
        window()->setGeometry(0, 0, w, h);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(w));
        QTRY_COMPARE(grab(window()).size(), QSize(w, h));
    }
    // The hint's box is drawn where it lies: dark glass over the colour bars with white writing in it, inside the
    // picture, and the bars still there above it.
    void checkDrawn(const QString &name)
    {
        QQuickItem *box = shownItem(window(), "lessonHintBox");
        QVERIFY(box);
        QVERIFY(waitForFrames(window(), 2));
        const QImage shot = grab(window());
        saveScreenshot(shot, name);
        const QRect area = sceneRect(box);
        const QRect frame = videoRect(window());
        QVERIFY(frame.contains(area));
        QVERIFY(area.bottom() > frame.top() + frame.height() * 3 / 4);
        QVERIFY(qAbs(area.center().x() - frame.center().x()) <= 2);
        // Between the texts and the ends: the bars darkened to under a third.
        const QRect glass(area.left() + area.height() / 2, area.top() + area.height() / 8, area.height() / 3,
                          area.height() / 4);
        const QColor shade = averageColour(shot, glass);
        QVERIFY2(qMax(shade.red(), qMax(shade.green(), shade.blue())) < 110, qPrintable(shade.name()));
        QQuickItem *tools = shownItem(window(), "lessonHintTools");
        QVERIFY(pixelsNear(shot, sceneRect(tools), Qt::white, 60) > 20);
        QVERIFY(pixelsNear(shot, sceneRect(shownItem(window(), "lessonHintPlay")), Qt::white, 60) > 20);
        QVERIFY2(colourBarsMismatch(shot, frame).isEmpty(), qPrintable(colourBarsMismatch(shot, frame)));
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
    }
    void cleanupTestCase() { delete m_app; }

    // Whichever comes first takes the hint away: a click, a finger, a key.
    void goneAtTheFirstInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("click") << "click";
        QTest::newRow("touch") << "touch";
        QTest::newRow("key") << "key";
    }
    void goneAtTheFirstInput()
    {
        QFETCH(QString, input);
        // A machine that has not seen it.
        StorageService::remove(LessonHint::kSeenKey);
        openLesson();
        QTRY_VERIFY(hint());
        QTRY_COMPARE(hint()->opacity(), 1.0);
        QCOMPARE(shownItem(window(), "lessonHintTools")->property("text").toString(), QString("长按屏幕打开工具"));
        QCOMPARE(shownItem(window(), "lessonHintPlay")->property("text").toString(), QString("双击播放 / 暂停"));
        // It stays while nobody touches anything.
        QTest::qWait(1500);
        QVERIFY(hint());
        QVERIFY(!seen());
        if (input == "click") {
            checkDrawn("lesson_hint_1920");
            resizeTo(1366, 768);
            checkDrawn("lesson_hint_1366");
            // A 5 : 4 screen: the picture has black bands above and below, the hint stays on the picture.
            resizeTo(1280, 1024);
            checkDrawn("lesson_hint_1280x1024");
            resizeTo(1920, 1080);
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(1500, 300));
        } else if (input == "touch") {
            fingerTap(window(), m_touch, QPoint(400, 700));
        } else {
            QTest::keyClick(window(), Qt::Key_F5);
        }
        QTRY_VERIFY(!hint());
        QVERIFY(seen());
        QVERIFY(waitForFrames(window(), 2));
        saveScreenshot(grab(window()), "lesson_hint_gone_" + input);
        backHome();
    }

    // Once seen, never again on this machine: not in the next lesson, not after a restart.
    void neverAgain()
    {
        QVERIFY(seen());
        openLesson();
        QTest::qWait(1000);
        QVERIFY(!hint());
        backHome();
        StorageService::close();
        QCOMPARE(StorageService::init(), StorageService::InitResult::Ok);
        QVERIFY(seen());
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiLessonHint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_lesson_hint.moc"
