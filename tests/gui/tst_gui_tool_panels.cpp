// The tools and the countdown panel together in the real window against the demo service, at 1920 × 1080 and
// 1366 × 768: a ring and a catalog opened over the countdown panel are drawn above it; the panel's transparent
// margins let presses through to the lesson; a drag on the video and a long press never both act on one finger; the
// panel dragged as far as a mouse goes stays on the screen with its buttons. Every check probes pixels that only the
// right picture has.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "screens.h"

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace GuiSupport;

namespace {
// The ring's sector fill and the catalog's dark grey-green, as they are drawn.
const QColor kSector(0x5C, 0x6F, 0x6F);
const QColor kCatalogTop(0x3E, 0x4A, 0x48);
const QColor kCatalogBottom(0x2C, 0x33, 0x31);

QString describe(const QColor &c)
{
    return c.name();
}
} // namespace

class TstGuiToolPanels : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;
    QPointingDevice *m_touch = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    ToolOverlay *tools() const { return lessonTools(window()); }
    QQuickItem *named(const QString &name) const { return shownItem(window(), name); }
    QRect windowRect() const { return QRect(QPoint(0, 0), window()->size()); }
    static qreal scale() { return DesignScale::instance()->windowWidth() / 1920.0; }
    QPoint ringPoint(qreal radius, qreal degrees) const { return GuiSupport::ringPoint(window(), radius, degrees); }
    QColor at(const QImage &shot, QPoint p) const { return averageColour(shot, QRect(p - QPoint(2, 2), QSize(5, 5))); }
    // The first segment, paused, every tool put away: a still picture to compare with.
    void stillLesson()
    {
        VideoPageController *c = lesson();
        tools()->closeBoard();
        c->showTool(false);
        c->showToolVideoList(false);
        c->setTimerVisible(false);
        if (c->seekIndex() != 0)
            c->previousVideo(true);
        QTest::qWait(900);
        c->player()->pause();
        QTRY_VERIFY(!c->player()->isPlaying());
        QTest::qWait(400);
    }
    // The teacher's countdown panel, shown and placed.
    QQuickItem *openTimerPanel()
    {
        lesson()->openTeacherTimer(180, true);
        QQuickItem *panel = nullptr;
        if (!QTest::qWaitFor([&] { return (panel = named("timerPanel")) && panel->x() > 0; }, 5000))
            return nullptr;
        QTest::qWait(300);
        return panel;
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
        QVERIFY(openLessonNamed(window(), QStringLiteral("分数的初步认识")));
        QTRY_COMPARE_WITH_TIMEOUT(lesson()->loadState(), int(VideoPageController::Loaded), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tools(), 5000);
        QVERIFY(waitForPicture(window()));
    }
    void cleanupTestCase() { delete m_app; }

    // A ring opened beside the panel reaches over it, and the catalog of a held press lies across it: both are drawn
    // above the panel, where the panel's body would otherwise show.
    void ringAndCatalogAboveTheTimerPanel_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920") << QSize(1920, 1080);
        QTest::newRow("1366") << QSize(1366, 768);
    }
    void ringAndCatalogAboveTheTimerPanel()
    {
        QFETCH(QSize, size);
        QVERIFY(resizeWindow(window(), size));
        stillLesson();
        VideoPageController *c = lesson();
        QQuickItem *panel = openTimerPanel();
        QVERIFY(panel);
        const QRect body = sceneRect(named("timerBody"));
        const QString tag = QString::number(size.width());

        // Left of the panel, level with the middle of its body.
        const QPoint press(body.left() - int(60 * scale()), body.center().y());
        QVERIFY(mouseHoldUntil(window(), press, [c] { return c->toolVisible(); }, 3000));
        QTest::qWait(200);
        const QPoint onBody = ringPoint(145, 0);
        QVERIFY2(body.contains(onBody), "the probe must lie over the panel's body");
        QImage shot = grab(window());
        saveScreenshot(shot, "tools_ring_over_timer_" + tag);
        QVERIFY2(coloursNear(at(shot, onBody), kSector, 14), qPrintable(describe(at(shot, onBody))));
        // Its buttons take the mouse there too: 更多功能 opens the more sub-ring.
        clickCentre(window(), named("ringFunction4"));
        QTRY_COMPARE(tools()->selectedFunctionIndex(), 4);
        tools()->closeRing();
        QTest::qWait(100);

        // Held a second more: the catalog panel opens right of the press, across the countdown panel.
        QTest::qWait(700);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, press);
        QTRY_VERIFY_WITH_TIMEOUT(c->catalogVisible(), 4000);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, press);
        QTest::qWait(500);
        const QRect catalog = sceneRect(named("catalogPanel"));
        const QRect both = catalog.intersected(body);
        QVERIFY2(both.width() > 40, "the catalog must lie across the panel's body");
        // Over the panel's body, in the catalog's top gap or its first section's header beside the name, where only
        // its background is drawn.
        const int y = qBound(catalog.top() + int(8 * scale()), body.top() + 8, catalog.top() + int(85 * scale()));
        const QPoint probe(catalog.right() - int(60 * scale()), y);
        QVERIFY2(body.contains(probe) && catalog.contains(probe), "the probe must lie on both");
        shot = grab(window());
        saveScreenshot(shot, "tools_catalog_over_timer_" + tag);
        const QColor seen = at(shot, probe);
        QVERIFY2(coloursNear(seen, kCatalogTop, 14) || coloursNear(seen, kCatalogBottom, 14)
                     || coloursNear(seen, QColor(0x35, 0x3E, 0x3C), 10),
                 qPrintable(describe(seen)));
        // A row of the catalog over the panel takes the click.
        clickCentre(window(), named("catalogClose"));
        QTRY_VERIFY(!c->catalogVisible());
        c->setTimerVisible(false);
        QTest::qWait(200);
    }

    // Above the panel's body (left of the alarm clock) and right of it (below the clock) nothing is drawn: a press
    // there is the lesson's, and a long press opens the ring.
    void timerPanelMarginsLetPressesThrough_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("margin");
        QTest::newRow("1920, above the body") << QSize(1920, 1080) << "top";
        QTest::newRow("1920, right of the body") << QSize(1920, 1080) << "right";
        QTest::newRow("1366, above the body") << QSize(1366, 768) << "top";
        QTest::newRow("1366, right of the body") << QSize(1366, 768) << "right";
    }
    void timerPanelMarginsLetPressesThrough()
    {
        QFETCH(QSize, size);
        QFETCH(QString, margin);
        QVERIFY(resizeWindow(window(), size));
        stillLesson();
        VideoPageController *c = lesson();
        QQuickItem *panel = openTimerPanel();
        QVERIFY(panel);
        const QRect box = sceneRect(panel);
        const QRect body = sceneRect(named("timerBody"));
        const QRect clock = sceneRect(named("timerClock"));
        const QPoint press = margin == "top" ? QPoint(box.left() + box.width() / 4, box.top() + (body.top() - box.top()) / 2)
                                             : QPoint((body.right() + box.right()) / 2, clock.bottom() + 60);
        QVERIFY(!body.contains(press) && !clock.contains(press) && box.contains(press));
        const QImage before = grab(window());
        QVERIFY(mouseHoldUntil(window(), press, [c] { return c->toolVisible(); }, 3000));
        QTest::qWait(200);
        // The sector away from the panel: drawn over the lesson's picture.
        const QPoint sector = ringPoint(145, margin == "top" ? 270 : 0);
        const QImage shot = grab(window());
        saveScreenshot(shot, "tools_timer_margin_" + margin + "_" + QString::number(size.width()));
        QVERIFY2(coloursNear(at(shot, sector), kSector, 14) && !coloursNear(at(before, sector), kSector, 14),
                 qPrintable(describe(at(before, sector)) + " -> " + describe(at(shot, sector))));
        tools()->closeRing();
        c->setTimerVisible(false);
        QTest::qWait(200);
    }

    // One finger on the video: a drag that leaves the slop before the press is recognised changes the volume and
    // opens nothing, however long it is held; a slow drag still inside the slop when the press is recognised opens
    // the ring and changes no level.
    void dragAndLongPressNeverBoth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("stepMs");
        QTest::newRow("1920, quick drag") << QSize(1920, 1080) << 15;
        QTest::newRow("1920, slow drag") << QSize(1920, 1080) << 70;
        QTest::newRow("1366, quick drag") << QSize(1366, 768) << 15;
        QTest::newRow("1366, slow drag") << QSize(1366, 768) << 70;
    }
    void dragAndLongPressNeverBoth()
    {
        QFETCH(QSize, size);
        QFETCH(int, stepMs);
        QVERIFY(resizeWindow(window(), size));
        stillLesson();
        VideoPageController *c = lesson();
        const bool slow = stepMs > 50;
        const QRect frame = videoRect(window());
        const QPoint from(frame.right() - frame.width() / 5, frame.center().y() + frame.height() / 6);
        const QImage before = grab(window());
        // Where the volume card shows (108 × 52 in the middle of the frame): its left end, before the icon.
        const QRect card(frame.center() - QPoint(50, 8), QSize(8, 16));

        QTest::touchEvent(window(), m_touch).press(0, from);
        QPoint p = from;
        QImage during;
        // 2 px a step upwards: quick, the slop is left in 150 ms; slow, after the press was recognised at 500 ms.
        for (int i = 1; i <= 40; ++i) {
            QTest::qWait(stepMs);
            p -= QPoint(0, 2);
            QTest::touchEvent(window(), m_touch).move(0, p);
            if (i == 16) {
                during = grab(window());
                saveScreenshot(during, QStringLiteral("tools_video_%1_drag_during_%2").arg(slow ? "slow" : "quick")
                                           .arg(size.width()));
            }
        }
        QTest::qWait(slow ? 50 : 1800); // quick: held on well past the catalog's delay
        const QImage later = grab(window());
        saveScreenshot(later, QStringLiteral("tools_video_%1_drag_%2").arg(slow ? "slow" : "quick").arg(size.width()));
        QTest::touchEvent(window(), m_touch).release(0, p);
        QTest::qWait(300);

        const QColor cardBefore = averageColour(before, card);
        if (slow) {
            // The ring at the press (its left sector over the picture), the picture under the card untouched.
            QVERIFY(c->toolVisible() || c->catalogVisible());
            QVERIFY2(coloursNear(at(during, from - QPoint(int(145), 0)), kSector, 14),
                     qPrintable(describe(at(during, from - QPoint(145, 0)))));
            const QColor cardLater = averageColour(later, card);
            QVERIFY2(coloursNear(averageColour(during, card), cardBefore, 12) && coloursNear(cardLater, cardBefore, 12),
                     qPrintable(describe(cardBefore) + " -> " + describe(cardLater)));
            QVERIFY(!named("volumeIndicator"));
        } else {
            // The volume card in the middle while the finger moves (darker there), and no ring or catalog where the
            // finger was, even held on.
            QVERIFY(!c->toolVisible() && !c->catalogVisible());
            const QColor cardDuring = averageColour(during, card);
            QVERIFY2(cardDuring.lightness() < cardBefore.lightness() * 0.7,
                     qPrintable(describe(cardBefore) + " -> " + describe(cardDuring)));
            const QPoint left = from - QPoint(145, 0);
            QVERIFY2(coloursNear(at(later, left), at(before, left), 12), qPrintable(describe(at(later, left))));
        }
        c->showTool(false);
        c->showToolVideoList(false);
        QTest::qWait(300);
    }

    // Dragged by the mouse as far as it goes, right and down, then left and up: the whole panel stays on the screen,
    // its buttons and the body's corner drawn inside the window.
    void timerPanelStaysOnScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920") << QSize(1920, 1080);
        QTest::newRow("1366") << QSize(1366, 768);
    }
    void timerPanelStaysOnScreen()
    {
        QFETCH(QSize, size);
        QVERIFY(resizeWindow(window(), size));
        stillLesson();
        QQuickItem *panel = openTimerPanel();
        QVERIFY(panel);
        for (const QPoint direction : {QPoint(1, 1), QPoint(-1, -1)}) {
            const QRect body = sceneRect(named("timerBody"));
            const QPoint grip(body.left() + int(300 * scale()), body.top() + int(50 * scale()));
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, grip);
            // To the window's edge: the pointer cannot go further, and that is further than the panel may.
            const QRect inside = windowRect().adjusted(1, 1, -1, -1);
            auto clampToWindow = [&](QPoint q) {
                return QPoint(qBound(inside.left(), q.x(), inside.right()), qBound(inside.top(), q.y(), inside.bottom()));
            };
            QPoint q = grip;
            for (int i = 1; i <= 20; ++i) {
                q = clampToWindow(grip + direction * (i * 80));
                QTest::mouseMove(window(), q);
                QTest::qWait(16);
            }
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, q);
            QTest::qWait(300);
            const QImage shot = grab(window());
            const QString tag = QStringLiteral("%1_%2").arg(direction.x() > 0 ? "right" : "left").arg(size.width());
            saveScreenshot(shot, "tools_timer_dragged_" + tag);
            QVERIFY2(windowRect().contains(sceneRect(panel)), qPrintable(tag));
            for (const char *button : {"timerAdd", "timerSubtract", "timerPlayPause", "timerReset", "timerClose"})
                QVERIFY2(windowRect().contains(sceneRect(named(button))), button);
            // The body's bottom corner away from the clock, in its own dark grey, inside the window.
            const QRect moved = sceneRect(named("timerBody"));
            const QPoint corner = direction.x() > 0 ? QPoint(moved.left() + 12, moved.bottom() - 12)
                                                    : QPoint(moved.right() - 12, moved.bottom() - 12);
            QVERIFY(windowRect().contains(corner));
            QVERIFY2(coloursNear(at(shot, corner), QColor(0x58, 0x5B, 0x5A), 18), qPrintable(describe(at(shot, corner))));
            // The panel touches the edges it was pushed against.
            if (direction.x() > 0)
                QVERIFY(qAbs(sceneRect(panel).right() - windowRect().right()) <= 2);
            else
                QCOMPARE(panel->x(), 0.0);
        }
        lesson()->setTimerVisible(false);
        QTest::qWait(200);
    }
};

QTEST_MAIN(TstGuiToolPanels)
#include "tst_gui_tool_panels.moc"
