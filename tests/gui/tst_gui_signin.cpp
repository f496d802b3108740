// Sign-in to sign-out in the real window against the demo service: typing into the fields,
// the button's two looks, the home screen with the demo week, the sign-out dialog, and
// screenshots of both screens at two window sizes.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/login/login_controller.h"
#include "platform/mpv_library.h"
#include "screens.h"
#include "utils/agent.h"
#include "utils/config.h"
#include "utils/storage_service.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace GuiSupport;

class TstGuiSignIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;

    QQuickWindow *window() const { return m_app->window(); }

    // The visible item of that name on the page on top.
    QQuickItem *item(const char *name) const
    {
        const auto found = window()->findChildren<QQuickItem *>(name);
        for (QQuickItem *candidate : found)
            if (candidate->isVisible() && candidate->opacity() > 0.99)
                return candidate;
        return found.isEmpty() ? nullptr : found.last();
    }
    void click(const char *name)
    {
        QQuickItem *it = item(name);
        QVERIFY2(it, name);
        clickCentre(window(), it);
    }
    void resizeTo(int w, int h)
    {
        window()->showNormal();
        window()->setGeometry(0, 0, w, h);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(w));
        QTRY_COMPARE(DesignScale::instance()->windowHeight(), qreal(h));
        QVERIFY(waitForPagesSettled(window()));
    }
    // White glyphs of the big clock over the photographs: many near-white pixels where the time is drawn.
    void verifyClockDrawn(const QImage &shot)
    {
        QQuickItem *clock = item("loginClock");
        QVERIFY(clock);
        const QRect area = sceneRect(clock);
        const int white = pixelsWithin(shot, area, QColor(255, 255, 255), 10);
        QVERIFY2(white * 20 > area.width() * area.height(), qPrintable(QString::number(white)));
    }
    void verifyCardsDrawn(const QImage &shot)
    {
        QString why;
        QVERIFY2(scheduleCardsDrawn(window(), shot, &why), qPrintable(why));
    }
    QColor buttonColour()
    {
        QQuickItem *button = item("signInButton");
        const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        // Beside the label, inside the rounded ends.
        return averageColour(grab(window()), QRect(int(r.left() + r.width() * 0.12), int(r.center().y()) - 3, 12, 6));
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->pointProgramHere();
        m_app = new QuorinApp;
        QVERIFY(m_app->start());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        resizeTo(1920, 1080);
    }

    void cleanupTestCase() { delete m_app; }

    void signInByTyping()
    {
        QTRY_VERIFY(item("phoneField"));
        QVERIFY(waitForImages(window()->contentItem()));
        QVERIFY(waitForPagesSettled(window()));
        const QColor faded = buttonColour();
        QImage shot = grab(window());
        saveScreenshot(shot, "signin_login_1920");
        QString why;
        QVERIFY2(showsLoginLogo(window(), shot, &why), qPrintable(why));
        verifyClockDrawn(shot);
        // The player's library is not part of starting up: it is loaded once the teacher has signed in.
        QVERIFY(!MpvLibrary::isLoaded());

        click("phoneField");
        typeText(window(), m_service->demoMobile() + "99");  // the field stops at 11 characters
        QTest::keyClick(window(), Qt::Key_Return); // Enter moves on to the password
        typeText(window(), m_service->demoPassword());
        auto *form = InstanceRegistry::instance()->find<LoginController>();
        QVERIFY(form);
        QCOMPARE(form->phoneController()->text(), m_service->demoMobile());
        QCOMPARE(form->passwordController()->text(), m_service->demoPassword());
        QVERIFY(form->isPhoneValid() && form->isPasswordValid());
        QQuickItem *password = item("passwordFieldInput");
        QVERIFY(password && password->hasActiveFocus());
        QCOMPARE(password->property("displayText").toString(),
                 QString(m_service->demoPassword().size(), QChar(0x2022)));
        shot = grab(window());
        saveScreenshot(shot, "signin_login_typed_1920");
        // The typed number is drawn in white where the grey hint was.
        QQuickItem *phone = item("phoneFieldInput");
        QVERIFY(phone);
        QVERIFY2(lightestColour(shot, sceneRect(phone)).lightness() > 240,
                 qPrintable(lightestColour(shot, sceneRect(phone)).name()));
        const QColor full = buttonColour();
        // The faded button lets the photograph through; the ready one is the full red.
        QVERIFY2(full.red() > 230 && full.green() < 90 && faded != full,
                 qPrintable(faded.name() + " -> " + full.name()));

        click("signInButton");
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
    }

    void homeShowsTheDemoWeek()
    {
        HomeController *home = nullptr;
        QTRY_VERIFY((home = InstanceRegistry::instance()->find<HomeController>()));
        QTRY_VERIFY_WITH_TIMEOUT(home->scheduleReady(), 10000);
        QVERIFY(waitForPagesSettled(window()));
        QQuickItem *list = item("scheduleList");
        QVERIFY(list && list->isVisible());
        QVERIFY(list->property("count").toInt() > 7);
        QTRY_VERIFY_WITH_TIMEOUT(MpvLibrary::isLoaded(), 20000);
        // The week has classes before today's running one: the list scrolls to it once it has its rows.
        QTRY_VERIFY(list->property("contentY").toReal() > 0);
        QImage shot = grab(window());
        saveScreenshot(shot, "signin_home_1920");
        verifyCardsDrawn(shot);
        // The week's start: classes over (stamp, "课程完成") and today's running one.
        list->setProperty("contentY", list->property("originY"));
        shot = grab(window());
        saveScreenshot(shot, "signin_home_top_1920");
        verifyCardsDrawn(shot);
        const QList<QQuickItem *> stamps = visualItems(list, "completeStamp");
        QVERIFY(std::any_of(stamps.begin(), stamps.end(), [&](QQuickItem *stamp) {
            return stamp->isVisible() && sceneRect(list).contains(sceneRect(stamp));
        }));

        resizeTo(1366, 768);
        shot = grab(window());
        saveScreenshot(shot, "signin_home_1366");
        verifyCardsDrawn(shot);
        QVERIFY(QRect(QPoint(), window()->size()).contains(sceneRect(list)));
    }

    void signOutReturnsToTheLoginScreen()
    {
        click("signOutButton");
        QTRY_VERIFY(item("dialogConfirm"));
        QVERIFY(waitForDialogOpened(window()));
        QImage shot = grab(window());
        saveScreenshot(shot, "signin_home_dialog_1366");
        // The question in white on the dark panel, the confirm pill in its red.
        QQuickItem *content = item("dialogContent");
        QVERIFY(content);
        QVERIFY(lightestColour(shot, sceneRect(content)).lightness() > 240);
        QVERIFY(contrastRatio(Qt::white, dominantColour(shot, sceneRect(content))) >= 4.5);
        const QColor confirm = averageColour(shot, sceneRect(item("dialogConfirm")).adjusted(6, 4, -6, -4));
        QVERIFY2(confirm.red() > 200 && confirm.green() < 150, qPrintable(confirm.name()));
        click("dialogConfirm");
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("login"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!StorageService::getInt("loginId"), 10000);
        QVERIFY(waitForPagesSettled(window()));
        QVERIFY(waitForImages(window()->contentItem()));
        // The campus label stored at sign-in shows under the footer now.
        QQuickItem *auth = nullptr;
        QTRY_VERIFY((auth = item("loginAuthorization")) && auth->isVisible());
        QTRY_VERIFY(auth->property("text").toString().contains("西湖校区"));
        shot = grab(window());
        saveScreenshot(shot, "signin_login_1366");
        QVERIFY(lightestColour(shot, sceneRect(auth)).lightness() > 200);
        QString why;
        QVERIFY2(showsLoginLogo(window(), shot, &why), qPrintable(why));
        verifyClockDrawn(shot);
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiSignIn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_signin.moc"
