// Core services of the application shell: virtual time, the design surface, the weekday
// helper, the event bus, the configuration and handing freed memory back.
#include "app/design_scale.h"
#include "platform/allocator_arenas.h"
#include "utils/config.h"
#include "utils/date_util.h"
#include "utils/event_bus.h"
#include "utils/scheduler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Resident memory of this process in MB (Linux); -1 elsewhere.
double residentMb()
{
    // The kernel prints the figure as a line such as "VmRSS:   204800 kB". Cutting the six
    // characters of the label, trimming and taking the first word leaves 204800, and dividing by
    // 1024 gives 200.0 MB.
    QFile status(QStringLiteral("/proc/self/status"));
    // Without /proc the open fails, and the -1 is what the memory tests look for with "< 0" before
    // they skip.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The whole file is read in one go because files under /proc report a size of zero, so a loop
    // that asks for the end of the file could stop before the first line.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}
} // namespace

// Each slot checks one service and builds its own objects, with two exceptions that reach across
// tests: DesignScale is one instance for the whole process, so a test sets the window size before
// it reads a factor, and the memory tests measure the resident size of the entire process. Slots
// ending in _data supply the rows for the slot of the same name, which runs once per row.
class TstShellCore : public QObject
{
    Q_OBJECT

private slots:
    // The later timer is registered first, so a scheduler that ran timers in the order they were
    // added would fail. Within the 600 ms the due times are 100 (a), 250 (periodic), 300 (b) and
    // 500 (periodic again); the next periodic run, at 750, lies beyond the end.
    void schedulerRunsTimersInDueOrder()
    {
        ManualScheduler s;
        QStringList log;
        s.singleShot(300, nullptr, [&] { log << "b300"; });
        s.singleShot(100, nullptr, [&] { log << "a100"; });
        // Logging the clock from inside the callback checks that virtual time stands at the
        // timer's own due time while it runs, not already at the end of the advance. The remainder
        // just shortens the number, and the expected list applies the same one.
        const auto tick = s.periodic(250, nullptr, [&] { log << QString("p%1").arg(s.nowMs() % 100000); });
        const auto cancelled = s.singleShot(200, nullptr, [&] { log << "never"; });
        s.cancel(cancelled);
        // Expected times are taken relative to this value, so the test does not depend on where
        // the virtual clock begins.
        const qint64 start = s.nowMs();
        s.advance(600);
        QCOMPARE(s.nowMs(), start + 600);
        QCOMPARE(log, QStringList({"a100", QString("p%1").arg((start + 250) % 100000), "b300",
                                   QString("p%1").arg((start + 500) % 100000)}));
        // A periodic timer keeps its handle active after firing, here after two runs, while a
        // cancelled one reports inactive.
        QVERIFY(s.isActive(tick));
        QVERIFY(!s.isActive(cancelled));
    }

    // The outer timer fires at 100 and starts the inner one, due at 100 + 100 = 200. That is
    // exactly the end of the advance, so the test fixes two rules: a delay counts from the virtual
    // time of the running callback, and a timer due at the end instant still runs.
    void schedulerTimerStartedInsideCallbackRunsWithinTheSameAdvance()
    {
        ManualScheduler s;
        int fired = 0;
        s.singleShot(100, nullptr, [&] { s.singleShot(100, nullptr, [&] { ++fired; }); });
        s.advance(200);
        QCOMPARE(fired, 1);
    }

    // Without the tie to the context, the advance of 1000 ms would give one single shot and ten
    // periodic runs, and those callbacks could touch an object that is gone.
    void schedulerDropsTimersOfDestroyedContext()
    {
        ManualScheduler s;
        int fired = 0;
        auto *context = new QObject;
        s.singleShot(100, context, [&] { ++fired; });
        s.periodic(100, context, [&] { ++fired; });
        delete context;
        s.advance(1000);
        QCOMPARE(fired, 0);
    }

