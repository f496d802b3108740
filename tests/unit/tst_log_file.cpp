// The log file on real files: the service log's blocks and the console lines in today's file as plain text with the
// console's masking, the folder kept to its newest files by number and by bytes, a day that writes too much stopping
// at a note, and a crash (a fault, an exception nothing caught) writing its last lines and the call stack before the
// program ends.
#include "utils/log_file/log_file.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <stdexcept>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void makeFile(const QDir &dir, const QString &name, qint64 size)
{
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

QStringList logFiles(const QDir &dir)
{
    return dir.entryList({"quorin_*.log"}, QDir::Files, QDir::Name);
}

// The functions the crash tests end in, by name in the call stack.
volatile int g_after = 0;

// Something after the signal, so that the compiler does not leave this function's frame out of the stack.
[[gnu::noinline]] void crashHere()
{
    std::raise(SIGSEGV);
    g_after = 1;
}

[[gnu::noinline]] void throwHere()
{
    throw std::runtime_error("nobody catches this");
}

// The child's side of the crash tests.
int crashChild(const QString &how, const QString &folder)
{
    if (!LogFile::start(folder))
        return 3;
    qDebug().noquote() << "the last line before the crash";
    if (how == "fault")
        crashHere();
    else
        throwHere();
    return 0;
}

} // namespace

class TstLogFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QDir folder(const char *name) const
    {
        QDir dir(m_dir.filePath(name));
        dir.mkpath(".");
        return dir;
    }
    static QString todaysName() { return "quorin_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log"; }

