// The home screen in the real window against the demo service: where the schedule scrolls to after loading, that it
// stays there while a lesson lies over it (the photograph let go meanwhile, and back as it was), the sign-out dialog
// readable over the schedule's white cards, and service texts that hold markup shown as they are, at two window sizes.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/custom_dialog.h"
#include "components/toast.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/home/home_controller.h"
#include "pages/home/schedule_model.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/scheduler.h"

#include <QFontMetricsF>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

using namespace GuiSupport;

namespace {

// Pixels of two same-sized pictures whose colour differs by more than `tolerance` in any channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q))}) > tolerance;
        }
    return count;
}

} // namespace

class TstGuiHome : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;

    QQuickWindow *window() const { return m_app->window(); }
    HomeController *home() const { return InstanceRegistry::instance()->find<HomeController>(); }
    QQuickItem *list() const { return visualItems(window()->contentItem(), "scheduleList").value(0); }

    void resizeTo(int w, int h)
    {
        window()->showNormal();
        window()->setGeometry(0, 0, w, h);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(w));
        QTRY_COMPARE(DesignScale::instance()->windowHeight(), qreal(h));
        QVERIFY(waitForPagesSettled(window()));
    }
    ScheduleScroller *scroller() const { return window()->findChild<ScheduleScroller *>(); }
    // Loads the week again and waits for the scroll that follows (a frame, then 100 ms) to have run.
    void reloadSchedule()
    {
        QVERIFY(scroller());
        QSignalSpy applied(home(), &HomeController::lessonDaysChanged);
        home()->getData();
        QTRY_VERIFY_WITH_TIMEOUT(applied.size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!scroller()->isPending(), 10000);
    }
    void verifyCardsDrawn(const QImage &shot)
    {
        QString why;
        QVERIFY2(scheduleCardsDrawn(window(), shot, &why), qPrintable(why));
    }
    // The class cards the list shows now, with their bounds in the window.
    QList<QQuickItem *> cards() const
    {
        QList<QQuickItem *> shown;
        for (QQuickItem *card : visualItems(list(), "classCard"))
            if (card->isVisible() && card->parentItem()->isVisible())
                shown << card;
        return shown;
    }
    QQuickItem *runningCard() const
    {
        for (QQuickItem *card : cards())
            if (card->property("color").value<QColor>() == QColor("#FFF8FA"))
                return card;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QString why;
        m_app = startSignedIn(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(home() && home()->scheduleReady(), 10000);
        // The first load's scroll, which would otherwise land in the middle of a case.
        QVERIFY(scroller());
        QTRY_VERIFY_WITH_TIMEOUT(!scroller()->isPending(), 10000);
        QVERIFY(waitForPagesSettled(window()));
    }

    void cleanupTestCase() { delete m_app; }

    // After loading, the first class that is not over (today's running one in the demo week, which has days of
    // classes before it) is in view with its day's heading at the top of the list, at both sizes: the teacher sees
    // which day the class belongs to.
    void theFirstOpenClassShowsUnderItsDayHeading_data()
    {
        addWindowSizes();
    }

    void theFirstOpenClassShowsUnderItsDayHeading()
    {
        QFETCH(QSize, size);
        resizeTo(size.width(), size.height());
        reloadSchedule();
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("home_first_open_%1").arg(size.width()));
        verifyCardsDrawn(shot);
        QQuickItem *card = runningCard();
        QVERIFY2(card, "the running class is laid out");
        const QRect viewport = sceneRect(list());
        const QRect shown = sceneRect(card);
        QVERIFY2(viewport.contains(shown), qPrintable(QString("card %1,%2 %3x%4 in list %5,%6 %7x%8")
                                                           .arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                           .arg(shown.height()).arg(viewport.x()).arg(viewport.y())
                                                           .arg(viewport.width()).arg(viewport.height())));
        // Today's heading, drawn in white above the card, inside the list.
        const QDate today = Scheduler::instance()->now().date();
        const QString day = QString("%1月%2日").arg(today.month()).arg(today.day());
        QQuickItem *heading = nullptr;
        for (QQuickItem *candidate : visualItems(list(), "dayHeading"))
            if (candidate->isVisible() && candidate->property("text").toString().startsWith(day))
                heading = candidate;
        QVERIFY2(heading, qPrintable(day));
        const QRect headingRect = sceneRect(heading);
        QVERIFY2(viewport.contains(headingRect) && headingRect.bottom() < shown.top(),
                 qPrintable(QString("heading at %1, card at %2").arg(headingRect.top()).arg(shown.top())));
        QVERIFY2(lightestColour(shot, headingRect).lightness() > 240, "the heading's white glyphs are drawn");
        const qreal contentY = list()->property("contentY").toReal() - list()->property("originY").toReal();
        // The heading's row at the top of the list, unless the end of the list stopped it short (the footer's top
        // just below the view's edge).
        auto *footer = list()->property("footerItem").value<QQuickItem *>();
        QVERIFY(footer);
        const bool endInView = sceneRect(footer).top() <= viewport.bottom() + 4;
        if (!endInView)
            QVERIFY2(headingRect.top() - viewport.top() < DesignScale::instance()->h(54),
                     qPrintable(QString::number(headingRect.top() - viewport.top())));
        QVERIFY(contentY > 0);
    }

    // The header's clock and the classes' looks follow the time: once the running class's end has passed, the
    // header shows the new minute, the class loses its red frame and gets its finished stamp.
    void theClockAndTheClassLooksFollowTheTime_data()
    {
        addWindowSizes();
    }

    void theClockAndTheClassLooksFollowTheTime()
    {
        QFETCH(QSize, size);
        resizeTo(size.width(), size.height());
        reloadSchedule();
        auto *clock = dynamic_cast<QtScheduler *>(Scheduler::instance());
        QVERIFY2(clock, "the window tests run on the classroom clock");
        QQuickItem *header = visualItems(window()->contentItem(), "homeDateTime").value(0);
        QVERIFY(header);
        QTRY_COMPARE(header->property("text").toString(), HomeController::headerDateText(clock->now()));
        const QString before = header->property("text").toString();
        QQuickItem *card = runningCard();
        QVERIFY(card);
        QQuickItem *row = card->parentItem();
        const QString endText = row->property("timeText").toString().mid(6, 5);
        const QTime end = QTime::fromString(endText, "HH:mm");
        QVERIFY2(end.isValid(), qPrintable(endText));
        const QDateTime started = clock->now();
        QElapsedTimer since;
        since.start();
        // Back in the classroom week's time however this check ends.
        const auto backInTime = [&] { clock->startClockAt(started.addMSecs(since.elapsed())); };
        auto restore = qScopeGuard(backInTime);

        // Half a minute after the class's end: the card's left edge turns white where the running frame was red,
        // and the stamp's red strokes lie over its face, where a running card has none.
        clock->startClockAt(QDateTime(started.date(), end.addSecs(30)));
        const QRect cardRect = sceneRect(card);
        const QRect leftEdge(cardRect.left() + 1, cardRect.top() + cardRect.height() / 3, 3, cardRect.height() / 3);
        QQuickItem *stamp = visualItems(row, "completeStamp").value(0);
        QVERIFY(stamp);
        const QRect onFace = sceneRect(stamp).intersected(cardRect.adjusted(6, 6, -6, -6));
        const auto stampStrokes = [&](const QImage &shot) {
            int strokes = 0;
            for (int y = onFace.top(); y <= onFace.bottom(); ++y)
                for (int x = onFace.left(); x <= onFace.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    strokes += c.red() > 200 && c.red() - c.green() > 50 && c.red() - c.blue() > 30;
                }
            return strokes;
        };
        QImage shot;
        QTRY_VERIFY2_WITH_TIMEOUT((shot = grab(window()), pixelsNear(shot, leftEdge, QColor("#FF3854"), 60) == 0
                                                              && stampStrokes(shot) > 200),
                                  qPrintable(QString("edge %1, %2 stamp pixels")
                                                 .arg(averageColour(shot, leftEdge).name())
                                                 .arg(stampStrokes(shot))),
                                  4000);
        saveScreenshot(shot, QString("home_clock_moved_%1").arg(size.width()));
        // The header shows the new minute, its glyphs drawn.
        QCOMPARE(header->property("text").toString().right(5), endText);
        QVERIFY(header->property("text").toString() != before);
        QVERIFY(lightestColour(shot, sceneRect(header)).lightness() > 240);
        backInTime();
        restore.dismiss();
        QTRY_COMPARE(header->property("text").toString(), HomeController::headerDateText(clock->now()));
        reloadSchedule();
    }

    // Every text of the home screen is at least 12 px and stands out from what is behind it, at both sizes.
    void everyTextIsReadable_data()
    {
        addWindowSizes();
    }

    void everyTextIsReadable()
    {
        QFETCH(QSize, size);
        resizeTo(size.width(), size.height());
        QVERIFY(waitForFrames(window(), 2));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("home_texts_%1").arg(size.width()));
        QQuickItem *page = visibleItem(window(), "homePage");
        QVERIFY(page);
        const QStringList faults = unreadableTexts(page, shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        // The campus stored at this first sign-in on the machine reached the profile card.
        QQuickItem *authorization = visibleItem(window(), "homeAuthorization");
        QVERIFY(authorization);
        QVERIFY(authorization->property("text").toString().contains("西湖校区"));
        QVERIFY(lightestColour(shot, sceneRect(authorization)).lightness() > 170);
    }

    // A lesson opened over the home screen and closed again leaves the schedule where the teacher had scrolled.
    void theScheduleKeepsItsPlaceUnderALesson_data()
    {
        addWindowSizes();
    }

    void theScheduleKeepsItsPlaceUnderALesson()
    {
        QFETCH(QSize, size);
        resizeTo(size.width(), size.height());
        QQuickItem *view = list();
        QVERIFY(view);
        const qreal origin = view->property("originY").toReal();
        view->setProperty("contentY", origin + DesignScale::instance()->h(300));
        const qreal place = view->property("contentY").toReal();
        QVERIFY(place > origin);
        const QImage before = grab(window());
        saveScreenshot(before, QString("home_before_lesson_%1").arg(size.width()));
        verifyCardsDrawn(before);

        QQuickItem *card = nullptr;
        for (QQuickItem *candidate : cards())
            if (!card && sceneRect(view).contains(sceneRect(candidate)))
                card = candidate;
        QVERIFY(card);
        // The card's face with its time, class and lesson: opaque, so the moving backdrop does not reach it.
        const QRect cardArea = sceneRect(card).adjusted(8, 8, -8, -8);
        const QImage cardBefore = before.copy(cardArea);
        clickCentre(window(), card);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("video"), 5000);
        VideoPageController *lesson = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((lesson = InstanceRegistry::instance()->find<VideoPageController>()), 5000);
        // The lesson loads while the home screen lies hidden under it.
        QTRY_VERIFY_WITH_TIMEOUT(lesson->loadState() != VideoPageController::Loading, 10000);
        QVERIFY(waitForPagesSettled(window()));
        // Hidden, it holds no photograph and no still texture.
        auto *background = window()->findChild<QQuickItem *>("homeBackground");
        QVERIFY(background);
        QTRY_COMPARE(background->property("status").toInt(), 0 /* Image.Null */);
        QVERIFY(!background->parentItem()->property("layer").value<QObject *>()->property("enabled").toBool());

        QVERIFY(Navigator::instance()->pop());
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->topName(), QString("home"), 5000);
        QVERIFY(waitForPagesSettled(window()));
        QTRY_COMPARE(background->property("status").toInt(), 1 /* Image.Ready */);
        const QImage after = grab(window());
        saveScreenshot(after, QString("home_after_lesson_%1").arg(size.width()));
        QVERIFY(view->isVisible());
        verifyCardsDrawn(after);
        // The same card is drawn at the same place: its text's edges would move with the list by a pixel or more;
        // the glyphs' smoothing may differ by a few levels between two frames.
        const int moved = differingPixels(after.copy(cardArea), cardBefore, 16);
        QVERIFY2(moved == 0, qPrintable(QString("%1 pixels differ").arg(moved)));
        // The photograph is back as it was: the band above the cards, where the date and logo stand on it.
        const QRect band(0, 0, window()->width(), int(sceneRect(view).top()) - 20);
        const int changed = differingPixels(after.copy(band), before.copy(band), 16);
        QVERIFY2(changed < band.width() * band.height() / 200,
                 qPrintable(QString("%1 pixels of the photograph differ").arg(changed)));
        // Where it was, to the pixel the list snaps its rows to (an unset model would have put it back at the top).
        QVERIFY2(qAbs(view->property("contentY").toReal() - place) < 1,
                 qPrintable(QString("%1 vs %2").arg(view->property("contentY").toReal()).arg(place)));
    }

    // The sign-out dialog over the home screen: its white texts stand out from the panel even where the panel
    // lies over the white class cards.
    void theSignOutDialogIsReadableOverTheSchedule_data()
    {
        addWindowSizes();
    }

    void theSignOutDialogIsReadableOverTheSchedule()
    {
        QFETCH(QSize, size);
        resizeTo(size.width(), size.height());
        QQuickItem *signOut = visualItems(window()->contentItem(), "signOutButton").value(0);
        QVERIFY(signOut);
        clickCentre(window(), signOut);
        QVERIFY(waitForDialogOpened(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("home_sign_out_dialog_%1").arg(size.width()));
        for (const char *name : {"dialogContent", "dialogCancel"}) {
            QQuickItem *it = visualItems(window()->contentItem(), name).value(0);
            QVERIFY2(it, name);
            const QRect area = sceneRect(it);
            const QColor panel = dominantColour(shot, area);
            QVERIFY2(lightestColour(shot, area).lightness() > 240, name);
            QVERIFY2(contrastRatio(Qt::white, panel) >= 4.5,
                     qPrintable(QString("%1 on %2: %3").arg(name, panel.name()).arg(contrastRatio(Qt::white, panel))));
        }
        QQuickItem *cancel = visualItems(window()->contentItem(), "dialogCancel").value(0);
        clickCentre(window(), cancel);
        QTRY_VERIFY(visualItems(window()->contentItem(), "customDialog").isEmpty());
        QCOMPARE(Navigator::instance()->topName(), QString("home"));
    }

    // A name, a heading, a message holding an image tag that points at a listener here: nothing is fetched, and the
    // tag is drawn as the characters it is made of.
    void serviceTextIsShownAsItIs()
    {
        resizeTo(1920, 1080);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        int fetched = 0;
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++fetched;
                socket->close();
            }
        });
        const QString tag = QString("<img src=\"http://127.0.0.1:%1/x\">").arg(listener.serverPort());
        const std::string t = tag.toStdString();
        using Json = nlohmann::ordered_json;
        Json lesson = {{"schedule_date", "2020-01-01"}, {"begin_time", "09:00"}, {"end_time", "09:40"},
                       {"ab", t},                      {"lesson_no", t},         {"name", t},
                       {"class_id", 301},              {"no", 1},                {"lesson_id", 103}};
        home()->_applyIndex(
            {{"profile", {{"name", t}, {"site", t}, {"mobile", "13800000001"}}},
             {"lessons", Json::array({{{"day", t}, {"week", "星期一"}, {"lessons", Json::array({lesson})}}})}});
        Toast::show(tag);
        QPointer<CustomDialog> dialog = showCustomDialog(tag, tag, [] {});
        QVERIFY(waitForDialogOpened(window()));
        QVERIFY(waitForToastShown(window()));
        const QImage shot = grab(window());
        saveScreenshot(shot, "home_markup_as_text");
        QCOMPARE(fetched, 0);

        // Each text shows the tag's characters: far wider than an image that failed to load.
        const qreal tagWidth = QFontMetricsF(QFont()).horizontalAdvance(tag) / 3;
        for (const char *name : {"profileName", "dayHeading", "classTitle", "dialogContent", "toastMessage"}) {
            QQuickItem *text = nullptr;
            for (QQuickItem *candidate : visualItems(window()->contentItem(), name))
                if (candidate->isVisible() && candidate->property("text").toString().contains(tag))
                    text = candidate;
            QVERIFY2(text, name);
            QVERIFY2(text->property("contentWidth").toReal() > tagWidth,
                     qPrintable(QString("%1: %2").arg(name).arg(text->property("contentWidth").toReal())));
        }
        // The tag's characters are drawn in white on the dialog's dark panel.
        QQuickItem *content = visualItems(window()->contentItem(), "dialogContent").value(0);
        QVERIFY(content);
        QVERIFY(pixelsWithin(shot, sceneRect(content), Qt::white, 10) > 50);
        dialog->cancel();
        QTRY_VERIFY(!dialog);
        QCOMPARE(fetched, 0);
    }
};

int main(int argc, char *argv[])
{
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    TstGuiHome test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gui_home.moc"
