// The timer panel's countdown in virtual time: the display cells, start / pause on the one-second tick, a minute
// more or less, reset, the tick sound in the last ten seconds (recorded, and once through real libmpv), sound
// players that cannot be made or fail, closing, and where a drag may take the panel.
#include "pages/video/timer/exercise_countdown.h"
#include "platform/sound_player.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <clocale>
#include <stdexcept>

namespace {
// A sound player that records what it is asked to play instead of playing it, or fails the way it is told to.
class RecordingSound : public SoundPlayer
{
public:
    enum Failure { None, ReturnsFalse, Throws };
    RecordingSound(Failure failure, QStringList *log, QObject *parent)
        : SoundPlayer(QStringLiteral("null"), parent)
        , m_failure(failure)
        , m_log(log)
    {}
    bool play(const QString &name) override
    {
        m_log->append(name);
        if (m_failure == Throws)
            throw std::runtime_error("no audio device");
        if (m_failure == ReturnsFalse) {
            emit failed(name);
            return false;
        }
        return true;
    }

private:
    Failure m_failure;
    QStringList *m_log;
};

QStringList cells(const char *a, const char *b, const char *c, const char *d)
{
    return {QString::fromLatin1(a), QString::fromLatin1(b), QString::fromLatin1(c), QString::fromLatin1(d)};
}
} // namespace

class TstExerciseCountdown : public QObject
{
    Q_OBJECT

    ScopedManualScheduler *m_time = nullptr;
    ExerciseCountdown *m_countdown = nullptr;
    QStringList m_sounds;