private slots:
    void cleanup() { LogFile::stop(); }

    void plainText_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("coloured block")
            << QByteArray("2027-01-06 10:00:00.000\x1b[38;2;255;255;255m D a.cpp[行1] A.b\n\x1b[38;2;255;255;255m"
                          "                        x = 1\x1b[0m\n")
            << QByteArray("2027-01-06 10:00:00.000 D a.cpp[行1] A.b\n                        x = 1\n");
        QTest::newRow("Chinese kept") << QByteArray("页面跳转：null -> login") << QByteArray("页面跳转：null -> login");
        // A service's text that carries escape codes of its own moves nothing in a terminal that shows the file.
        QTest::newRow("escape in a value") << QByteArray("errmsg = \x1b[2J\x1b]0;title\x07ok")
                                           << QByteArray("errmsg = ok");
        QTest::newRow("carriage returns dropped") << QByteArray("a\r\nb\r") << QByteArray("a\nb");
        QTest::newRow("tabs kept, bell shown") << QByteArray("a\tb\x07") << QByteArray("a\tb?");
        QTest::newRow("escape at the very end") << QByteArray("x\x1b") << QByteArray("x");
        QTest::newRow("title ended by ESC \\") << QByteArray("a\x1b]2;t\x1b\\b") << QByteArray("ab");
        QTest::newRow("unfinished sequence") << QByteArray("x\x1b[38;2") << QByteArray("x");
    }
    void plainText()
    {
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray::fromStdString(LogFile::plainText(block.toStdString())), text);
    }

    void filesToRemove_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // oldest first; the last is today's
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("within both") << QList<int>{10, 10, 10} << 7 << 1000 << QStringList{};
        QTest::newRow("one file too many") << QList<int>{10, 10, 10, 10} << 3 << 1000 << QStringList{"d1"};
        QTest::newRow("bytes: the oldest go") << QList<int>{400, 400, 400, 100} << 7 << 1000 << QStringList{"d1"};
        QTest::newRow("bytes exactly at the limit") << QList<int>{500, 400, 100} << 7 << 1000 << QStringList{};
        // Once a file does not fit, every older one goes too, small or not: the newest days are kept, no gaps.
        QTest::newRow("no gaps") << QList<int>{5, 990, 50} << 7 << 1000 << QStringList{"d2", "d1"};
        QTest::newRow("today alone over the limit") << QList<int>{10, 10, 5000} << 7 << 1000
                                                     << QStringList{"d2", "d1"};
        QTest::newRow("only today") << QList<int>{10} << 1 << 1000 << QStringList{};
    }
    void filesToRemove()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, maxFiles);
        QFETCH(int, maxBytes);
        QFETCH(QStringList, removed);
        QList<LogFile::Entry> files;
        for (int i = 0; i < sizes.size(); ++i)
            files.append({"d" + QString::number(i + 1), sizes[i]});
        const QString today = files.last().name;
        std::reverse(files.begin(), files.end());
        QCOMPARE(LogFile::filesToRemove(files, today, {maxBytes, maxFiles}), removed);
    }

    // The service log's block and a console line, in today's file: plain, masked, in order; the console goes on.
    void serviceLogAndConsoleLines()
    {
        const QDir dir = folder("lines");
        QStringList console;
        logger.setSink([&](std::string_view block) { console << QString::fromUtf8(block.data(), qsizetype(block.size())); });
        QVERIFY(LogFile::start(dir.path()));
        QCOMPARE(LogFile::currentFile(), dir.filePath(todaysName()));

        qDebug().noquote() << "页面跳转：null -> login";
        logger.debug({LogValue("func:"), LogValue("login"), LogValue("param:"),
                      LogValue(Logger::masked({{"mobile", "13800000001"}, {"password", "quorin2024"}}, {"password"}))});
        logger.error({LogValue("网络请求失败")});
        qWarning().noquote() << "a warning";
        QVERIFY(LogFile::flush());
        logger.setSink({});

        const QString text = QString::fromUtf8(readAll(LogFile::currentFile()));
        QVERIFY2(!text.contains(QChar(0x1b)), "colour codes in the file");
        QVERIFY(!text.contains("quorin2024"));
        QVERIFY(text.contains("    password = ******"));
        QVERIFY(text.contains("    mobile = 13800000001"));
        QVERIFY(text.contains(QRegularExpression(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} D 页面跳转：null -> login\n)")));
        QVERIFY(text.contains(QRegularExpression(R"(\d\d\.\d{3} W a warning\n)")));
        QVERIFY(text.contains("Call stack:"));
        // In the order they were logged.
        const qsizetype page = text.indexOf("页面跳转"), login = text.indexOf("func: login"),
                        failed = text.indexOf("网络请求失败"), warning = text.indexOf("a warning");
        QVERIFY(page >= 0 && page < login && login < failed && failed < warning);
        // The console had its coloured blocks as before.
        QCOMPARE(console.size(), 2);
        QVERIFY(console[0].contains("\x1b[38;2;255;255;255m"));
        QVERIFY(console[0].contains("password = ******"));

        // Stopped, the file stays as it is.
        LogFile::stop();
        qDebug() << "after the stop";
        QVERIFY(!readAll(dir.filePath(todaysName())).contains("after the stop"));
    }

    // At start the folder is brought down to the newest files: seven at most, all of them within the bytes allowed;
    // nothing else in the folder is touched.
    void oldFilesGo()
    {
        QDir dir = folder("old");
        for (int day = 1; day <= 9; ++day)
            makeFile(dir, QString("quorin_2000-01-%1.log").arg(day, 2, 10, QChar('0')), 1000);
        makeFile(dir, "notes.txt", 10);
        QVERIFY(LogFile::start(dir.path()));
        QCOMPARE(logFiles(dir), (QStringList{"quorin_2000-01-04.log", "quorin_2000-01-05.log", "quorin_2000-01-06.log",
                                              "quorin_2000-01-07.log", "quorin_2000-01-08.log", "quorin_2000-01-09.log",
                                              todaysName()}));
        QVERIFY(dir.exists("notes.txt"));
        LogFile::stop();

        // Big days: fewer of them stay.
        for (const QString &name : logFiles(dir))
            dir.remove(name);
        for (int day = 1; day <= 5; ++day)
            makeFile(dir, QString("quorin_2000-02-%1.log").arg(day, 2, 10, QChar('0')), 30 * 1024 * 1024);
        QVERIFY(LogFile::start(dir.path()));
        QCOMPARE(logFiles(dir), (QStringList{"quorin_2000-02-05.log", todaysName()}));
    }

    // A day that writes more than its allowance stops at a line that says so.
    void aDayOverTheLimit()
    {
        const QDir dir = folder("full");
        QVERIFY(LogFile::start(dir.path(), {20 * 1024, 7}));
        const QByteArray line(1000, 'x');
        for (int i = 0; i < 100; ++i)
            qDebug().noquote() << i << line;
        QVERIFY(LogFile::flush());
        const QByteArray text = readAll(LogFile::currentFile());
        QVERIFY(text.size() <= 20 * 1024);
        QCOMPARE(text.count("今天的日志已达上限"), 1);
        QVERIFY(text.trimmed().endsWith("(the day's log reached its limit)"));
    }

    // A crash writes what was logged before it, what happened and where, before the program ends by it.
    void crash_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("where");
        QTest::newRow("invalid memory access") << "fault" << "SIGSEGV" << "crashHere";
        QTest::newRow("exception nobody caught") << "throw" << "uncaught exception: nobody catches this"
                                                 << "throwHere";
    }
    void crash()
    {
        QFETCH(QString, how);
        QFETCH(QString, what);
        QFETCH(QString, where);
        const QDir dir = folder(qPrintable("crash_" + how));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--crash", how, dir.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QString text = QString::fromUtf8(readAll(dir.filePath(todaysName())));
        const qsizetype last = text.indexOf("the last line before the crash");
        const qsizetype crashed = text.indexOf("程序异常终止");
        QVERIFY2(last >= 0 && crashed > last, qPrintable(text));
        QVERIFY2(text.indexOf(what, crashed) > crashed, qPrintable(text));
        const qsizetype stack = text.indexOf("Call stack:", crashed);
        QVERIFY(stack > crashed);
        QVERIFY2(text.indexOf(where, stack) > stack, qPrintable(text.mid(stack)));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--crash") == 0)
        return crashChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstLogFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log_file.moc"
