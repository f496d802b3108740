// The home screen's rules without a window: a class's running and over tests at their edges,
// the offset that brings the first open class into view, the masked phone number, the rows
// drawn from schedules of every shape, and what getData keeps from each kind of answer.
#include "app/instance_registry.h"
#include "pages/home/home_controller.h"
#include "pages/home/schedule_model.h"
#include "utils/agent.h"
#include "utils/storage_service.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;
using namespace ScheduleRules;

namespace {
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
}

Json lesson(const std::string &date, const std::string &begin, const std::string &end)
{
    return {{"schedule_date", date}, {"begin_time", begin}, {"end_time", end}, {"lesson_no", "第1课"}, {"name", "分数"},
            {"ab", "三年级(2)班"},   {"class_id", 301},     {"no", 1},         {"lesson_id", 101}};
}
} // namespace

class TstScheduleRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(StorageService::init(), StorageService::InitResult::Ok); }

    void timeWindow_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("over");
        QTest::newRow("before the begin") << "2024-03-14"
                                          << "09:00"
                                          << "10:00"
                                          << "2024-03-14 08:59:59" << false << false;
        QTest::newRow("09:00 is 09:00:00") << "2024-03-14"
                                           << "09:00"
                                           << "10:00"
                                           << "2024-03-14 09:00:00" << true << false;
        QTest::newRow("inside") << "2024-03-14"
                                << "09:00:00"
                                << "10:00:00"
                                << "2024-03-14 09:30:00" << true << false;
        QTest::newRow("end moment: both") << "2024-03-14"
                                          << "09:00"
                                          << "10:00"
                                          << "2024-03-14 10:00:00" << true << true;
        QTest::newRow("after the end") << "2024-03-14"
                                       << "09:00"
                                       << "10:00"
                                       << "2024-03-14 10:00:01" << false << true;
        QTest::newRow("date with a time part") << "2024-03-14 00:00:00"
                                               << "09:00"
                                               << "10:00"
                                               << "2024-03-14 09:10:00" << true << false;
        QTest::newRow("another day") << "2024-03-13"
                                     << "09:00"
                                     << "10:00"
                                     << "2024-03-14 09:30:00" << false << true;
        QTest::newRow("unparsable time") << "2024-03-14"
                                         << "nine"
                                         << "ten"
                                         << "2024-03-14 09:30:00" << false << false;
        QTest::newRow("unparsable date") << "soon"
                                         << "09:00"
                                         << "10:00"
                                         << "2024-03-14 09:30:00" << false << false;
        QTest::newRow("empty texts") << ""
                                     << ""
                                     << ""
                                     << "2024-03-14 09:30:00" << false << false;
    }

    void timeWindow()
    {
        QFETCH(QString, date);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, now);
        QFETCH(bool, running);
        QFETCH(bool, over);
        QCOMPARE(isInTime(date, begin, end, at(now)), running);
        QCOMPARE(isAfterTime(date, end, at(now)), over);
    }

    // The first class not over goes to the top of the list: its row counts every day heading
    // above it (54 each) and every class row above it (96 each).
    void scrollPlace_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("row"); // -1: nothing to scroll to
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("headingRow");
        const QString open = QString::fromStdString(lesson("2024-03-14", "11:00", "11:40").dump());
        const QString over = QString::fromStdString(lesson("2024-03-14", "08:00", "08:40").dump());
        QTest::newRow("first class open") << "[{\"lessons\":[" + open + "]}]" << 1 << 54 << 0;
        QTest::newRow("second day, third class overall")
            << "[{\"lessons\":[" + over + "," + over + "]},{\"lessons\":[" + open + "]}]" << 4 << 2 * 96 + 2 * 54
            << 3;
        QTest::newRow("days without lessons keep their headings")
            << "[{\"day\":\"3月13日\"},{\"lessons\":[]},{\"lessons\":[" + over + "," + open + "]}]" << 4
            << 1 * 96 + 3 * 54 << 2;
        QTest::newRow("after classes over on its own day")
            << "[{\"lessons\":[" + over + "]},{\"lessons\":[" + over + "," + over + "," + open + "]}]" << 5
            << 3 * 96 + 2 * 54 << 2;
        QTest::newRow("unparsable end is not over") << R"([{"lessons":[{"end_time":"later"}]}])" << 1 << 54 << 0;
        QTest::newRow("every class over") << "[{\"lessons\":[" + over + "]},{\"lessons\":[" + over + "]}]" << -1 << -1
                                          << -1;
        QTest::newRow("no days") << "[]" << -1 << -1 << -1;
    }

    void scrollPlace()
    {
        QFETCH(QString, days);
        QFETCH(int, row);
        QFETCH(int, offset);
        QFETCH(int, headingRow);
        const Json parsed = Json::parse(days.toStdString());
        const auto found = firstOpenClass(parsed, at("2024-03-14 09:00:00"));
        QCOMPARE(found ? found->row : -1, row);
        QCOMPARE(found ? found->offset : -1, offset);
        QCOMPARE(found ? found->headingRow : -1, headingRow);
        if (!found)
            return;
        // The row is the model's row of that class, and the offset the heights of the rows above it.
        ScheduleModel model;
        model.setDays(parsed);
        QVERIFY(model.lessonAt(row) == parsed.back()["lessons"].back());
        // The heading row is the heading of that class's day.
        QCOMPARE(model.data(model.index(headingRow), ScheduleModel::KindRole).toString(), QString("day"));
        for (int r = headingRow + 1; r <= row; ++r)
            QCOMPARE(model.data(model.index(r), ScheduleModel::KindRole).toString(), QString("class"));
        int above = 0;
        for (int r = 0; r < row; ++r)
            above += model.data(model.index(r), ScheduleModel::RowHeightRole).toInt();
        QCOMPARE(above, offset);
    }

    // The scroll runs 100 ms after the change (no window: no frame to wait for) and says so.
    void scrollerReportsNothingToScroll()
    {
        ScopedManualScheduler time;
        time.scheduler.setNow(at("2024-03-14 12:00:00"));
        HomeController home;
        home._applyIndex({{"lessons", Json::array({{{"lessons", {lesson("2024-03-14", "08:00", "08:40")}}}})}});
        ScheduleScroller scroller;
        scroller.setModel(home.schedule());
        QSignalSpy scrolled(&scroller, &ScheduleScroller::scrollTo);
        scroller.schedule();
        time.scheduler.advance(99);
        QCOMPARE(scrolled.count(), 0);
        QTest::ignoreMessage(QtDebugMsg, "尝试滚动到第一个未完成项");
        QTest::ignoreMessage(QtDebugMsg, "未找到需要滚动的未完成项");
        time.scheduler.advance(1);
        QCOMPARE(scrolled.count(), 0);

        time.scheduler.setNow(at("2024-03-14 08:10:00"));
        scroller.schedule();
        time.scheduler.advance(100);
        QCOMPARE(scrolled.count(), 1);
        QCOMPARE(scrolled.first().at(0).toReal(), 54.0);
        QCOMPARE(scrolled.first().at(1).toInt(), 1);
        QCOMPARE(scrolled.first().at(2).toInt(), 0);
    }

    // A reload clears the days, then fills them: two changes, one jump, a full wait after the last of them. The
    // scroller says an attempt is still to come until it has run.
    void changesInARowGiveOneScroll()
    {
        ScopedManualScheduler time;
        time.scheduler.setNow(at("2024-03-14 08:10:00"));
        HomeController home;
        home._applyIndex({{"lessons", Json::array({{{"lessons", {lesson("2024-03-14", "08:00", "08:40")}}}})}});
        ScheduleScroller scroller;
        scroller.setModel(home.schedule());
        QSignalSpy scrolled(&scroller, &ScheduleScroller::scrollTo);
        QVERIFY(!scroller.isPending());
        scroller.schedule();
        time.scheduler.advance(60);
        scroller.schedule();
        QVERIFY(scroller.isPending());
        time.scheduler.advance(99);
        QCOMPARE(scrolled.count(), 0);
        QVERIFY(scroller.isPending());
        QTest::ignoreMessage(QtDebugMsg, "尝试滚动到第一个未完成项");
        time.scheduler.advance(1);
        QCOMPARE(scrolled.count(), 1);
        QVERIFY(!scroller.isPending());
        time.scheduler.advance(1000);
        QCOMPARE(scrolled.count(), 1);
    }

    // While the screen lives the header follows the clock minute by minute, and so do the classes' running and over
    // looks: the running class of 09:00 is over at 09:40 and the next one runs.
    void theHeaderAndTheClassesFollowTheClock()
    {
        ScopedManualScheduler time;
        time.scheduler.setNow(at("2024-03-14 09:38:30"));
        HomeController home;
        home._applyIndex({{"lessons", Json::array({{{"lessons", {lesson("2024-03-14", "09:00", "09:39"),
                                                                 lesson("2024-03-14", "09:40", "10:20")}}}})}});
        home.startClock();
        ScheduleModel *rows = home.schedule();
        const auto running = [rows](int row) { return rows->data(rows->index(row), ScheduleModel::RunningRole).toBool(); };
        const auto over = [rows](int row) { return rows->data(rows->index(row), ScheduleModel::OverRole).toBool(); };
        QCOMPARE(home.headerDate(), QString("3月14日 星期四  09:38"));
        QVERIFY(running(1) && !over(1));
        QVERIFY(!running(2));
        QSignalSpy header(&home, &HomeController::headerDateChanged);
        QSignalSpy looks(rows, &QAbstractItemModel::dataChanged);
        time.scheduler.advance(29000);
        QCOMPARE(header.count(), 0);
        QCOMPARE(looks.count(), 0);
        time.scheduler.advance(1000);
        QCOMPARE(home.headerDate(), QString("3月14日 星期四  09:39"));
        QCOMPARE(header.count(), 1);
        QCOMPARE(looks.count(), 1);
        QVERIFY(looks.first().at(2).value<QList<int>>().contains(ScheduleModel::RunningRole));
        time.scheduler.advance(60000);
        QCOMPARE(home.headerDate(), QString("3月14日 星期四  09:40"));
        QVERIFY(over(1) && !running(1));
        QVERIFY(running(2));
        // A clock set forward (or a machine back from sleep) is followed within a second.
        time.scheduler.setNow(at("2024-03-14 10:25:00"));
        time.scheduler.advance(1000);
        QCOMPARE(home.headerDate(), QString("3月14日 星期四  10:25"));
        QVERIFY(over(2));
    }

    void maskedPhone_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("shown");
        QTest::newRow("eleven digits") << "13800000001"
                                       << "138****0001";
        QTest::newRow("seven") << "1234567"
                               << "123****";
        QTest::newRow("five") << "12345"
                              << "123****";
        QTest::newRow("three") << "123"
                               << "123";
        QTest::newRow("empty") << ""
                               << "";
    }

    void maskedPhone()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, shown);
        QCOMPARE(maskPhone(mobile), shown);
    }

    // Rows of a schedule with missing and wrongly typed parts: everything that can be drawn is.
    void rowsFromAnUntidySchedule()
    {
        ScopedManualScheduler time;
        time.scheduler.setNow(at("2024-03-14 09:10:00"));
        Json running = lesson("2024-03-14", "09:00", "09:40");
        running["difficulty"] = "3";
        Json untidy = {{"begin_time", 900}, {"name", nullptr}, {"difficulty", "many"}, {"lesson_no", true}};
        const Json days = Json::array({
            {{"day", "3月14日"}, {"week", "星期四"}, {"lessons", Json::array({running, untidy, "not a class"})}},
            {{"day", 14}, {"lessons", "none"}},
            "not a day",
        });
        ScheduleModel model;
        model.setDays(days);
        QCOMPARE(model.rowCount(), 6);
        auto role = [&](int row, int r) { return model.data(model.index(row), r); };
        QCOMPARE(role(0, ScheduleModel::KindRole).toString(), QString("day"));
        QCOMPARE(role(0, ScheduleModel::HeadingRole).toString(), QString("3月14日   星期四"));
        QCOMPARE(role(1, ScheduleModel::TimeRole).toString(), QString("09:00-09:40"));
        QCOMPARE(role(1, ScheduleModel::TitleRole).toString(), QString("第1课：分数"));
        QCOMPARE(role(1, ScheduleModel::DifficultyRole).toInt(), 3);
        QCOMPARE(role(1, ScheduleModel::RunningRole).toBool(), true);
        QCOMPARE(role(2, ScheduleModel::TimeRole).toString(), QString("900-"));
        QCOMPARE(role(2, ScheduleModel::TitleRole).toString(), QString("："));
        QCOMPARE(role(2, ScheduleModel::DifficultyRole).toInt(), 0);
        QCOMPARE(role(2, ScheduleModel::RunningRole).toBool(), false);
        QCOMPARE(role(2, ScheduleModel::OverRole).toBool(), false);
        QCOMPARE(role(3, ScheduleModel::KindRole).toString(), QString("class"));
        QCOMPARE(role(3, ScheduleModel::AbRole).toString(), QString());
        QCOMPARE(role(4, ScheduleModel::HeadingRole).toString(), QString("14   "));
        QCOMPARE(role(5, ScheduleModel::HeadingRole).toString(), QString("   "));
        QCOMPARE(role(1, ScheduleModel::RowHeightRole).toInt(), 96);
        QCOMPARE(role(0, ScheduleModel::RowHeightRole).toInt(), 54);
    }

    // What getData keeps from each kind of "index" answer, and which answers the schedule panel reports as a
    // failure (a free day is not one).
    void indexAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("profileName"); // after a first answer set name "A" and one day
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("failed");
        QTest::newRow("refusal keeps both") << R"({"errno":5,"errmsg":"维护中"})"
                                            << "A" << 1 << true;
        QTest::newRow("client failure keeps both") << R"({"errno":-1,"errmsg":"reply larger than 16 MB"})"
                                                   << "A" << 1 << true;
        QTest::newRow("no lessons keeps the days") << R"({"profile":{"name":"B"}})"
                                                   << "B" << 1 << false;
        QTest::newRow("empty lessons clear them") << R"({"lessons":[]})"
                                                  << "A" << 0 << false;
        QTest::newRow("a week without classes") << R"({"lessons":[{"day":"d","lessons":[]}]})"
                                                << "A" << 1 << false;
        QTest::newRow("profile of the wrong type") << R"({"profile":"B","lessons":[{},{}]})"
                                                   << "A" << 2 << false;
        QTest::newRow("lessons of the wrong type") << R"({"profile":{"name":"B"},"lessons":{"a":1}})"
                                                   << "B" << 1 << true;
        QTest::newRow("not a map") << R"("maintenance")"
                                   << "A" << 1 << true;
        QTest::newRow("null") << "null"
                              << "A" << 1 << false;
    }

    void indexAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, profileName);
        QFETCH(int, days);
        QFETCH(bool, failed);
        HomeController home;
        home._applyIndex({{"profile", {{"name", "A"}}}, {"lessons", Json::array({{{"day", "d"}}})}});
        QVERIFY(home.scheduleReady());
        QVERIFY(!home.scheduleFailed());
        home._applyIndex(Json::parse(answer.toStdString()));
        QCOMPARE(home.profile().value("name").toString(), profileName);
        QCOMPARE(int(home.lessonDaysJson().size()), days);
        QCOMPARE(home.lessonDays().size(), days);
        QVERIFY(home.scheduleReady());
        QCOMPARE(home.scheduleFailed(), failed);
        // A later good answer clears the failure.
        home._applyIndex({{"lessons", Json::array()}});
        QVERIFY(!home.scheduleFailed());
    }

    void retryAsksAgainOnlyAfterAFailure()
    {
        HomeController home;
        home.retrySchedule();
        QVERIFY(!agent().isPending("index"));
        home._applyIndex({{"errno", -1}, {"errmsg", "no complete reply within 60 s"}});
        QSignalSpy failed(&home, &HomeController::scheduleFailedChanged);
        home.retrySchedule();
        QVERIFY(!home.scheduleFailed());
        QCOMPARE(failed.count(), 1);
        QVERIFY(agent().isPending("index"));
        // A second tap while the call is on its way sends nothing more.
        home._applyIndex({{"errno", -1}, {"errmsg", "x"}});
        home.retrySchedule();
        QVERIFY(home.scheduleFailed());
    }

    // A value of the wrong type is named in the log by its type and size, never written out.
    void anUnusableValueIsNotWrittenToTheLog()
    {
        static QString printed;
        printed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { printed += text + '\n'; });
        HomeController home;
        const std::string big(1 << 20, 'z');
        home._applyIndex({{"profile", big}, {"lessons", big}});
        home._applyIndex(Json(big));
        qInstallMessageHandler(previous);
        QVERIFY(!printed.contains("zzzz"));
        QCOMPARE(printed.count("a text of 1048576 bytes"), 3);
        QVERIFY(printed.size() < 1000);
    }

    void readyEvenWhenTheFirstAnswerIsUnusable()
    {
        HomeController home;
        QSignalSpy ready(&home, &HomeController::scheduleReadyChanged);
        QSignalSpy days(&home, &HomeController::lessonDaysChanged);
        home._applyIndex(Json("oops"));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(days.count(), 0);
        QVERIFY(home.profile().isEmpty());
    }

    void updateStateSetters()
    {
        HomeController home;
        QSignalSpy progress(&home, &HomeController::progressChanged);
        home.updateProgress("12", "80", 0.15);
        home.updateProgress("12", "80", 0.15);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(home.downloadedMb(), QString("12"));
        QCOMPARE(home.totalMb(), QString("80"));
        home.updateVersionInfo(true, {{"version", "1.2.0"}});
        QVERIFY(home.hasUpdate());
        QCOMPARE(home.versionInfo().value("version").toString(), QString("1.2.0"));
        home.updateVersionInfo(false, nullptr);
        QVERIFY(home.versionInfo().isEmpty());
        home.updateDownloadStatus(true);
        home.updateApkPath("/tmp/veltrano.exe");
        home.updateDownloadCompleted();
        home.changeIsShow(true);
        QVERIFY(home.isDownloading() && home.isDownloadCompleted() && home.isShow());
        QCOMPARE(home.apkPath(), QString("/tmp/veltrano.exe"));
    }

    void headerLine()
    {
        QCOMPARE(HomeController::headerDateText(at("2024-03-14 09:05:00")), QString("3月14日 星期四  09:05"));
        QCOMPARE(HomeController::headerDateText(at("2024-12-01 23:00:00")), QString("12月1日 星期日  23:00"));
    }
};

QTEST_GUILESS_MAIN(TstScheduleRules)
#include "tst_schedule_rules.moc"
