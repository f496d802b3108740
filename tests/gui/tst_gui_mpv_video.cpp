// The video output in a real window: a lesson clip from the demo service drawn upright, scaled to fit and
// letterboxed on black; a new item takes over the same player (a lesson rebuilds its video view on every
// segment change); as the window's underlay the picture goes straight into the window under the scene, and back
// through the item's framebuffer when the item is not where that picture would land; releasing the player blanks
// the picture.
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "platform/mpv_player.h"
#include "platform/mpv_video_item.h"
#include "platform/platform_types.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <clocale>

using namespace GuiSupport;

namespace {

// 960 × 600 window: a 16:9 picture fills 960 × 540 with 30-pixel black bands above and below.
const char *const kScene = R"(
import QtQuick
import QtQuick.Window
import Quorin.Platform 1.0
Window {
    id: window
    width: 960; height: 600; visible: true; color: "#204080"
    property alias showVideo: loader.active
    property bool underlay: false
    property alias videoWidth: loader.width
    property alias videoOpacity: loader.opacity
    property alias markerShown: marker.visible
    property alias videoVisible: loader.visible
    Loader {
        id: loader
        width: parent.width
        height: parent.height
        sourceComponent: MpvVideoItem { player: thePlayer; underlay: window.underlay }
    }
    // Something of the scene above the picture.
    Rectangle { id: marker; x: 440; y: 260; width: 80; height: 80; color: "#00ff00"; visible: false }
}
)";

} // namespace

class TstGuiMpvVideo : public QObject
{
    Q_OBJECT

    DemoService *m_svc = nullptr;
    MpvPlayer *m_player = nullptr;
    QQmlApplicationEngine *m_engine = nullptr;
    QQuickWindow *m_window = nullptr;

    MpvVideoItem *video() const { return m_window->findChild<MpvVideoItem *>(); }
    QString clip(const QString &name) const { return m_svc->hdHost() + "/videos/" + name + ".mp4"; }

    // Frames that show a picture from mpv, then one more scene graph frame so the grab holds it.
    bool waitForPicture(int frames = 1)
    {
        if (!QTest::qWaitFor([&] { return video() && video()->framesRendered() >= frames; }, 15000))
            return false;
        return waitForFrames(m_window);
    }

    // Checks the drawn picture of the colour-bar clip: black bands, a picture inside them, drawn upright (the
    // dark time box sits in the top-left corner over the red bar).
    void verifyPicture(const QImage &shot)
    {
        const QColor top = averageColour(shot, QRect(0, 0, 960, 26));
        const QColor bottom = averageColour(shot, QRect(0, 574, 960, 26));
        QVERIFY2(top.lightness() < 10 && bottom.lightness() < 10, qPrintable(top.name() + " " + bottom.name()));
        QVERIFY2(distinctColours(shot, QRect(0, 30, 960, 540)) > 20,
                 qPrintable(QString::number(distinctColours(shot, QRect(0, 30, 960, 540)))));
        const QColor red = averageColour(shot, QRect(20, 30 + 120, 100, 60));
        QVERIFY2(red.red() > 200 && red.green() < 60 && red.blue() < 60, qPrintable(red.name()));
        const QColor cyan = averageColour(shot, QRect(880, 30 + 120, 60, 60));
        QVERIFY2(cyan.red() < 80 && cyan.green() > 150 && cyan.blue() > 150, qPrintable(cyan.name()));
        const QColor timeBox = averageColour(shot, QRect(4, 30 + 4, 60, 16));
        QVERIFY2(timeBox.red() < 120, qPrintable("time box " + timeBox.name()));
    }

