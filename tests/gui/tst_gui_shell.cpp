// The real window under a virtual display: start-up into the sign-in page, the window's
// set-up, and a dialog and both toast forms drawn over the page.
#include "app/design_scale.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/custom_dialog.h"
#include "components/toast.h"
#include "gui_support.h"
#include "screens.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

using namespace GuiSupport;

class TstGuiShell : public QObject
{
    Q_OBJECT

    QuorinApp *m_app = nullptr;

    QQuickWindow *window() const { return m_app->window(); }

    // A point on the design surface, in window coordinates.
    QPoint at(qreal x, qreal y) const
    {
        return QPoint(int(DesignScale::instance()->w(x)), int(DesignScale::instance()->h(y)));
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_app = new QuorinApp;
        QVERIFY(m_app->start());
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase() { delete m_app; }

    void startsOnTheSignInPageInAMaximisedWindow()
    {
        QCOMPARE(Navigator::instance()->topName(), QString("login"));
        QCOMPARE(Navigator::instance()->depth(), 1);
        QCOMPARE(window()->title(), QString("Quorin双师"));
        QVERIFY(!(window()->flags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window()->flags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window()->flags() & Qt::WindowCloseButtonHint);
        const QRect avail = window()->screen()->availableGeometry();
        QTRY_COMPARE(window()->size(), avail.size());
        QCOMPARE(DesignScale::instance()->windowWidth(), qreal(avail.width()));

        QTRY_VERIFY(distinctColours(grab(window()), QRect(QPoint(), window()->size())) > 50);
        saveScreenshot(grab(window()), "shell_login");
    }

    void dialogIsDrawnOverThePageAndCancelCloses()
    {
        bool confirmed = false;
        CustomDialog *dialog = showCustomDialog("取消", "确定要退出登录吗？", [&] { confirmed = true; });
        QPointer<CustomDialog> guard(dialog);
        QTest::qWait(1300); // the opening spring settles within its one-second run
        const QImage shot = grab(window());
        saveScreenshot(shot, "shell_dialog");

        // The confirm button: a red gradient pill right of centre, its bottom 39 above the panel's.
        const qreal panelLeft = (1920 - 547) / 2.0, panelTop = (1080 - 353) / 2.0;
        const qreal rowLeft = panelLeft + (547 - (164 * 2 + 20)) / 2.0;
        const qreal buttonsTop = panelTop + 353 - 39 - 42;
        // Sampled right of the label, where only the gradient shows.
        const QPoint confirmSample = at(rowLeft + 164 + 20 + 140, buttonsTop + 21);
        const QColor confirm = averageColour(shot, QRect(confirmSample - QPoint(6, 4), QSize(12, 8)));
        QVERIFY2(confirm.red() > 220 && confirm.green() < 140, qPrintable(confirm.name()));
        // The cancel button is a translucent white pill: lighter than the dimmed page around.
        const QPoint cancelCentre = at(rowLeft + 82, buttonsTop + 21);
        const QPoint cancelSample = at(rowLeft + 20, buttonsTop + 21);
        const QColor cancel = averageColour(shot, QRect(cancelSample - QPoint(6, 4), QSize(12, 8)));
        const QColor dimmed = averageColour(shot, QRect(at(100, 900), QSize(40, 40)));
        QVERIFY2(cancel.lightness() > dimmed.lightness() + 20,
                 qPrintable(cancel.name() + " vs " + dimmed.name()));

        QTest::mouseClick(window(), Qt::LeftButton, {}, cancelCentre);
        QTRY_VERIFY(!guard);
        QVERIFY(!confirmed);
        QCOMPARE(Navigator::instance()->depth(), 1);
    }

    void escapeDoesNotCloseAConfirmOnlyDialog()
    {
        bool confirmed = false;
        CustomDialog *dialog = showCustomDialog("", "登录已失效，请重新登录", [&] { confirmed = true; }, true, true);
        QPointer<CustomDialog> guard(dialog);
        QTest::qWait(1100);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at(100, 100)); // outside the panel
        QTest::qWait(500);
        QVERIFY(guard && dialog->isOpen());
        saveScreenshot(grab(window()), "shell_dialog_confirm_only");
        // The lone confirm button sits in the middle of the row.
        const qreal buttonsTop = (1080 - 353) / 2.0 + 353 - 39 - 42;
        QTest::mouseClick(window(), Qt::LeftButton, {}, at(960, buttonsTop + 21));
        QVERIFY(confirmed);
        QTRY_VERIFY(!guard);
    }

    void bothToastFormsAreDrawnNearTheTop()
    {
        const QImage before = grab(window());
        Toast::show("网络连接失败，请检查网络");
        QTest::qWait(1200);
        QImage shot = grab(window());
        saveScreenshot(shot, "shell_toast_standard");
        const QRect standardBox(960 - 273 / 2, 100, 273, 91);
        // The sign-in page behind slowly moves, so compare by how far colours are apart.
        auto distance = [&](const QImage &a, const QImage &b) {
            const QColor x = averageColour(a, standardBox), y = averageColour(b, standardBox);
            return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
        };
        const int shown = distance(shot, before);
        QVERIFY2(shown > 12, qPrintable(QString::number(shown)));

        QTest::qWait(3000); // the first one has gone
        const QImage between = grab(window());
        QVERIFY2(distance(between, before) * 3 < shown, qPrintable(QString::number(distance(between, before))));

        Toast::show("已是最后一节", false, 50, 200);
        QTest::qWait(1200);
        shot = grab(window());
        saveScreenshot(shot, "shell_toast_compact");
        // Left of the centred text, inside the rounded corners.
        const QRect compactBox(960 - 100 + 8, 100 + 12, 36, 26);
        // Translucent black darkens what is behind it.
        QVERIFY(averageColour(shot, compactBox).lightness() < averageColour(before, compactBox).lightness());
    }

    void layoutFollowsAWindowResize()
    {
        window()->showNormal();
        window()->setGeometry(0, 0, 1366, 768);
        QTRY_COMPARE(DesignScale::instance()->wf(), 1366 / 1920.0);
        QCOMPARE(DesignScale::instance()->hf(), 768 / 1080.0);
        QTest::qWait(300);
        saveScreenshot(grab(window()), "shell_login_1366");
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_shell.moc"
