// The page stack with its observer events, the confirmation dialog's rules and the toast's
// life, all on virtual time and without a window.
#include "app/navigator.h"
#include "components/custom_dialog.h"
#include "components/toast.h"
#include "screens.h"
#include "utils/scheduler.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QString nameOf(const Route *r)
{
    if (!r)
        return "∅";
    return r->name ? *r->name : "(dialog)";
}

class RecordingObserver : public NavigatorObserver
{
public:
    QStringList events;
    void didPush(const Route *r, const Route *p) override { events << "push " + nameOf(r) + " over " + nameOf(p); }
    void didPop(const Route *r, const Route *p) override { events << "pop " + nameOf(r) + " to " + nameOf(p); }
    void didReplace(const Route *n, const Route *o) override { events << "replace " + nameOf(o) + " by " + nameOf(n); }
    void didRemove(const Route *r, const Route *p) override { events << "remove " + nameOf(r) + " above " + nameOf(p); }
    void didChangeTop(const Route *t, const Route *p) override { events << "top " + nameOf(t) + " was " + nameOf(p); }
};

} // namespace

class TstNavigationDialogs : public QObject
{
    Q_OBJECT

    ScopedManualScheduler *m_time = nullptr;
    RecordingObserver m_observer;

    ManualScheduler &clock() { return m_time->scheduler; }

private slots:
    void initTestCase() { registerScreens(); }

    void init()
    {
        m_time = new ScopedManualScheduler;
        Navigator::instance()->reset();
        Navigator::instance()->addObserver(&m_observer);
        m_observer.events.clear();
    }
    void cleanup()
    {
        Navigator::instance()->removeObserver(&m_observer);
        Navigator::instance()->reset();
        delete m_time;
        m_time = nullptr;
    }

