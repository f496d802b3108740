// The video output in a real window: a lesson clip from the demo service drawn upright, scaled to fit and
// letterboxed on black; a new item takes over the same player (a lesson rebuilds its video view on every
// segment change); releasing the player blanks the picture.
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
    width: 960; height: 600; visible: true; color: "#204080"
    property alias showVideo: loader.active
    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: MpvVideoItem { player: thePlayer }
    }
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
        QTest::qWait(100);
        return true;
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
        QTest::qWait(200);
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
        verifyPicture(grab(m_window));
    }

    void releasingThePlayerBlanksThePicture()
    {
        m_player->dispose();
        QTRY_VERIFY(averageColour(grab(m_window), QRect(0, 0, 960, 600)).lightness() < 5);
        saveScreenshot(grab(m_window), "mpv_video_released");
        m_player->play(); // harmless
        QTest::qWait(200);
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