    // The two clips share the pattern; the second ("l103_b") has a solid purple title box, the first a
    // translucent black one over the yellow and blue bars. The strip sampled is the box's padding above the title.
    static QColor titleBox(const QImage &shot) { return averageColour(shot, QRect(380, 180, 200, 8)); }
    static bool isSecondEntry(const QColor &box) { return box.red() > 90 && box.blue() > 110 && box.green() < 60; }

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        registerPlatformTypes();
        m_svc = new DemoService;
        QVERIFY2(m_svc->isRunning(), qPrintable(m_svc->errorString()));
        m_player = new MpvPlayer({true, QStringLiteral("null")});
        m_engine = new QQmlApplicationEngine;
        m_engine->rootContext()->setContextProperty("thePlayer", m_player);
        m_engine->loadData(kScene);
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCOMPARE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    }

    void cleanupTestCase()
    {
        delete m_engine;
        delete m_player;
        delete m_svc;
    }

    void showsTheFirstFrameUprightAndLetterboxed()
    {
        m_player->open({clip("l103_a"), clip("l103_b")}, false);
        QVERIFY(waitForPicture());
        const QImage shot = grab(m_window);
        saveScreenshot(shot, "mpv_video_paused");
        verifyPicture(shot);
        QVERIFY2(!isSecondEntry(titleBox(shot)), qPrintable(titleBox(shot).name()));
        QVERIFY(!m_player->isPlaying());
    }

    void playingKeepsDrawingNewFrames()
    {
        const int before = video()->framesRendered();
        m_player->play();
        QVERIFY(waitForPicture(before + 15));
        m_player->pause();
        QTRY_VERIFY(!m_player->isPlaying());
        const QImage shot = grab(m_window);
        saveScreenshot(shot, "mpv_video_playing");
        verifyPicture(shot);
    }

    void aNewItemShowsTheSameEntryWhereItStands()
    {
        const qint64 at = m_player->positionMs();
        m_window->setProperty("showVideo", false);
        QTRY_VERIFY(!video());
        QVERIFY(waitForFrames(m_window, 2)); // drawn without it
        m_window->setProperty("showVideo", true);
        QTRY_VERIFY(video());
        QVERIFY(waitForPicture());
        const QImage shot = grab(m_window);
        saveScreenshot(shot, "mpv_video_new_item");
        verifyPicture(shot);
        QVERIFY(!m_player->isPlaying());
        QVERIFY(qAbs(m_player->positionMs() - at) < 500);
    }

    void jumpShowsTheNextEntry()
    {
        const int before = video()->framesRendered();
        m_player->jump(1);
        QVERIFY(waitForPicture(before + 10));
        QVERIFY(m_player->isPlaying());
        QCOMPARE(m_svc->fileRequests().last().toObject().value("path").toString(), "/hd/videos/l103_b.mp4");
        const QImage shot = grab(m_window);
        saveScreenshot(shot, "mpv_video_second_entry");
        verifyPicture(shot);
        QVERIFY2(isSecondEntry(titleBox(shot)), qPrintable(titleBox(shot).name()));
    }

    // As the underlay, the picture goes straight into the window whenever it lands where the item shows it, and
    // through the framebuffer otherwise; the rest of the window is black either way and the scene stays on top.
    void underlayDrawsUnderTheScene_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("intoWindow");
        QTest::newRow("whole window") << 960 << 1.0 << true;
        QTest::newRow("left half") << 480 << 1.0 << false;
        QTest::newRow("fading") << 960 << 0.6 << false;
    }
    void underlayDrawsUnderTheScene()
    {
        QFETCH(int, width);
        QFETCH(double, opacity);
        QFETCH(bool, intoWindow);
        m_window->setProperty("underlay", true);
        m_window->setProperty("markerShown", true);
        m_window->setProperty("videoWidth", width);
        m_window->setProperty("videoOpacity", opacity);
        QTRY_COMPARE(video()->drawingIntoWindow(), intoWindow);
        QVERIFY(waitForPicture(video()->framesRendered() + 5));
        const QImage shot = grab(m_window);
        saveScreenshot(shot, QStringLiteral("mpv_video_underlay_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        const QColor marker = averageColour(shot, QRect(450, 270, 60, 60));
        QVERIFY2(marker.green() > 240 && marker.red() < 20 && marker.blue() < 20, qPrintable(marker.name()));
        if (width == 960 && opacity == 1.0) {
            verifyPicture(shot);
        } else if (width == 480) {
            // The picture fills the left half's width (270 high, centred); everything else is black, not the
            // window's colour.
            QVERIFY(distinctColours(shot, QRect(0, 170, 480, 260)) > 20);
            const QColor red = averageColour(shot, QRect(10, 165 + 60, 50, 30));
            QVERIFY2(red.red() > 200 && red.green() < 60, qPrintable(red.name()));
            QVERIFY2(averageColour(shot, QRect(500, 0, 460, 600)).lightness() < 10,
                     qPrintable(averageColour(shot, QRect(500, 0, 460, 600)).name()));
            QVERIFY2(averageColour(shot, QRect(0, 0, 480, 150)).lightness() < 10,
                     qPrintable(averageColour(shot, QRect(0, 0, 480, 150)).name()));
        } else {
            // Faded over black: the red bar dimmed, the bands still black.
            const QColor red = averageColour(shot, QRect(20, 30 + 120, 100, 60));
            QVERIFY2(red.red() > 100 && red.red() < 200 && red.green() < 40, qPrintable(red.name()));
            QVERIFY(averageColour(shot, QRect(0, 0, 960, 26)).lightness() < 10);
        }
    }

    void withoutUnderlayTheWindowShowsAroundTheItem()
    {
        m_window->setProperty("underlay", false);
        m_window->setProperty("markerShown", false);
        m_window->setProperty("videoWidth", 480);
        m_window->setProperty("videoOpacity", 1.0);
        QTRY_VERIFY(!video()->drawingIntoWindow());
        QVERIFY(waitForPicture(video()->framesRendered() + 3));
        const QImage shot = grab(m_window);
        QCOMPARE(averageColour(shot, QRect(500, 0, 460, 600)).name(), QStringLiteral("#204080"));
        QVERIFY(distinctColours(shot, QRect(0, 170, 480, 260)) > 20);
        m_window->setProperty("videoWidth", 960);
    }

    // A lesson hides its output while slides or an activity are shown; the player must not stall meanwhile.
    void aHiddenOutputKeepsThePlayerGoing()
    {
        m_window->setProperty("underlay", true);
        m_player->open({m_svc->hdHost() + "/long/videos/l101_intro.mp4"}, true);
        QVERIFY(waitForPicture(video()->framesRendered() + 5));
        m_window->setProperty("videoVisible", false);
        QVERIFY(waitForFrames(m_window, 2)); // drawn without it
        const int shown = video()->framesRendered();
        const qint64 from = m_player->positionMs();
        // Playback goes on with nothing to draw into: a stalled player would stand still here.
        QTRY_VERIFY_WITH_TIMEOUT(m_player->positionMs() - from > 1700, 10000);
        QVERIFY(m_player->isPlaying());
        QCOMPARE(video()->framesRendered(), shown);
        m_window->setProperty("videoVisible", true);
        QVERIFY(waitForPicture(video()->framesRendered() + 3));
        QTRY_VERIFY(video()->drawingIntoWindow());
    }

    void releasingThePlayerBlanksThePicture()
    {
        m_player->dispose();
        QTRY_VERIFY(averageColour(grab(m_window), QRect(0, 0, 960, 600)).lightness() < 5);
        saveScreenshot(grab(m_window), "mpv_video_released");
        m_player->play(); // harmless
        QVERIFY(waitForFrames(m_window, 2));
        QVERIFY(averageColour(grab(m_window), QRect(0, 0, 960, 600)).lightness() < 5);
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiMpvVideo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_mpv_video.moc"
