// The sign-in form's rules and the background timeline, without a window: field rules on
// trimmed text, the listeners' lifetime, the stored campus label, the cross-fade state at
// moments of the 20-second cycle and the clock lines.
#include "app/instance_registry.h"
#include "pages/login/login_backdrop.h"
#include "pages/login/login_controller.h"
#include "pages/login/login_screen.h"
#include "utils/storage_service.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

// Checks the sign-in rules by driving LoginController, LoginScreen's static helpers and
// LoginBackdrop directly, with no QML loaded. A controller starts listening to its text fields
// when the instance registry takes it, so most controller tests put it first, edit next and remove
// it last to leave the registry free for the following case. Backdrop tests first install a manual
// scheduler, then build the backdrop, call _setupAnimationListeners() and move time by hand.
// Functions ending in _data supply rows to the test of the same name, which runs once per row. The
// store is shared state, so the test that writes to it also clears its key.
class TstLoginRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the first test and skips the rest if it fails, so no controller is
    // tested against a store that did not open.
    void initTestCase() { QCOMPARE(StorageService::init(), StorageService::InitResult::Ok); }

    // Apart from the first row, where both fields pass, each row breaks exactly one field and
    // keeps the other valid, so a failure points at one rule.
    void fieldRules_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("phoneValid");
        QTest::addColumn<bool>("passwordValid");
        QTest::newRow("spaces around a 139 number") << " 13912345678 "
                                                    << "abc123" << true << true;
        QTest::newRow("second digit 2") << "12912345678"
                                        << "abcdef" << false << true;
        QTest::newRow("ten digits") << "1391234567"
                                    << "123456" << false << true;
        QTest::newRow("twelve digits") << "139123456789"
                                       << "123456" << false << true;
        // Eleven characters that Unicode counts as digits, so a check built on QChar::isDigit()
        // would let them through; only ASCII digits may pass.
        QTest::newRow("full-width digits") << "１３９１２３４５６７８"
                                           << "123456" << false << true;
        QTest::newRow("five characters") << "13800000001"
                                         << "abc12" << true << false;
        // Trimming leaves the inner space in place. At seven characters the length is fine, so it
        // is the space itself that fails.
        QTest::newRow("inner space") << "13800000001"
                                     << "abc 123" << true << false;
        QTest::newRow("underscore") << "13800000001"
                                    << "abc_123" << true << false;
        QTest::newRow("six spaces") << "13800000001"
                                    << "      " << true << false;
        // Six characters that Unicode counts as letters: the length passes and the character set
        // fails.
        QTest::newRow("non-ASCII letters") << "13800000001"
                                           << "密码密码密码" << true << false;
        // Six characters as typed but four once trimmed, so the length has to be counted after
        // trimming.
        QTest::newRow("password padded to six") << "13800000001"
                                                << " abcd " << true << false;
    }

    void fieldRules()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(bool, phoneValid);
        QFETCH(bool, passwordValid);
        // Registering comes before setText() because the validity flags are updated by listeners
        // that start here; text set earlier would leave both flags false.
        auto *form = InstanceRegistry::instance()->put(new LoginController);
        form->phoneController()->setText(phone);
        form->passwordController()->setText(password);
        QCOMPARE(form->isPhoneValid(), phoneValid);
        QCOMPARE(form->isPasswordValid(), passwordValid);
        InstanceRegistry::instance()->remove<LoginController>();
    }

    // The button follows every edit while the screen lives and stops listening once it is gone.
    void listenersLiveFromStartToClose()
    {
        // Created without the registry on purpose, to show that construction alone does not start
        // the listeners.
        auto *form = new LoginController;
        QPointer<LoginController> guard(form);
        form->phoneController()->setText("13800000001");
        form->passwordController()->setText("quorin2024");
        QVERIFY(!form->isPhoneValid()); // not started: nobody listens yet

        InstanceRegistry::instance()->put(form);
        // Attached after put(), so it counts only the changes caused by the edits below. The first
        // valid password flips the flag from false to true, which is the one signal expected.
        QSignalSpy passwordSpy(form, &LoginController::isPasswordValidChanged);
        form->passwordController()->setText("quorin20240");
        // The trailing space makes this text differ from the one already in the field, while
        // trimming still yields the same eleven digits.
        form->phoneController()->setText("13800000001 ");
        QVERIFY(form->isPhoneValid());
        QVERIFY(form->isPasswordValid());
        QCOMPARE(passwordSpy.count(), 1); // further valid edits change nothing
        form->passwordController()->setText("quori");
        QVERIFY(!form->isPasswordValid());

        // Clearing after a sign-in resets both.
        form->passwordController()->setText("quorin2024");
        // Both fields are valid at this point, so the two false results below can only come from
        // the clearing.
        form->phoneController()->clear();
        form->passwordController()->clear();
        QVERIFY(!form->isPhoneValid());
        QVERIFY(!form->isPasswordValid());

        // Closed by hand while still registered, so the object is there to be edited afterwards.
        // The phone flag is false from the clearing, and a valid number must no longer raise it.
        form->onClose();
        form->phoneController()->setText("13800000001");
        QVERIFY(!form->isPhoneValid());
        InstanceRegistry::instance()->remove<LoginController>();
    }

    void authorizedSiteComesFromTheStore()
    {
        // A label left in the store would fail the first check, which expects an empty string when
        // the key is absent.
        StorageService::remove("site");
        auto *form = InstanceRegistry::instance()->put(new LoginController);
        QCOMPARE(form->authorizedSite(), QString());
        InstanceRegistry::instance()->remove<LoginController>();

        StorageService::setString("site", "浙江省杭州市·西湖校区");
        // A new controller is made after the write, so the test covers what a fresh sign-in form
        // shows, not whether a living one notices a change in the store.
        form = InstanceRegistry::instance()->put(new LoginController);
        QCOMPARE(form->authorizedSite(), QString("浙江省杭州市·西湖校区"));
        InstanceRegistry::instance()->remove<LoginController>();
        StorageService::remove("site");
    }

    void phoneEnterMovesFocusToThePassword()
    {
        // Neither registered nor started: the submit handler has to reach the password's focus
        // node without the text listeners. The request is a signal, so it can be counted with no
        // window to take the focus.
        LoginController form;
        QSignalSpy requested(form.passwordFocusNode(), &FocusNode::focusRequested);
        form.phoneSubmitted();
        QCOMPARE(requested.count(), 1);
    }

    void siteLabel_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("label"); // "-" for nothing stored
        QTest::newRow("province, city, site") << R"({"province":"P","city":"C","site":"S"})"
                                              << "PC·S";
        // Absent province and city add nothing, but the dot before the site stays.
        QTest::newRow("site only") << R"({"site":"西湖校区"})"
                                   << "·西湖校区";
        // JSON null has to read like an absent key; asking nlohmann::json to convert null to a
        // string would throw.
        QTest::newRow("null province and city") << R"({"province":null,"city":null,"site":"S"})"
                                                << "·S";
        // Without a site there is no label at all, even when province and city are known.
        QTest::newRow("empty site") << R"({"province":"P","city":"C","site":""})"
                                    << "-";
        QTest::newRow("no site") << R"({"province":"P","city":"C"})"
                                 << "-";
        // Valid JSON of the wrong shape: an array has no keys to look up, and the result is again
        // no label.
        QTest::newRow("not a map") << R"([1, 2])"
                                   << "-";
    }

    void siteLabel()
    {
        QFETCH(QString, answer);
        QFETCH(QString, label);
        // An empty label would compare as "" and not as "-", so the rows marked "-" prove that no
        // value came back, not merely an empty one.
        const auto stored = LoginScreen::siteLabel(Json::parse(answer.toStdString()));
        QCOMPARE(stored.value_or("-"), label);
    }

    void homeArgumentsKeepTheirOrder()
    {
        // Comparing the dumped text checks the key order as well as the values. It relies on
        // ordered_json, since plain nlohmann::json would sort the keys by name.
        QCOMPARE(QString::fromStdString(LoginScreen::homeArgumentsFor(4).dump()),
                 QString(R"({"id":"","name":"","mobile":"","displayName":"","bgIndex":4})"));
    }

    // Moments of the cross-fade: which picture each layer shows, which lies on top, which runs, and which
    // holds its picture (from 12 s into the other's run to the end of its own).
    void crossFadeTimeline_data()
    {
        // A run lasts 20 s and the other layer starts 15 s into it, so each layer starts every 30
        // s: A at 0, 30 and 60 s, B at 15, 45 and 75 s.
        QTest::addColumn<int>("atMs");
        QTest::addColumn<int>("front");
        QTest::addColumn<int>("back");
        QTest::addColumn<QString>("top");
        QTest::addColumn<bool>("frontRunning");
        QTest::addColumn<bool>("backRunning");
        QTest::addColumn<bool>("frontHeld");
        QTest::addColumn<bool>("backHeld");
        QTest::newRow("start") << 0 << 0 << 1 << "foreground" << true << false << true << false;
        QTest::newRow("11.999 s") << 11999 << 0 << 1 << "foreground" << true << false << true << false;
        QTest::newRow("12 s: B takes its picture up") << 12000 << 0 << 1 << "foreground" << true << false << true << true;
        QTest::newRow("14.999 s") << 14999 << 0 << 1 << "foreground" << true << false << true << true;
        QTest::newRow("15 s: B starts") << 15000 << 0 << 1 << "foreground" << true << true << true << true;
        // A ends its run and moves on by two pictures, 0 to 2, since B shows the odd ones. B has
        // been running for 5 s and is now on top, so the swap happens out of sight.
        QTest::newRow("20 s: A reset beneath, lets go") << 20000 << 2 << 1 << "background" << false << true << false << true;
        QTest::newRow("26.999 s") << 26999 << 2 << 1 << "background" << false << true << false << true;
        QTest::newRow("27 s: A takes its picture up") << 27000 << 2 << 1 << "background" << false << true << true << true;
        QTest::newRow("30 s: A starts again") << 30000 << 2 << 1 << "background" << true << true << true << true;
        QTest::newRow("35 s: B reset beneath, lets go") << 35000 << 2 << 3 << "foreground" << true << false << true << false;
        QTest::newRow("40 s") << 40000 << 2 << 3 << "foreground" << true << false << true << false;
        QTest::newRow("50 s") << 50000 << 4 << 3 << "background" << false << true << false << true;
        // A's third run, 60 to 80 s, ends here: 4 + 2 = 6 wraps to 0, as there are six pictures. B
        // went from 3 to 5 at 65 s.
        QTest::newRow("80 s: back to picture 0") << 80000 << 0 << 5 << "background" << false << true << false << true;
    }

    void crossFadeTimeline()
    {
        QFETCH(int, atMs);
        QFETCH(int, front);
        QFETCH(int, back);
        QFETCH(QString, top);
        QFETCH(bool, frontRunning);
        QFETCH(bool, backRunning);
        QFETCH(bool, frontHeld);
        QFETCH(bool, backHeld);
        // Declared before the backdrop and so destroyed after it: the manual clock outlives the
        // timers that depend on it.
        ScopedManualScheduler time;
        LoginBackdrop backdrop;
        backdrop._setupAnimationListeners();
        // One jump from 0, even for 80000 ms, so the starts, resets and picture changes on the way
        // must fire in order of their due times.
        time.scheduler.advance(atMs);
        QCOMPARE(backdrop.bgIndex(), front);
        QCOMPARE(backdrop.backBgIndex(), back);
        QCOMPARE(backdrop.topLayer(), top);
        QCOMPARE(backdrop.foregroundRunning(), frontRunning);
        QCOMPARE(backdrop.backgroundRunning(), backRunning);
        QCOMPARE(backdrop.foregroundHeld(), frontHeld);
        QCOMPARE(backdrop.backgroundHeld(), backHeld);
    }

    void aLayerZoomsAndFadesOverItsRun()
    {
        ScopedManualScheduler time;
        LoginBackdrop backdrop;
        QSignalSpy resets(&backdrop, &LoginBackdrop::foregroundReset);
        backdrop._setupAnimationListeners();
        // 10 s of the 20 s run is a fraction of 0.5. The scale grows linearly from 1 to 1.5,
        // giving 1.25 here.
        time.scheduler.advance(10000);
        QCOMPARE(backdrop.foregroundFraction(), 0.5);
        QCOMPARE(LoginBackdrop::scaleAt(backdrop.foregroundFraction()), 1.25);
        QCOMPARE(LoginBackdrop::opacityAt(backdrop.foregroundFraction()), 1.0);
        time.scheduler.advance(5000); // the fade begins at 15 s
        QCOMPARE(LoginBackdrop::opacityAt(backdrop.foregroundFraction()), 1.0);
        // 17.5 s is a fraction of 0.875, halfway through the fade from 15 to 20 s. A linear fade
        // would give exactly 0.5.
        time.scheduler.advance(2500);
        const qreal midFade = LoginBackdrop::opacityAt(backdrop.foregroundFraction());
        QVERIFY2(midFade > 0.0 && midFade < 0.5, qPrintable(QString::number(midFade))); // ease-out: past half early
        // The end values are asked of the static functions because a running layer never shows
        // them: on reaching 20 s its fraction is already back at 0.
        QCOMPARE(LoginBackdrop::opacityAt(1.0), 0.0);
        QCOMPARE(LoginBackdrop::scaleAt(1.0), 1.5);
        QCOMPARE(resets.count(), 0);
        time.scheduler.advance(2500);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(backdrop.foregroundFraction(), 0.0);
    }

    // Timers belong to the screen: once it is gone nothing fires.
    void timelineStopsWithTheScreen()
    {
        ScopedManualScheduler time;
        auto *backdrop = new LoginBackdrop;
        backdrop->_setupAnimationListeners();
        // Stops inside the first run, with the moments at 12, 15 and 20 s still ahead. A timer
        // that outlived the backdrop would call into a deleted object during the next advance.
        time.scheduler.advance(5000);
        delete backdrop;
        time.scheduler.advance(60000);
        QCOMPARE(time.scheduler.pendingCount(), 0);
    }

    // The clock is redrawn with every background change.
    void clockFollowsTheBackgroundChanges()
    {
        ScopedManualScheduler time;
        // Set before the backdrop is built, so that its first clock lines already use this time.
        time.scheduler.setNow(QDateTime(QDate(2024, 3, 10), QTime(23, 59, 50)));
        LoginBackdrop backdrop;
        backdrop._setupAnimationListeners();
        QCOMPARE(backdrop.clockTime(), QString("23:59"));
        QCOMPARE(backdrop.clockDate(), QString("3月10日 星期日"));
        // 23:59:50 plus 15 s is 00:00:05, so hour, date and weekday all have to roll over
        // together.
        time.scheduler.advance(15000);
        QCOMPARE(backdrop.clockTime(), QString("00:00"));
        QCOMPARE(backdrop.clockDate(), QString("3月11日 星期一"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The class has Q_OBJECT in a .cpp file,
// which is why the generated .moc is included below.
QTEST_GUILESS_MAIN(TstLoginRules)
#include "tst_login_rules.moc"