    void observerSeesPushPopReplaceAndTopChanges()
    {
        Navigator *nav = Navigator::instance();
        nav->pushNamed("login");
        const quint64 home = nav->replaceAll("home", OrderedJson{{"id", 7}, {"name", "王老师"}});
        nav->pushNamed("video", OrderedJson{{"class_id", 12}, {"no", 3}, {"lesson_id", 456}});
        QVERIFY(nav->pop());
        QVERIFY(!nav->pushNamed("nowhere"));
        QCOMPARE(m_observer.events, QStringList({
                                        "push login over ∅",
                                        "top login was ∅",
                                        "push home over login",
                                        "remove login above ∅",
                                        "top home was login",
                                        "push video over home",
                                        "top video was home",
                                        "pop video to home",
                                        "top home was video",
                                    }));
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->top()->id, home);
        QCOMPARE(nav->argumentsFor(home).value("name").toString(), QString("王老师"));
        QVERIFY(!nav->pop()); // the last page stays
    }

    void routeArgumentsText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "null" << "null";
        QTest::newRow("lesson") << R"({"class_id":12,"no":3,"lesson_id":456})" << "{class_id: 12, no: 3, lesson_id: 456}";
        QTest::newRow("home") << R"({"id":"","name":"","mobile":"","displayName":"","bgIndex":0})"
                              << "{id: , name: , mobile: , displayName: , bgIndex: 0}";
        QTest::newRow("reals and nesting") << R"({"a":1.0,"b":0.1,"c":[true,false,null],"d":{"e":"文字"},"f":-2.5e-7})"
                                           << "{a: 1.0, b: 0.1, c: [true, false, null], d: {e: 文字}, f: -2.5e-07}";
    }

    // A route's preparation runs when asked for that route, and only then; registering the
    // route again without one takes the old one away.
    void routePreparationRunsForItsRouteOnly()
    {
        int prepared = 0;
        Navigator::registerRoute(QStringLiteral("prepared"), QUrl(QStringLiteral("qrc:/qml/app/EmptyPage.qml")),
                                 [&prepared] { ++prepared; });
        Navigator::prepareRoute(QStringLiteral("/"));
        Navigator::prepareRoute(QStringLiteral("unknown"));
        QCOMPARE(prepared, 0);
        Navigator::prepareRoute(QStringLiteral("prepared"));
        QCOMPARE(prepared, 1);
        QVERIFY(Navigator::isKnownRoute(QStringLiteral("prepared")));

        Navigator::registerRoute(QStringLiteral("prepared"), QUrl(QStringLiteral("qrc:/qml/app/EmptyPage.qml")));
        Navigator::prepareRoute(QStringLiteral("prepared"));
        QCOMPARE(prepared, 1);
    }

    void routeArgumentsText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(::routeArgumentsText(OrderedJson::parse(json.toStdString())), text);
    }

    void confirmWithoutAutoCloseLeavesTheDialogOpen()
    {
        Navigator::instance()->pushNamed("home");
        int confirmed = 0;
        CustomDialog *dialog = showCustomDialog("取消", "确定退出登录吗？", [&] { ++confirmed; });
        QPointer<CustomDialog> guard(dialog);
        QCOMPARE(Navigator::instance()->depth(), 2);
        QVERIFY(Navigator::instance()->top()->isDialog());
        dialog->confirm();
        clock().advance(5000);
        QCOMPARE(confirmed, 1);
        QVERIFY(guard && dialog->isOpen() && !dialog->isClosing());
        QVERIFY(m_observer.events.contains("push (dialog) over home"));
    }

    void closeRunsTheReverseAnimationThenRemovesTheRoute_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<bool>("onlyConfirm");
        QTest::addColumn<int>("openForMs");
        QTest::addColumn<int>("confirmCalls");
        QTest::addColumn<int>("reverseMs");
        QTest::newRow("cancel when open") << "cancel" << false << false << 2000 << 0 << 300;
        QTest::newRow("cancel mid-opening reverses from there") << "cancel" << false << false << 400 << 0 << 120;
        QTest::newRow("tap outside") << "outside" << false << false << 2000 << 0 << 300;
        QTest::newRow("confirm with auto close") << "confirm" << true << false << 2000 << 1 << 300;
        QTest::newRow("confirm-only auto close") << "confirm" << true << true << 1500 << 1 << 300;
    }

    void closeRunsTheReverseAnimationThenRemovesTheRoute()
    {
        QFETCH(QString, action);
        QFETCH(bool, autoClose);
        QFETCH(bool, onlyConfirm);
        QFETCH(int, openForMs);
        QFETCH(int, confirmCalls);
        QFETCH(int, reverseMs);

        Navigator::instance()->pushNamed("home");
        int confirmed = 0;
        CustomDialog *dialog = showCustomDialog("取消", "内容", [&] { ++confirmed; }, autoClose, onlyConfirm);
        QSignalSpy closed(dialog, &CustomDialog::closed);
        clock().advance(openForMs);
        if (action == "cancel")
            dialog->cancel();
        else if (action == "outside")
            dialog->tapOutside();
        else
            dialog->confirm();
        QCOMPARE(confirmed, confirmCalls);
        QVERIFY(dialog->isClosing());
        QCOMPARE(dialog->reverseDurationMs(), reverseMs);
        clock().advance(reverseMs - 1);
        QCOMPARE(Navigator::instance()->depth(), 2); // still drawn while it shrinks
        clock().advance(1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(m_observer.events.contains("pop (dialog) to home"));
    }

    void confirmOnlyDialogIgnoresEverythingButConfirm()
    {
        Navigator::instance()->pushNamed("login");
        CustomDialog *dialog = showCustomDialog("", "账号已在别处登录", [] {}, true, true);
        QPointer<CustomDialog> guard(dialog);
        dialog->tapOutside();
        clock().advance(2000);
        QVERIFY(guard && dialog->isOpen() && !dialog->isClosing());
        QCOMPARE(Navigator::instance()->depth(), 2);
    }

    void wholeStackReplacementSweepsOpenDialogs()
    {
        Navigator::instance()->pushNamed("home");
        CustomDialog *dialog = showCustomDialog("取消", "内容", [] {
            Navigator::instance()->replaceAll("login");
        });
        QSignalSpy closed(dialog, &CustomDialog::closed);
        dialog->confirm(); // navigates away from inside its own action
        QCOMPARE(closed.count(), 1);
        QCOMPARE(Navigator::instance()->depth(), 1);
        QCOMPARE(Navigator::instance()->topName(), QString("login"));
        clock().advance(1000); // no late removal of a route that is gone
        QCOMPARE(Navigator::instance()->topName(), QString("login"));
    }

    void dialogClosedWhileNotOnTopIsRemovedQuietly()
    {
        Navigator::instance()->pushNamed("home");
        CustomDialog *first = showCustomDialog("取消", "一", [] {});
        showCustomDialog("取消", "二", [] {});
        m_observer.events.clear();
        first->cancel();
        clock().advance(300);
        QCOMPARE(Navigator::instance()->depth(), 2);
        QCOMPARE(m_observer.events, QStringList({"remove (dialog) above home"}));
    }

    void toastBackgroundByLength_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("background");
        QTest::newRow("6 units") << QString("请输入手机号") << QString("assets/images/toast_bg.png");
        QTest::newRow("7 units") << QString("请输入正确手机号") .left(7) << QString("assets/images/toast_bg_long.png");
        // A character outside the basic plane is two UTF-16 units.
        QTest::newRow("emoji pushes to 7") << QString("网络异常!") + QString::fromUtf8("😀")
                                           << QString("assets/images/toast_bg_long.png");
        QTest::newRow("empty") << QString() << QString("assets/images/toast_bg.png");
    }

    void toastBackgroundByLength()
    {
        QFETCH(QString, message);
        QFETCH(QString, background);
        QCOMPARE(Toast::backgroundFor(message), background);
    }

    // Each toast lives its four seconds; only the newest is drawn, so a second one replaces the first on screen.
    void toastsLiveFourSecondsEachAndTheNewestIsShown()
    {
        ToastModel *model = ToastModel::instance();
        const auto shown = [model](int row) { return model->data(model->index(row), ToastModel::ShownRole).toBool(); };
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!model->shown());
        Toast::show("网络连接失败");
        QVERIFY(shown(0));
        clock().advance(1000);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        Toast::show("已是第一节", false, 50, 200);
        QCOMPARE(model->rowCount(), 2);
        QVERIFY(!shown(0));
        QVERIFY(shown(1));
        QCOMPARE(model->shown()->message, QString("已是第一节"));
        // The view hears that the first one steps aside.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        const auto compact = model->entries().at(1);
        QVERIFY(!compact.hasBgImage);
        QCOMPARE(compact.width, 200.0);
        QCOMPARE(compact.height, 50.0);
        QVERIFY(compact.background.isEmpty());
        clock().advance(2999);
        QCOMPARE(model->rowCount(), 2);
        clock().advance(1);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->entries().at(0).message, QString("已是第一节"));
        QVERIFY(shown(0));
        clock().advance(1000);
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!model->shown());
    }
};

QTEST_GUILESS_MAIN(TstNavigationDialogs)
#include "tst_navigation_dialogs.moc"
