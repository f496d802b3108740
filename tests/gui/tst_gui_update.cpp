// The self-update in the real window: signed in against the demo service offering a newer
// version, the banner shows the download's progress, the update dialog appears on the home
// screen once the installer is complete, and its button hands the installer to the (recording)
// launcher. Screenshots of the banner and the dialog's forms (optional, forced, not ready).
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/login/login_controller.h"
#include "screens.h"
#include "update/app_updater.h"
#include "update_support.h"
#include "utils/storage_service.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace GuiSupport;

class TstGuiUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DemoService> m_service;
    std::unique_ptr<RecordingLauncher> m_launcher;
    QuorinApp *m_app = nullptr;
    HomeController *m_home = nullptr;
    QImage m_optionalShot;

    QQuickWindow *window() const { return m_app->window(); }
    QQuickItem *item(const char *name) const
    {
        const auto found = window()->findChildren<QQuickItem *>(name);
        for (QQuickItem *candidate : found)
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    QRect rectOf(QQuickItem *it) const
    {
        return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())).toAlignedRect();
    }
    // Near-white pixels in a region: the close mark's strokes.
    static int whitePixels(const QImage &image, const QRect &region)
    {
        int count = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 225 && c.green() > 225 && c.blue() > 225;
            }
        return count;
    }
    static bool reddish(const QColor &c) { return c.red() > 200 && c.green() < 140 && c.blue() < 160; }
    static bool greyish(const QColor &c)
    {
        return std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.red() > 90 &&
               c.red() < 200;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(writeInstaller(m_dir.filePath("media"), 4 * 1048576 + 777, 3));
        QVERIFY(QDir().mkpath(m_dir.filePath("tmp")));
        qputenv("TMPDIR", m_dir.filePath("tmp").toUtf8());
        m_service = std::make_unique<DemoService>(QStringList{"--latest-version", "9.9.9", "--quiet", "--media-dir",
                                                              m_dir.filePath("media")});
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QVERIFY(m_service->setUpdateOffer({{"remind_word", "1. 课堂工具环更顺手\n2. 修复了若干已知问题"}}));
        // About four seconds for the whole installer: long enough to see the banner fill.
        QVERIFY(m_service->setFailure("download", "throttle", {{"bytes_per_sec", 1000000}}));
        m_service->pointProgramHere();
        m_launcher = std::make_unique<RecordingLauncher>();
        registerScreens();
        m_app = new QuorinApp;
        QVERIFY(m_app->start());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->showNormal();
        window()->setGeometry(0, 0, 1920, 1080);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(1920));
        // No download of an earlier run is resumed.
        AppUpdater::clearDownloadProgress(AppUpdater::installedVersion());
    }

    void cleanupTestCase()
    {
        delete m_app;
        m_launcher.reset();
    }

    void bannerShowsTheProgress()
    {
        auto *form = InstanceRegistry::instance()->find<LoginController>();
        QTRY_VERIFY(item("signInButton"));
        QVERIFY(form);
        form->phoneController()->setText(m_service->demoMobile());
        form->passwordController()->setText(m_service->demoPassword());
        QTRY_VERIFY(form->isPhoneValid() && form->isPasswordValid());
        clickCentre(window(), item("signInButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 10000);
        QTRY_VERIFY((m_home = InstanceRegistry::instance()->find<HomeController>()));

        // The first frame of the home screen starts the check and the download.
        QTRY_VERIFY_WITH_TIMEOUT(m_home->hasUpdate() && m_home->isDownloading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_home->progress() > 0.4, 15000);
        QVERIFY(m_home->progress() < 0.9);
        QQuickItem *banner = item("updateBanner");
        QVERIFY(banner);
        const QImage shot = grab(window());
        saveScreenshot(shot, "update_banner_1920");
        const double shown = m_home->progress();

        // The bar's track runs 370 design units along the bottom of the banner, 18 above its edge.
        const QRect r = rectOf(banner);
        const int barY = r.bottom() - int(DesignScale::instance()->h(18)) - 1;
        const int barLeft = r.left() + int(DesignScale::instance()->w(24));
        const int barWidth = int(DesignScale::instance()->w(370));
        const QColor filled = averageColour(shot, QRect(barLeft + 2, barY - 1, int(barWidth * 0.2), 2));
        const QColor empty = averageColour(shot, QRect(barLeft + int(barWidth * 0.95), barY - 1, int(barWidth * 0.04), 2));
        QVERIFY2(reddish(filled), qPrintable(filled.name()));
        QVERIFY2(!reddish(empty), qPrintable(empty.name()));
        // The fill ends where the progress says (give or take what arrived since the grab).
        const QColor atShown = averageColour(shot, QRect(barLeft + int(barWidth * shown) - 8, barY - 1, 4, 2));
        QVERIFY2(reddish(atShown), qPrintable(atShown.name()));
        QCOMPARE(m_home->totalMb(), QString("4"));
    }

    void dialogAppearsWhenComplete()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_home->isDownloadCompleted(), 20000);
        QTRY_VERIFY(item("updateDialog"));
        QVERIFY(m_home->isShow());
        QVERIFY(waitForImages(item("updateDialog")));
        const QImage shot = grab(window());
        saveScreenshot(shot, "update_dialog_optional_1920");
        QQuickItem *button = item("updateDialogButton");
        QQuickItem *close = item("updateDialogClose");
        QVERIFY(button && close);
        const QRect b = rectOf(button);
        // The gradient: the light red at the left end, the full red at the right.
        const QColor left = averageColour(shot, QRect(b.left() + 20, b.top() + 4, 6, 6));
        const QColor right = averageColour(shot, QRect(b.right() - 26, b.top() + 4, 6, 6));
        QVERIFY2(reddish(left) && reddish(right) && left.green() > right.green() + 25,
                 qPrintable(left.name() + " " + right.name()));
        // The close mark is drawn (white strokes) at its corner; over the dark box only the strokes' cores count as
        // near-white, their soft edges do not.
        QVERIFY2(whitePixels(shot, rectOf(close)) > 15, qPrintable(QString::number(whitePixels(shot, rectOf(close)))));
        m_optionalShot = shot;

        clickCentre(window(), button);
        // The installer is checked on a worker thread first.
        QTRY_COMPARE(m_launcher->opened, QStringList{AppUpdater::installerPath()});
        QTRY_COMPARE_WITH_TIMEOUT(m_launcher->exitCodes, QList<int>{0}, 3000);
        QCOMPARE(m_launcher->hadWindow, QList<bool>{true});
    }

    void forcedAndNotReadyForms()
    {
        // The close mark closes the optional form.
        clickCentre(window(), item("updateDialogClose"));
        QTRY_VERIFY(!item("updateDialog"));
        QVERIFY(!m_home->isShow());

        // A forced offer: the next check reopens the dialog without the close mark.
        QVERIFY(m_service->setUpdateOffer({{"force_update", true}}));
        AppUpdater::instance()->checkUpdate(AppUpdater::instance()->lastScreen());
        QTRY_VERIFY_WITH_TIMEOUT(item("updateDialog"), 10000);
        QVERIFY(waitForImages(item("updateDialog")));
        QImage shot = grab(window());
        saveScreenshot(shot, "update_dialog_forced_1920");
        QVERIFY(!item("updateDialogClose"));
        // The white texts stand out from the box over whatever the home screen shows behind it.
        for (const char *name : {"updateDialogTitle", "updateDialogNote", "updateDialogVersion"}) {
            QRect area = rectOf(item(name));
            // Only where the lines are drawn: the corner picture reaches into the note's full width.
            if (const QVariant drawn = item(name)->property("contentWidth"); drawn.isValid())
                area.setWidth(int(drawn.toReal()));
            const QColor panel = dominantColour(shot, area);
            QVERIFY2(lightestColour(shot, area).lightness() > 220, name);
            QVERIFY2(contrastRatio(Qt::white, panel) >= 4.5,
                     qPrintable(QString("%1 on %2: %3").arg(name, panel.name()).arg(contrastRatio(Qt::white, panel))));
        }
        QQuickItem *box = item("updateDialogBox");
        QVERIFY(box);
        const QRect boxRect = rectOf(box);
        const QRect closeArea(boxRect.right() - 39, boxRect.top() + 20, 20, 20);
        // Where the optional form draws its mark, the forced one shows only the box and its picture.
        const int withMark = whitePixels(m_optionalShot, closeArea);
        const int without = whitePixels(shot, closeArea);
        QVERIFY2(withMark > without + 20, qPrintable(QString("%1 vs %2").arg(withMark).arg(without)));

        // Not complete and verified: the button turns grey and the close mark returns.
        m_home->updateProgress("3", "4", 0.99);
        m_home->updateDownloadCompleted(false);
        QTRY_VERIFY(item("updateDialogClose"));
        shot = grab(window());
        saveScreenshot(shot, "update_dialog_not_ready_1920");
        QVERIFY(item("updateDialogClose"));
        const QRect b = rectOf(item("updateDialogButton"));
        const QColor grey = averageColour(shot, QRect(b.left() + 20, b.top() + 4, 6, 6));
        QVERIFY2(greyish(grey), qPrintable(grey.name()));
        clickCentre(window(), item("updateDialogButton"));
        QCOMPARE(m_launcher->opened.size(), 1);

        m_home->updateProgress("4", "4", 1.0);
        m_home->updateDownloadCompleted(true);
        window()->setGeometry(0, 0, 1366, 768);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(1366));
        QTRY_VERIFY(!item("updateDialogClose"));
        shot = grab(window());
        saveScreenshot(shot, "update_dialog_forced_1366");
        // The box keeps its size in logical pixels and stays whole inside the smaller window, its live button in
        // the red gradient.
        const QRect smallBox = rectOf(item("updateDialogBox"));
        QVERIFY(QRect(0, 0, 1366, 768).contains(smallBox));
        QCOMPARE(smallBox.width(), 400);
        const QRect live = rectOf(item("updateDialogButton"));
        const QColor right = averageColour(shot, QRect(live.right() - 26, live.top() + 4, 6, 6));
        QVERIFY2(reddish(right), qPrintable(right.name()));
    }

    // Nothing a teacher must read lies over a picture: the banner stands beside the product logo, not over it, and
    // the dialog's note starts below its cloud picture, however long it is. At both window sizes.
    void bannerAndDialogKeepTheirTextsOffThePictures_data()
    {
        addWindowSizes();
    }

    void bannerAndDialogKeepTheirTextsOffThePictures()
    {
        QFETCH(QSize, size);
        // Not complete and verified: the dialog left open by the forced form can be closed.
        m_home->updateProgress("3", "4", 0.99);
        m_home->updateDownloadCompleted(false);
        if (item("updateDialog")) {
            QTRY_VERIFY(item("updateDialogClose"));
            clickCentre(window(), item("updateDialogClose"));
            QTRY_VERIFY(!item("updateDialog"));
        }
        window()->setGeometry(QRect(QPoint(0, 0), size));
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(size.width()));
        QVERIFY(waitForPagesSettled(window()));
        QVERIFY(waitForImages(window()->contentItem()));
        QVERIFY(waitForFrames(window(), 2));
        QImage shot = grab(window());
        saveScreenshot(shot, QString("update_banner_beside_logo_%1").arg(size.width()));
        QQuickItem *banner = item("updateBanner");
        QQuickItem *logo = item("homeLogo");
        QVERIFY(banner && logo);
        // The logo's mark and name are drawn in their own colours: no banner veil or text lies over them.
        QString why;
        QVERIFY2(showsLoginLogo(window(), shot, &why, "homeLogo"), qPrintable(why));
        const qreal painted = logo->property("paintedWidth").toReal();
        const QRect logoDrawn(int(rectOf(logo).right() - painted), rectOf(logo).top(), int(painted), rectOf(logo).height());
        QVERIFY2(!rectOf(banner).intersects(logoDrawn), qPrintable(QString("banner right %1, logo left %2")
                                                                   .arg(rectOf(banner).right()).arg(logoDrawn.left())));
        QVERIFY(QRect(QPoint(), size).contains(rectOf(banner)));
        QStringList faults = unreadableTexts(banner, shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));

        // A long note: it wraps below the picture, never under it.
        auto info = m_home->versionInfoJson();
        info["remind_word"] = "1. 课堂工具环更顺手，画板、计时器和目录都能从工具环打开，拖动更跟手\n"
                              "2. 修复了若干已知问题，网络中断后答题记录会在恢复时补发\n3. 首页时间每分钟更新";
        m_home->showUpdateDialog(info);
        QTRY_VERIFY(item("updateDialog"));
        QVERIFY(waitForImages(item("updateDialog")));
        QVERIFY(waitForFrames(window(), 2));
        shot = grab(window());
        saveScreenshot(shot, QString("update_dialog_long_note_%1").arg(size.width()));
        QQuickItem *note = item("updateDialogNote");
        const QRect noteRect = rectOf(note);
        const QRect picture = rectOf(item("updateDialogPicture"));
        QVERIFY(note->property("lineCount").toInt() >= 4);
        // The note's first lines, in four strips across the box: each on the dark glass, none on the light cloud.
        const int lineHeight = int(noteRect.height() / note->property("lineCount").toInt());
        for (int strip = 0; strip < 4; ++strip) {
            const QRect area(noteRect.left() + noteRect.width() * strip / 4, noteRect.top(), noteRect.width() / 4,
                             lineHeight * 3);
            const QColor behind = medianColour(shot, area);
            QVERIFY2(contrastRatio(Qt::white, behind) >= 4.5,
                     qPrintable(QString("strip %1 on %2: %3").arg(strip).arg(behind.name())
                                    .arg(contrastRatio(Qt::white, behind))));
        }
        QVERIFY2(noteRect.top() > picture.bottom(), qPrintable(QString("note at %1, picture to %2")
                                                                  .arg(noteRect.top()).arg(picture.bottom())));
        faults = unreadableTexts(item("updateDialog"), shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        QVERIFY(QRect(QPoint(), size).contains(rectOf(item("updateDialogBox"))));
        clickCentre(window(), item("updateDialogClose"));
        QTRY_VERIFY(!item("updateDialog"));
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_update.moc"
