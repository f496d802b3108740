// Asset sounds on real libmpv without a sound card (ao=null): every way the screens name a sound finds the
// asset, a replay starts again from the beginning, unknown names and a released player fail quietly.
#include "platform/sound_player.h"

#include <QSignalSpy>
#include <QTest>

#include <clocale>

class TstSoundPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { std::setlocale(LC_NUMERIC, "C"); }

    void playsAnAssetNamedInAnyForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("asset");
        QTest::newRow("audio/") << "audio/countdown.mp3"
                                << "countdown.mp3";
        QTest::newRow("assets/audio/") << "assets/audio/right.mp3"
                                       << "right.mp3";
        QTest::newRow("file") << "wrong.mp3"
                              << "wrong.mp3";
        QTest::newRow("bare") << "result"
                              << "result.mp3";
    }

    void playsAnAssetNamedInAnyForm()
    {
        QFETCH(QString, name);
        QFETCH(QString, asset);
        SoundPlayer sounds("null");
        QVERIFY(sounds.isValid());
        QSignalSpy started(&sounds, &SoundPlayer::started);
        QSignalSpy failed(&sounds, &SoundPlayer::failed);
        QVERIFY(sounds.play(name));
        QVERIFY(started.wait(5000));
        QCOMPARE(started.first().first().toString(), asset);
        QCOMPARE(failed.size(), 0);
        // The copy on disk is the asset byte for byte.
        QFile copy(sounds.fileFor(name)), original(":/assets/audio/" + asset);
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
    }

    void replayingStartsAgainEachTime()
    {
        SoundPlayer sounds("null");
        QSignalSpy started(&sounds, &SoundPlayer::started);
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(sounds.play("audio/countdown.mp3"));
            QTRY_COMPARE_WITH_TIMEOUT(started.size(), i, 5000);
        }
        // Another sound cuts in, then the first one again.
        QVERIFY(sounds.play("audio/right.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 4, 5000);
        QVERIFY(sounds.play("audio/countdown.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 5, 5000);
        QCOMPARE(started.at(3).first().toString(), "right.mp3");
        QCOMPARE(started.at(4).first().toString(), "countdown.mp3");
    }

    void unknownSoundsAndAReleasedPlayerFailQuietly()
    {
        SoundPlayer sounds("null");
        QSignalSpy started(&sounds, &SoundPlayer::started);
        QTest::ignoreMessage(QtWarningMsg, "sound not found: audio/nothing.mp3");
        QVERIFY(!sounds.play("audio/nothing.mp3"));
        sounds.dispose();
        QVERIFY(!sounds.isValid());
        QVERIFY(!sounds.play("audio/right.mp3"));
        sounds.stop();
        sounds.dispose();
        QTest::qWait(200);
        QCOMPARE(started.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstSoundPlayer)
#include "tst_sound_player.moc"