    // This one runs on real time, so the check has to spin the event loop until the count arrives.
    // The cancelled timer is due first, at 10 ms, and would add 100; had it fired, the count would
    // go past 1 and the comparison could not succeed.
    void qtSchedulerFiresAndCancels()
    {
        QtScheduler s;
        int fired = 0;
        const auto cancelled = s.singleShot(10, nullptr, [&] { fired += 100; });
        s.singleShot(20, nullptr, [&] { ++fired; });
        s.cancel(cancelled);
        QTRY_COMPARE(fired, 1);
    }

    // The last four columns are the results for the fixed inputs 110, 40, 26 and 16 used below. At
    // 1366 x 768, w and fs take the width factor (26 * 1366 / 1920 = 18.498) and h takes the
    // height factor (40 * 768 / 1080 = 28.444). At 960 x 1080 the factors are 0.5 and 1, so only h
    // stays at its design value.
    void designScaleFactors_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<qreal>("fs");
        QTest::addColumn<qreal>("r");
        QTest::newRow("design size") << QSizeF(1920, 1080) << 110.0 << 40.0 << 26.0 << 16.0;
        // Width factor 0.711458…, height factor 0.711111…: the radius takes the height's, the smaller.
        QTest::newRow("1366x768") << QSizeF(1366, 768) << 78.26041666666667 << 28.444444444444443 << 18.497916666666665
                                  << 11.377777777777778;
        // A tall window: the radius follows the smaller (width) factor.
        QTest::newRow("portrait-ish") << QSizeF(960, 1080) << 55.0 << 40.0 << 13.0 << 8.0;
    }

    void designScaleFactors()
    {
        QFETCH(QSizeF, window);
        DesignScale *scale = DesignScale::instance();
        // The instance keeps its size from one row to the next, so this has to come before the
        // factors are read.
        scale->setWindowSize(window.width(), window.height());
        QFETCH(qreal, w);
        QFETCH(qreal, h);
        QFETCH(qreal, fs);
        QFETCH(qreal, r);
        // QCOMPARE allows a tiny relative difference between floating-point values, so the
        // recurring decimals in the table need not match to the last bit.
        QCOMPARE(scale->w(110), w);
        QCOMPARE(scale->h(40), h);
        QCOMPARE(scale->fs(26), fs);
        QCOMPARE(scale->r(16), r);
    }

    void designScaleFollowsResizeAndIgnoresEmptyWindows()
    {
        DesignScale *scale = DesignScale::instance();
        // A known size is set before the spy is attached, so whatever size an earlier test left
        // behind does not add to the count.
        scale->setWindowSize(1920, 1080);
        QSignalSpy changed(scale, &DesignScale::changed);
        scale->setWindowSize(1366, 768);
        QCOMPARE(changed.count(), 1);
        // The divisor is written as 1920.0 because two integers would divide to 0.
        QCOMPARE(scale->wf(), 1366 / 1920.0);
        scale->setWindowSize(1366, 768);
        QCOMPARE(changed.count(), 1); // same size, no change
        scale->setWindowSize(0, 0);   // minimised
        QCOMPARE(changed.count(), 1);
        // The empty size left the factors of 1366 x 768 in place. Had it been taken, this factor
        // would be 0 and everything scaled by it would collapse.
        QCOMPARE(scale->hf(), 768 / 1080.0);
    }

    // The rows take both ends of the week as QDate numbers it, Monday as 1 and Sunday as 7. Sunday
    // matters most, since its name ends in 日 and not in a numeral like the others.
    void weekDay_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("monday") << QDate(2026, 12, 14) << QString("星期一");
        QTest::newRow("sunday") << QDate(2026, 12, 20) << QString("星期日");
        QTest::newRow("saturday") << QDate(2026, 12, 19) << QString("星期六");
    }

    void weekDay()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(DateUtil::weekDayFromDateTime(date), expected);
        // The helper also takes a date with a time. One minute before midnight shows that the time
        // of day does not push the result to the next day.
        QCOMPARE(DateUtil::weekDayFromDateTime(QDateTime(date, QTime(23, 59))), expected);
    }

    void eventBusReplaysLastEventAndFiltersByType()
    {
        EventBus bus;
        // A second event type, local to this test, gives the bus something that a NamedEvent
        // subscription has to pass over.
        struct OtherEvent : AppEvent
        {
        };
        QStringList seen;
        {
            // The returned object holds the subscription, so it is kept in a variable: the inner
            // scope ends it. The list it writes to is declared outside that scope and outlives it.
            // Nothing has been published yet, so there is no event to replay here.
            auto early = bus.on<NamedEvent>([&](const NamedEvent &e) { seen << "early:" + e.name; });
            bus.publish(std::make_shared<NamedEvent>("a"));
            bus.publish(std::make_shared<OtherEvent>());
            bus.publish(std::make_shared<NamedEvent>("b"));
            // A late subscriber gets the latest event first, then the later ones.
            auto late = bus.on<AppEvent>([&](const AppEvent &e) {
                // The subscription is to the base type, so it receives both kinds. The cast on a
                // pointer yields null for any other type, which tells the replayed "b" from the
                // OtherEvent that follows.
                seen << (dynamic_cast<const NamedEvent *>(&e) ? "late:named" : "late:other");
            });
            // Adds "late:other" and nothing from the early subscriber, which filters by type.
            bus.publish(std::make_shared<OtherEvent>());
        }
        bus.publish(std::make_shared<NamedEvent>("after")); // both cancelled
        QCOMPARE(seen, QStringList({"early:a", "early:b", "late:named", "late:other"}));
    }

    // A null ini string means that no file is written, which differs from an empty one. Rows that
    // expect an error leave the two value columns empty, because the test returns before it
    // compares them.
    void configSources_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("serviceUrl");
        QTest::addColumn<QString>("checkHost");
        QTest::addColumn<QString>("errorPart");

        QTest::newRow("defaults") << QString() << QStringList() << "https://service.quorin.invalid"
                                  << "service.quorin.invalid" << QString();
        // Checks several habits of the format at once: a section header, a comment line, and keys
        // with or without spaces around the equals sign. The slash at the end of the address is
        // dropped in the result.
        QTest::newRow("ini") << "[quorin]\n; comment\nservice_url = http://127.0.0.1:8080/\nnetwork_check_host=example.org\n"
                             << QStringList() << "http://127.0.0.1:8080" << "example.org" << QString();
        // The key stands here without a section header and is still accepted. The setting that
        // neither source names keeps its default.
        QTest::newRow("flag overrides ini")
            << "service_url = http://a.example\n" << QStringList({"--service-url", "https://b.example:9"})
            << "https://b.example:9" << "service.quorin.invalid" << QString();
        QTest::newRow("flag with =") << QString() << QStringList({"--network-check-host=localhost"})
                                     << "https://service.quorin.invalid" << "localhost" << QString();
        QTest::newRow("unknown flag") << QString() << QStringList({"--fullscreen"}) << QString() << QString()
                                      << "unknown option --fullscreen";
        QTest::newRow("missing value") << QString() << QStringList({"--site-url"}) << QString() << QString()
                                       << "--site-url needs a value";
        QTest::newRow("bad url flag") << QString() << QStringList({"--hd-video-host", "ftp://x"}) << QString()
                                      << QString() << "--hd-video-host is not an http(s) URL";
        // A path is refused because endpoint() appends its own to this address.
        QTest::newRow("service url with path") << QString() << QStringList({"--service-url", "http://x/veltrano"})
                                               << QString() << QString() << "without a path";
        QTest::newRow("bad host") << QString() << QStringList({"--network-check-host", "http://x"}) << QString()
                                  << QString() << "not a host name";
        QTest::newRow("ini garbage") << "service_url http://x\n" << QStringList() << QString() << QString()
                                     << "quorin.ini:1: expected key = value";
        QTest::newRow("ini unknown key") << "\n\nvideo = http://x\n" << QStringList() << QString() << QString()
                                         << "quorin.ini:3: unknown key video";
        QTest::newRow("ini bad url") << "site_url = not a url\n" << QStringList() << QString() << QString()
                                     << "quorin.ini:1: site_url is not an http(s) URL";
    }

    void configSources()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, args);
        QFETCH(QString, serviceUrl);
        QFETCH(QString, checkHost);
        QFETCH(QString, errorPart);

        QTemporaryDir dir;
        QString iniPath = dir.filePath("missing.ini"); // a missing file is fine
        // The test is for null and not for empty, so a row could still ask for an existing file
        // with nothing in it.
        if (!ini.isNull()) {
            iniPath = dir.filePath("quorin.ini");
            // The file object lives in this block alone. Its destructor closes the file and
            // flushes the text to disk before load() reads it.
            QFile f(iniPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        QString error;
        const auto config = AppConfig::load(args, iniPath, &error);
        if (!errorPart.isEmpty()) {
            QVERIFY2(!config, "should have failed");
            QVERIFY2(error.contains(errorPart), qPrintable(error));
            // A failure has to fit on a single line, even when it comes from the ini file.
            QVERIFY(!error.contains('\n'));
            return;
        }
        // On failure this macro returns from the function, so the lines below can dereference
        // config.
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->serviceUrl, serviceUrl);
        QCOMPARE(config->networkCheckHost, checkHost);
        // A slash left at the end of the address would show up here as a double one.
        QCOMPARE(config->endpoint(), serviceUrl + "/veltrano/f.php");
    }

    // The bounds of every service call: defaults, the ini file, flags over it, and values refused.
    void callLimits_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<qint64>("replyBytes");
        QTest::addColumn<qint64>("deadlineMs");
        QTest::addColumn<QString>("errorPart");
        // Settings are given in megabytes and seconds, while the results are in bytes and
        // milliseconds: 16 << 20 is 16777216 bytes, and 60000 is 60 s.
        QTest::newRow("defaults") << QString() << QStringList() << qint64(16 << 20) << qint64(60000) << QString();
        QTest::newRow("ini") << "max_reply_mb = 8\ncall_deadline_s = 30\n" << QStringList() << qint64(8 << 20)
                             << qint64(30000) << QString();
        // Uses both spellings of a flag, the value as its own argument and the value after an
        // equals sign. The 32 from the flag replaces the 8 from the file.
        QTest::newRow("flags over ini") << "max_reply_mb = 8\n" << QStringList({"--max-reply-mb", "32",
                                                                                 "--call-deadline-s=5"})
                                        << qint64(32 << 20) << qint64(5000) << QString();
        QTest::newRow("zero") << "call_deadline_s = 0\n" << QStringList() << qint64(0) << qint64(0)
                              << "quorin.ini:1: call_deadline_s must be a whole number from 1 to 3600";
        // A number followed by a unit is refused as a whole; the leading 16 is not taken on its
        // own.
        QTest::newRow("not a number") << QString() << QStringList({"--max-reply-mb", "16MB"}) << qint64(0)
                                      << qint64(0) << "--max-reply-mb must be a whole number from 1 to 4096";
        // This value does not fit in 32 bits, so it also checks that an oversized number is
        // refused and not wrapped into the range.
        QTest::newRow("too large") << QString() << QStringList({"--max-reply-mb", "99999999999999"}) << qint64(0)
                                   << qint64(0) << "from 1 to 4096";
    }

    void callLimits()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, args);
        QFETCH(qint64, replyBytes);
        QFETCH(qint64, deadlineMs);
        QFETCH(QString, errorPart);
        QTemporaryDir dir;
        // The path is the same for every row. When the row has no ini text the file is just not
        // created, and loading goes on with the defaults.
        const QString iniPath = dir.filePath("quorin.ini");
        if (!ini.isNull()) {
            QFile f(iniPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        QString error;
        const auto config = AppConfig::load(args, iniPath, &error);
        if (!errorPart.isEmpty()) {
            QVERIFY2(!config && error.contains(errorPart), qPrintable(error));
            return;
        }
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->maxReplyBytes, replyBytes);
        QCOMPARE(config->callDeadlineMs, deadlineMs);
    }

    // A large block (a photograph, a texture) goes back to the system as soon as it is freed, even after an earlier
    // large block was freed (which, left to itself, makes glibc carve the next ones from the heap) and with a
    // block still in use above it.
    void largeBlocksGoBackWhenFreed()
    {
        if (residentMb() < 0)
            QSKIP("no resident-memory figure on this system");
#if defined(__SANITIZE_ADDRESS__)
        // QSKIP returns from the function, so in a sanitizer build nothing after this line runs.
        QSKIP("the address sanitizer's allocator keeps its own pools");
#endif
        if (qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_"))
            QSKIP("the allocator's threshold is set from outside");
        // Comes before the first allocation, so that freeing the 24 MB block already happens under
        // these settings. By default glibc raises its threshold for mapping a block on its own to
        // the size of a mapped block that is freed, and the 16 MB block would then fall below it.
        limitAllocatorArenas();
        void *(*volatile allocate)(size_t) = std::malloc;
        constexpr size_t kMb = 1024 * 1024;
        auto *earlier = static_cast<char *>(allocate(24 * kMb));
        QVERIFY(earlier);
        // Memory counts as resident once its pages have been written, so the blocks are filled
        // before anything is measured.
        std::memset(earlier, 1, 24 * kMb);
        std::free(earlier);
        auto *picture = static_cast<char *>(allocate(16 * kMb));
        QVERIFY(picture);
        std::memset(picture, 1, 16 * kMb);
        // If the 16 MB block came from the heap, this small one could lie above it and keep the
        // heap from shrinking from its top.
        auto *after = static_cast<char *>(allocate(1000));
        QVERIFY(after);
        after[0] = 1;
        const double held = residentMb();
        std::free(picture);
        const double released = residentMb();
        std::free(after);
        // The margin asks for 12 of the 16 MB, which leaves room for other changes in the process
        // between the two readings.
        QVERIFY2(held - released > 12,
                 qPrintable(QStringLiteral("holding %1 MB, after freeing the 16 MB block %2 MB").arg(held).arg(released)));
    }

    // Memory freed between blocks still in use is not handed back by the allocator on its own; asked, it is.
    void freedMemoryGoesBackToTheSystem()
    {
        if (residentMb() < 0)
            QSKIP("no resident-memory figure on this system");
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's allocator keeps its own pools");
#endif
        // Through a volatile pointer: the compiler may not pair these calls away.
        void *(*volatile allocate)(size_t) = std::malloc;
        std::vector<char *> blocks;
        for (int i = 0; i < 80000; ++i) { // 80 MB in small blocks, each written
            auto *b = static_cast<char *>(allocate(1000));
            QVERIFY(b);
            // A block of 1000 bytes spans at most two pages, so writing its first and last byte
            // makes all of it resident.
            b[0] = char(i);
            b[999] = char(i);
            blocks.push_back(b);
        }
        const double filled = residentMb();
        // Every sixteenth block stays, as a screen's leftovers would: the holes between them are not at the top.
        std::vector<char *> kept;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Keeps 5000 blocks and frees 75000. The 15 neighbours freed between two kept ones
            // span about 15 KB, which holds at least two whole 4 KB pages, so roughly 40 MB can go
            // back. The check below asks for more than 30.
            if (i % 16 == 15)
                kept.push_back(blocks[i]);
            else
                std::free(blocks[i]);
        }
        const double freed = residentMb();
        returnFreedMemory();
        const double returned = residentMb();
        // The kept blocks are freed after the last reading. Freed earlier, they would close the
        // gaps that this test is about.
        for (char *b : kept)
            std::free(b);
        // Compares with the reading taken after the frees, not with the filled one, so memory that
        // free() gave back by itself does not count towards the result.
        QVERIFY2(freed - returned > 30, qPrintable(QStringLiteral("filled %1 MB, freed %2 MB, after returning %3 MB")
                                                       .arg(filled).arg(freed).arg(returned)));
    }
};

// The tests need an event loop, for the real timers, but no windows, so the application object is
// created without the GUI.
QTEST_GUILESS_MAIN(TstShellCore)
#include "tst_shell_core.moc"
