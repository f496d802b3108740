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
#include <QTextLayout>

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
    void signOutIfSignedIn()
    {
        if (Navigator::instance()->topName() == QLatin1String("login"))
            return;
        click("signOutButton");
        QTRY_VERIFY(item("dialogConfirm"));
        QVERIFY(waitForDialogOpened(window()));
        click("dialogConfirm");
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("login"), 10000);
        QVERIFY(waitForPagesSettled(window()));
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

    // Every text of the sign-in screen (hints, footer, the authorisation line, clock, button) is at least 12 px and
    // stands out from what is behind it, and the authorisation line breaks between words, never inside "使用".
    void everyTextIsReadable_data()
    {
        addWindowSizes();
    }

    void everyTextIsReadable()
    {
        QFETCH(QSize, size);
        QCOMPARE(Navigator::instance()->topName(), QString("login"));
        resizeTo(size.width(), size.height());
        QVERIFY(waitForImages(window()->contentItem()));
        QVERIFY(waitForFrames(window(), 2));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("signin_texts_%1").arg(size.width()));
        QQuickItem *page = visibleItem(window(), "loginPage");
        QVERIFY(page);
        const QStringList faults = unreadableTexts(page, shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

        QQuickItem *auth = item("loginAuthorization");
        QVERIFY(auth && auth->isVisible());
        // Laid out as the line lays itself out: the same text, font and width.
        const QString text = auth->property("text").toString();
        QTextLayout layout(text, auth->property("font").value<QFont>());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(auth->width());
            lines << text.mid(line.textStart(), line.textLength()).remove(QChar(0x2060));
        }
        layout.endLayout();
        QCOMPARE(lines.size(), auth->property("lineCount").toInt());
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(!(lines[i - 1].endsWith(QChar(0x4F7F)) && lines[i].startsWith(QChar(0x7528))),
                     qPrintable(lines.join(" | ")));
        // Its glyphs are drawn (the joiners draw nothing of their own).
        QVERIFY(lightestColour(shot, sceneRect(auth)).lightness() > 200);
    }

    // A classroom screen without a keyboard: the page's own keys, opened by a click on a field's keyboard mark, fill
    // the number and the password with one mouse, and their 登录 signs in. The keys lie beside the form (the fields
    // stay in view), inside the window, their labels drawn. At both window sizes.
    void theFormCanBeFilledWithOneMouse_data()
    {
        addWindowSizes();
    }

    void theFormCanBeFilledWithOneMouse()
    {
        QFETCH(QSize, size);
        signOutIfSignedIn();
        resizeTo(size.width(), size.height());
        QVERIFY(waitForImages(window()->contentItem()));
        auto *form = InstanceRegistry::instance()->find<LoginController>();
        QVERIFY(form);
        form->phoneController()->clear();
        form->passwordController()->clear();
        QQuickItem *keys = window()->findChild<QQuickItem *>("signInKeys");
        QVERIFY(keys && !keys->isVisible());
        click("phoneFieldKeys");
        QTRY_VERIFY(keys->isVisible());
        const auto press = [&](const QString &label) {
            QQuickItem *key = nullptr;
            for (QQuickItem *candidate : visualItems(keys, "signInKey_" + label))
                if (candidate->isVisible())
                    key = candidate;
            QVERIFY2(key, qPrintable(label));
            clickCentre(window(), key);
        };
        QVERIFY(waitForFrames(window(), 2));
        QImage shot = grab(window());
        saveScreenshot(shot, QString("signin_keypad_%1").arg(size.width()));
        const QRect pad = sceneRect(keys);
        QVERIFY(QRect(QPoint(), size).contains(pad));
        QVERIFY(!pad.intersects(sceneRect(item("loginPanel"))));
        // Each digit's label is drawn on its key.
        for (QQuickItem *key : visualItems(keys, "signInKey_5") + visualItems(keys, "signInKey_0"))
            QVERIFY(lightestColour(shot, sceneRect(key)).lightness() > 240);
        QStringList faults = unreadableTexts(keys, shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

        for (const QChar digit : m_service->demoMobile() + "7")
            press(digit); // the twelfth digit finds the field full
        QCOMPARE(form->phoneController()->text(), m_service->demoMobile());
        press("删除");
        press(m_service->demoMobile().right(1));
        QCOMPARE(form->phoneController()->text(), m_service->demoMobile());
        press("下一项");
        QTRY_VERIFY(item("passwordFieldInput")->hasActiveFocus());
        QVERIFY(waitForFrames(window(), 2));
        shot = grab(window());
        saveScreenshot(shot, QString("signin_keyboard_%1").arg(size.width()));
        const QRect board = sceneRect(keys);
        QVERIFY2(QRect(QPoint(), size).contains(board), qPrintable(QString("%1 wide").arg(board.width())));
        QVERIFY(!board.intersects(sceneRect(item("loginPanel"))));
        QVERIFY(lightestColour(shot, sceneRect(visualItems(keys, "signInKey_q").value(0))).lightness() > 240);
        faults = unreadableTexts(keys, shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        // An upper-case letter and back, then the demo password.
        press("大写");
        press("Q");
        QCOMPARE(form->passwordController()->text(), QString("Q"));
        press("删除");
        press("小写");
        for (const QChar c : m_service->demoPassword())
            press(c);
        QCOMPARE(form->passwordController()->text(), m_service->demoPassword());
        QVERIFY(form->isPhoneValid() && form->isPasswordValid());
        press("登录");
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
    }

    // A slow sign-in shows that it is working: the button turns to "正在登录" with a spinning ring beside the label,
    // and a second tap sends nothing more. At both window sizes.
    void aSlowSignInShowsItIsWorking_data()
    {
        addWindowSizes();
    }

    void aSlowSignInShowsItIsWorking()
    {
        QFETCH(QSize, size);
        signOutIfSignedIn();
        resizeTo(size.width(), size.height());
        QVERIFY(waitForImages(window()->contentItem()));
        QVERIFY(m_service->reset());
        QVERIFY(m_service->setFailure("login", "slow", {{"delay_ms", 4000}}));
        auto *form = InstanceRegistry::instance()->find<LoginController>();
        QVERIFY(form);
        form->phoneController()->setText(m_service->demoMobile());
        form->passwordController()->setText(m_service->demoPassword());
        QTRY_VERIFY(form->isPhoneValid() && form->isPasswordValid());
        QQuickItem *spinner = item("signInSpinner");
        QVERIFY(spinner);
        // Where the ring will turn, the ready button is plain red.
        const QRect ring = sceneRect(spinner);
        QVERIFY(!spinner->isVisible());
        QCOMPARE(pixelsNear(grab(window()), ring, Qt::white, 90), 0);

        click("signInButton");
        QTRY_VERIFY(spinner->isVisible());
        QVERIFY(waitForFrames(window(), 3));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("signin_working_%1").arg(size.width()));
        QVERIFY2(pixelsNear(shot, ring, Qt::white, 90) > 6, qPrintable(QString::number(pixelsNear(shot, ring, Qt::white, 90))));
        QCOMPARE(item("signInLabel")->property("text").toString(), QString("正在登录"));
        // The label is drawn: white glyphs on the red button.
        QVERIFY(lightestColour(shot, sceneRect(item("signInLabel"))).lightness() > 240);
        click("signInButton");
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
        QCOMPARE(m_service->requests("login").size(), 1);
        QVERIFY(m_service->clearFailure("login"));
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
