// The application's brightness darkens the whole window through the root view's veil,
// which never takes the pointer.
#include "app/quorin_app.h"
#include "gui_support.h"
#include "platform/app_brightness.h"
#include "screens.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace GuiSupport;

class TstGuiBrightness : public QObject
{
    Q_OBJECT

    QuorinApp *m_app = nullptr;

private slots:
    void initTestCase()
    {
        registerScreens();
        m_app = new QuorinApp;
        QVERIFY(m_app->start());
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        QVERIFY(waitForImages(m_app->window()->contentItem()));
        QVERIFY(waitForPagesSettled(m_app->window()));
    }

    void cleanupTestCase()
    {
        AppBrightness::instance()->setBrightness(1);
        delete m_app;
    }

    void brightnessDimsTheWholeWindow()
    {
        QQuickWindow *window = m_app->window();
        auto *veil = window->findChild<QQuickItem *>("brightnessLayer");
        QVERIFY(veil);
        QVERIFY(!veil->isVisible());
        QVERIFY(!veil->isEnabled());
        const QRect all(QPoint(), window->size());
        const int bright = averageColour(grab(window), all).lightness();

        AppBrightness::instance()->setBrightness(0);
        QTRY_VERIFY(veil->isVisible());
        QCOMPARE(veil->opacity(), AppBrightness::kMaxDim);
        const QImage dark = grab(window);
        saveScreenshot(dark, "brightness_0");
        QVERIFY2(averageColour(dark, all).lightness() < bright * 0.4, qPrintable(QString::number(bright)));

        AppBrightness::instance()->setBrightness(0.5);
        QTRY_COMPARE(veil->opacity(), 0.5 * AppBrightness::kMaxDim);
        AppBrightness::instance()->setBrightness(1);
        QTRY_VERIFY(!veil->isVisible());
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiBrightness test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_brightness.moc"