    void advance(qint64 ms) { m_time->scheduler.advance(ms); }
    // A countdown whose tick sounds land in m_sounds.
    ExerciseCountdown *make(RecordingSound::Failure failure = RecordingSound::None)
    {
        m_countdown = new ExerciseCountdown;
        m_countdown->setSoundFactory(
            [this, failure](QObject *owner) { return new RecordingSound(failure, &m_sounds, owner); });
        return m_countdown;
    }

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }
    void init()
    {
        m_time = new ScopedManualScheduler;
        m_sounds.clear();
    }
    void cleanup()
    {
        delete m_countdown;
        m_countdown = nullptr;
        delete m_time;
    }

    void digitCells_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("digits");
        QTest::newRow("0") << 0 << cells("0", "0", "0", "0");
        QTest::newRow("59") << 59 << cells("0", "0", "5", "9");
        QTest::newRow("180") << 180 << cells("0", "3", "0", "0");
        QTest::newRow("99:59") << 5999 << cells("9", "9", "5", "9");
        QTest::newRow("100:00") << 6000 << cells("10", "0", "0", "0");
        QTest::newRow("123:45") << 7425 << cells("12", "3", "4", "5");
    }
    void digitCells()
    {
        QFETCH(int, seconds);
        QFETCH(QStringList, digits);
        QCOMPARE(ExerciseCountdown::digitsFor(seconds), digits);
    }

    void opensStoppedAndCountsEachSecond()
    {
        auto *c = make();
        c->open(180);
        QVERIFY(c->isOpen());
        QVERIFY(c->isPaused());
        QCOMPARE(c->digits(), cells("0", "3", "0", "0"));
        advance(5000);
        QCOMPARE(c->remainingSeconds(), 180);

        c->toggle();
        QVERIFY(!c->isPaused());
        advance(999);
        QCOMPARE(c->remainingSeconds(), 180);
        advance(1);
        QCOMPARE(c->digits(), cells("0", "2", "5", "9"));

        // Paused in the middle of a second: nothing moves until started again, then a full second is counted.
        advance(400);
        c->toggle();
        QVERIFY(c->isPaused());
        QVERIFY(!c->isTicking());
        advance(10000);
        QCOMPARE(c->remainingSeconds(), 179);
        c->toggle();
        advance(999);
        QCOMPARE(c->remainingSeconds(), 179);
        advance(1);
        QCOMPARE(c->remainingSeconds(), 178);
        QVERIFY(m_sounds.isEmpty());
    }

    void minuteTakenBelowOneStopsAtZeroWithoutSound()
    {
        auto *c = make();
        c->open(40);
        c->subtractMinute();
        QCOMPARE(c->remainingSeconds(), 0);
        QCOMPARE(c->digits(), cells("0", "0", "0", "0"));
        c->subtractMinute();
        QCOMPARE(c->remainingSeconds(), 0);

        c->toggle();
        QVERIFY(!c->isPaused());
        advance(1000);
        QVERIFY(c->isPaused());
        QVERIFY(!c->isTicking());
        QCOMPARE(c->remainingSeconds(), 0);
        QVERIFY(m_sounds.isEmpty());
    }

    void minuteAddedPastNinetyNine()
    {
        auto *c = make();
        c->open(99 * 60 + 30);
        c->addMinute();
        QCOMPARE(c->remainingSeconds(), 100 * 60 + 30);
        QCOMPARE(c->digits(), cells("10", "0", "3", "0"));
        // Both work while running too.
        c->toggle();
        advance(1000);
        c->subtractMinute();
        QCOMPARE(c->digits(), cells("9", "9", "2", "9"));
        QVERIFY(!c->isPaused());
    }

    // 12 seconds: the ticks to 11 are silent, the ticks to 10 … 0 each play the sound, the tick after stops.
    void tickSoundInTheLastElevenTicks()
    {
        auto *c = make();
        c->open(12);
        c->toggle();
        advance(1000);
        QCOMPARE(c->remainingSeconds(), 11);
        QVERIFY(m_sounds.isEmpty());
        for (int left = 10; left >= 0; --left) {
            advance(1000);
            QCOMPARE(c->remainingSeconds(), left);
            QCOMPARE(m_sounds.size(), 11 - left);
        }
        QVERIFY(!c->isPaused());
        advance(1000);
        QVERIFY(c->isPaused());
        QVERIFY(!c->isTicking());
        QCOMPARE(m_sounds.size(), 11);
        QCOMPARE(m_sounds.first(), QStringLiteral("audio/countdown.mp3"));
        QCOMPARE(m_sounds.count(m_sounds.first()), 11);
    }

    void resetWhileRunningTakesTheCurrentInitialSeconds()
    {
        auto *c = make();
        c->open(180);
        c->toggle();
        advance(5000);
        QCOMPARE(c->remainingSeconds(), 175);
        // The seconds the panel stands for change while it runs: the count is not touched.
        c->setInitialSeconds(300);
        QCOMPARE(c->remainingSeconds(), 175);
        advance(1000);
        QCOMPARE(c->remainingSeconds(), 174);
        c->reset();
        QCOMPARE(c->remainingSeconds(), 300);
        QVERIFY(c->isPaused());
        QVERIFY(!c->isTicking());
        advance(3000);
        QCOMPARE(c->remainingSeconds(), 300);
    }

    // However the sound fails, the count goes on to 0 and stops as usual.
    void soundFailuresNeverStopTheCount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("attempts");
        QTest::newRow("player not made") << -1 << 0;
        QTest::newRow("player not valid") << -2 << 0;
        QTest::newRow("factory throws") << -3 << 0;
        QTest::newRow("play returns false") << int(RecordingSound::ReturnsFalse) << 3;
        QTest::newRow("play throws") << int(RecordingSound::Throws) << 3;
    }
    void soundFailuresNeverStopTheCount()
    {
        QFETCH(int, kind);
        QFETCH(int, attempts);
        auto *c = make(kind >= 0 ? RecordingSound::Failure(kind) : RecordingSound::None);
        if (kind == -1)
            c->setSoundFactory([](QObject *) -> SoundPlayer * { return nullptr; });
        if (kind == -2)
            c->setSoundFactory([](QObject *owner) {
                auto *sound = new SoundPlayer(QStringLiteral("null"), owner);
                sound->dispose(); // what a core that could not be created looks like
                return sound;
            });
        if (kind == -3)
            c->setSoundFactory([](QObject *) -> SoundPlayer * { throw std::runtime_error("no sound"); });
        c->open(3);
        QCOMPARE(c->hasSound(), kind >= 0);
        c->toggle();
        for (int left = 2; left >= 0; --left) {
            advance(1000);
            QCOMPARE(c->remainingSeconds(), left);
        }
        advance(1000);
        QVERIFY(c->isPaused());
        QCOMPARE(m_sounds.size(), attempts);
    }

    // The tick sound through the real sound player (libmpv, no sound card): it starts.
    void tickSoundStartsOnRealPlayer()
    {
        m_countdown = new ExerciseCountdown;
        m_countdown->setSoundFactory([](QObject *owner) { return new SoundPlayer(QStringLiteral("null"), owner); });
        m_countdown->open(1);
        QVERIFY(m_countdown->hasSound());
        auto *sound = m_countdown->findChild<SoundPlayer *>();
        QVERIFY(sound);
        QSignalSpy started(sound, &SoundPlayer::started);
        m_countdown->toggle();
        advance(1000);
        QCOMPARE(m_countdown->remainingSeconds(), 0);
        QVERIFY(started.wait(5000));
        QCOMPARE(started.first().first().toString(), QStringLiteral("countdown.mp3"));
    }

    void closeCancelsAndReopeningStartsAfresh()
    {
        auto *c = make();
        QSignalSpy closed(c, &ExerciseCountdown::closed);
        c->open(180);
        c->toggle();
        advance(3000);
        QPointer<SoundPlayer> sound = c->findChild<SoundPlayer *>();
        QVERIFY(sound);
        c->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!c->isOpen());
        QVERIFY(!c->isTicking());
        QVERIFY(sound.isNull());
        advance(5000);
        QCOMPARE(c->remainingSeconds(), 177);
        c->close();
        QCOMPARE(closed.count(), 1);

        c->setInitialSeconds(240);
        c->openWhenStepEnds();
        QVERIFY(!c->isOpen());
        // The seconds set later in the same step are the ones the panel opens with.
        c->setInitialSeconds(120);
        advance(0);
        QVERIFY(c->isOpen());
        QCOMPARE(c->remainingSeconds(), 120);
        QVERIFY(c->isPaused());
        QVERIFY(c->hasSound());

        // Closed before the step ended: it never opens.
        c->close();
        c->openWhenStepEnds();
        c->close();
        advance(1000);
        QVERIFY(!c->isOpen());
    }

    // The whole panel stays on the screen, whatever the drag: its buttons stay in reach.
    void dragKeepsTheWholePanelOnScreen_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QSizeF>("panel");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("to");
        const QSizeF full(1920, 1080);
        const QSizeF panel(890, 639);
        QTest::newRow("inside") << full << panel << QPointF(515, 220) << QPointF(100, -50) << QPointF(615, 170);
        QTest::newRow("far right: right edge on the screen's")
            << full << panel << QPointF(515, 220) << QPointF(5000, 0) << QPointF(1030, 220);
        QTest::newRow("far down: bottom edge on the screen's")
            << full << panel << QPointF(515, 220) << QPointF(0, 5000) << QPointF(515, 441);
        QTest::newRow("far up left") << full << panel << QPointF(515, 220) << QPointF(-900, -900) << QPointF(0, 0);
        QTest::newRow("1366 x 768 corner, the scaled panel")
            << QSizeF(1366, 768) << QSizeF(633, 454) << QPointF(10, 10) << QPointF(4000, 4000) << QPointF(733, 314);
        QTest::newRow("screen smaller than the panel")
            << QSizeF(300, 200) << panel << QPointF(0, 0) << QPointF(50, 50) << QPointF(0, 0);
    }
    void dragKeepsTheWholePanelOnScreen()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QSizeF, panel);
        QFETCH(QPointF, from);
        QFETCH(QPointF, delta);
        QFETCH(QPointF, to);
        QCOMPARE(ExerciseCountdown::draggedOffset(from, delta, screen, panel), to);
    }

    // Centred on the screen, then dragged step by step past the right edge: it stops with its right edge on the
    // screen's.
    void panelCentredThenDragged()
    {
        auto *c = make();
        c->open(180);
        QSignalSpy moved(c, &ExerciseCountdown::panelOffsetChanged);
        const QSizeF screen(1920, 1080);
        const QSizeF panel(890, 639);
        c->centre(screen, panel);
        QCOMPARE(c->panelOffset(), QPointF(515, 220.5));
        for (int i = 0; i < 30; ++i)
            c->dragBy(50, 0, screen, panel);
        QCOMPARE(c->panelOffset(), QPointF(1030, 220.5));
        const int moves = moved.count();
        c->dragBy(10, 0, screen, panel);
        QCOMPARE(moved.count(), moves);
        // Opening again puts it back for the view to centre.
        c->close();
        c->open(180);
        QCOMPARE(c->panelOffset(), QPointF(0, 0));
    }
};

QTEST_GUILESS_MAIN(TstExerciseCountdown)
#include "tst_exercise_countdown.moc"
