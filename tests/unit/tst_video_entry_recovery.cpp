// The rule behind the lesson screen's video failure: which player errors it reports, what a retry opens (the entry
// again, then the other quality where the lesson has one), the retries it makes by itself while the failure is shown,
// where they go on from, and what clears it.
#include "pages/video/video_entry_recovery.h"
#include "fake_player.h"
#include "utils/scheduler.h"

#include <QSignalSpy>
#include <QTest>

class TstVideoEntryRecovery : public QObject
{
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<QString>("steps"); // eN: error of entry N; dN: duration N ms; r: retry; c: entry changed
        QTest::addColumn<bool>("hasOther");
        QTest::addColumn<QString>("opened"); // what the hooks were asked to open, in order
        QTest::addColumn<bool>("failed");
        // The screen shows entry 1 throughout.
        QTest::newRow("another entry's error is not reported") << "e0 e2" << true << "" << false;
        QTest::newRow("the entry's error is reported") << "e1" << true << "" << true;
        QTest::newRow("a retry opens the entry again") << "e1 r" << true << "reopen" << false;
        QTest::newRow("a failed retry falls back to the other quality") << "e1 r e1" << true << "reopen other"
                                                                          << false;
        QTest::newRow("both qualities failed") << "e1 r e1 e1" << true << "reopen other" << true;
        QTest::newRow("no other quality: the retry's failure is told") << "e1 r e1" << false << "reopen" << true;
        QTest::newRow("each retry starts in the quality in use") << "e1 r e1 e1 r e1" << true
                                                                 << "reopen other reopen other" << false;
        QTest::newRow("an opened entry clears it") << "e1 d5000" << true << "" << false;
        QTest::newRow("a zero length is no opening") << "e1 d0" << true << "" << true;
        QTest::newRow("an opened entry ends the retry") << "e1 r d5000 e1" << true << "reopen" << true;
        QTest::newRow("a retry without a failure does nothing") << "r" << true << "" << false;
        QTest::newRow("moving on clears it") << "e1 c" << true << "" << false;
    }

    void steps()
    {
        QFETCH(QString, steps);
        QFETCH(bool, hasOther);
        QFETCH(QString, opened);
        QFETCH(bool, failed);
        QStringList calls;
        FakePlayer player;
        VideoEntryRecovery recovery({[] { return 1; }, [&](qint64) { calls << "reopen"; }, [&] { return hasOther; },
                                     [&] { calls << "other"; }});
        recovery.watch(&player);
        QSignalSpy changes(&recovery, &VideoEntryRecovery::failedChanged);
        bool last = false;
        int expectedChanges = 0;
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
            const int n = step.mid(1).toInt();
            if (step.startsWith('e'))
                player.emitError(n);
            else if (step.startsWith('d'))
                player.emitDuration(n);
            else if (step == "r")
                recovery.retry();
            else if (step == "c")
                recovery.entryChanged();
            expectedChanges += recovery.failed() != last;
            last = recovery.failed();
        }
        QCOMPARE(calls.join(' '), opened);
        QCOMPARE(recovery.failed(), failed);
        // Notified on each real change only.
        QCOMPARE(changes.count(), expectedChanges);
    }

    // While the failure is shown the entry is tried again by itself, 2 s after the failure, then after waits
    // doubling to 30 s, each time from where it stopped; the failure stays shown until the entry opens. Moving to
    // another segment, or the entry opening, ends the retries; the teacher's own retry works as before.
    void retriesByItselfWithGrowingWaits()
    {
        ScopedManualScheduler time;
        QList<qint64> reopened;
        qint64 position = 0;
        FakePlayer player;
        VideoEntryRecovery recovery({[] { return 1; }, [&](qint64 from) { reopened << from; }, [] { return false; },
                                     [] {}, [&] { return position; }});
        recovery.watch(&player);
        position = 12500; // the drop cut the entry off here
        player.emitError(1);
        QVERIFY(recovery.failed());
        position = 0; // each attempt starts the entry anew
        QList<qint64> waits;
        for (int attempt = 0; attempt < 6; ++attempt) {
            const int before = int(reopened.size());
            qint64 waited = 0;
            while (int(reopened.size()) == before && waited < 60000) {
                time.scheduler.advance(100);
                waited += 100;
            }
            waits << waited;
            QVERIFY(recovery.failed()); // still shown while it tries
            player.emitError(1);        // the host is still away
        }
        QCOMPARE(waits, QList<qint64>({2000, 4000, 8000, 16000, 30000, 30000}));
        QCOMPARE(reopened, QList<qint64>(6, 12500));

        // The host answers: the entry opens, the failure goes, nothing more is tried.
        time.scheduler.advance(30000);
        QCOMPARE(reopened.size(), 7);
        player.emitDuration(40000);
        QVERIFY(!recovery.failed());
        time.scheduler.advance(120000);
        QCOMPARE(reopened.size(), 7);

        // A new failure starts from the first wait again, and from its own place.
        position = 30000;
        player.emitError(1);
        time.scheduler.advance(1999);
        QCOMPARE(reopened.size(), 7);
        time.scheduler.advance(1);
        QCOMPARE(reopened.last(), 30000);

        // Moving on ends the retries.
        player.emitError(1);
        recovery.entryChanged();
        time.scheduler.advance(120000);
        QCOMPARE(reopened.size(), 8);

        // A tap on retry opens it at once, from where it stopped.
        position = 4000;
        player.emitError(1);
        recovery.retry();
        QCOMPARE(reopened.size(), 9);
        QCOMPARE(reopened.last(), 4000);
        QVERIFY(!recovery.failed());
    }
};

QTEST_GUILESS_MAIN(TstVideoEntryRecovery)
#include "tst_video_entry_recovery.moc"
