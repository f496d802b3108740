// One running program per user, as processes: a second start of the program brings the first
// one's window forward and ends with a console line; a first program that was killed leaves no
// lock behind that keeps the next start out; another user data folder is another program.
#include "instance/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString quorinBinary()
{
    return qEnvironmentVariable("QUORIN_BUILD_DIR") + QStringLiteral("/src/quorin");
}

} // namespace

class TstSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The program on the offscreen platform with its own folders under `home`; nothing listens at the
    // service address, which the sign-in page does not need to be shown.
    void startProgram(QProcess &process, const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("TMPDIR", m_dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(quorinBinary(), {"--service-url", "http://127.0.0.1:9/"});
    }
    // The first program is up once its local server listens.
    bool listening(const QString &home) const
    {
        return QFileInfo::exists(QDir(m_dir.path()).filePath(SingleInstance::serverName(home + "/data/Quorin")));
    }
    static void stop(QProcess &process)
    {
        process.kill();
        process.waitForFinished(5000);
    }

private slots:
    void secondStartBringsTheFirstForward()
    {
        const QString home = m_dir.filePath("teacher");
        QProcess first;
        startProgram(first, home);
        QVERIFY(first.waitForStarted());
        QVERIFY2(QTest::qWaitFor([&] { return listening(home); }, 30000), qPrintable(QString::fromLocal8Bit(first.readAll())));

        QProcess second;
        startProgram(second, home);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QString::fromUtf8(second.readAll()).contains("程序已在运行，已切换到正在运行的窗口"));
        QString firstSaid;
        QVERIFY(QTest::qWaitFor([&] { return (firstSaid += QString::fromUtf8(first.readAll())).contains("再次启动，已切换到本窗口"); },
                                10000));
        QCOMPARE(first.state(), QProcess::Running);

        // Another user's folder: a program of its own.
        QProcess other;
        startProgram(other, m_dir.filePath("other"));
        QVERIFY(QTest::qWaitFor([&] { return listening(m_dir.filePath("other")); }, 30000));
        QCOMPARE(other.state(), QProcess::Running);
        stop(other);

        // Killed without a chance to clean up: the next start runs.
        stop(first);
        QProcess next;
        startProgram(next, home);
        QTest::qWait(3000);
        QCOMPARE(next.state(), QProcess::Running);
        QProcess again;
        startProgram(again, home);
        QVERIFY(again.waitForFinished(20000));
        QCOMPARE(again.exitCode(), 0);
        QVERIFY(QString::fromUtf8(again.readAll()).contains("程序已在运行"));
        stop(next);
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
