// The program as a process: mistakes in flags and in quorin.ini stop it with one line on
// standard error and exit code 2, before any window is needed; an unusable settings
// folder is reported in Chinese.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString quorinBinary()
{
    return qEnvironmentVariable("QUORIN_BUILD_DIR") + QStringLiteral("/src/quorin");
}
} // namespace

class TstCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void badInputExitsWithTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown flag") << QStringList{"--fullscreen"} << QString() << "unknown option --fullscreen";
        QTest::newRow("qt options are left to qt") << QStringList{"-platform", "offscreen", "--nope"} << QString()
                                                   << "unknown option --nope";
        QTest::newRow("malformed url") << QStringList{"--sd-video-host", "sd.example"} << QString()
                                       << "--sd-video-host is not an http(s) URL";
        QTest::newRow("malformed ini") << QStringList{} << "[quorin]\nservice_url\n" << "quorin.ini:2: expected key = value";
    }

    void badInputExitsWithTwo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, ini);
        QFETCH(QString, message);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY"); // the check must not need a display
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        if (!ini.isEmpty()) {
            QFile f(m_dir.filePath("quorin.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
            env.insert("QUORIN_INI", f.fileName());
        }
        p.setProcessEnvironment(env);
        p.start(quorinBinary(), args);
        QVERIFY(p.waitForFinished(20000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(err.count('\n'), 0);
    }

    void unusableSettingsFolderIsExplainedInChinese()
    {
        QFile blocker(m_dir.filePath("not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", blocker.fileName());
        p.setProcessEnvironment(env);
        p.start(quorinBinary(), {});
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(p.readAllStandardError())).contains("无法打开本机设置文件"),
                                 20000);
        // The message window waits for the user; the process has not gone on to the sign-in page.
        p.kill();
        p.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
