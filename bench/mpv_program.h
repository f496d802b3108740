// Helpers of the benchmarks that compare the lesson screen with the `mpv` program: an event loop that waits
// without burning CPU, process CPU time, the demo service, and the `mpv` program driven over its IPC socket with
// the figures taken from it (open -> first frame, loadfile -> playback-restart, CPU while playing).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>

// Milliseconds on one monotonic clock for the whole run.
inline double nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed() / 1e6;
}

inline double median(QList<double> values)
{
    values.removeIf([](double v) { return v < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Runs the event loop until `done` holds or the time is up. The figures come from signal handlers, so the
// polling interval only bounds how late the loop notices.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(2);
    loop.exec();
    return done();
}

// Lets the event loop run for a while without polling (nothing extra burns CPU meanwhile).
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// utime + stime of another process from /proc/<pid>/stat; -1 when it cannot be read.
inline double processCpuSeconds(qint64 pid)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    // The command name may hold spaces; the numeric fields start after its closing parenthesis (field 3).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// utime + stime of those threads of a process whose name starts with `prefix` (e.g. "llvmpipe-", the software
// rasteriser's threads), summed; 0 when there are none.
inline double threadsCpuSeconds(qint64 pid, const QByteArray &prefix)
{
    double total = 0;
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(tid + "/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = file.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open || !text.mid(open + 1, close - open - 1).startsWith(prefix))
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() >= 13)
            total += (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

// Resident memory (VmRSS) of a process, in MB; -1 when it cannot be read.
inline double processRssMb(qint64 pid)
{
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

inline QString startDemoService(QProcess &process)
{
    const QString binary = QCoreApplication::applicationDirPath() + "/../tools/demo-service/quorin-demo-service";
    process.start(binary, {"--port", "0", "--quiet"});
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
        return {};
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    return line.startsWith("listening on ") ? line.mid(13) : QString();
}

// The `mpv` program driven over its JSON IPC socket; events are stamped on arrival.
class MpvProgram
{
public:
    bool start(const QStringList &args)
    {
        const QString mpv = QStandardPaths::findExecutable("mpv");
        if (mpv.isEmpty() || !m_dir.isValid())
            return false;
        const QString socketPath = m_dir.filePath("ipc");
        m_process.start(mpv, args + QStringList{"--input-ipc-server=" + socketPath});
        if (!m_process.waitForStarted(5000))
            return false;
        QObject::connect(&m_socket, &QLocalSocket::readyRead, [this] { read(); });
        return waitUntil(
            [&] {
                if (m_socket.state() == QLocalSocket::ConnectedState)
                    return true;
                if (m_socket.state() == QLocalSocket::UnconnectedState && QFile::exists(socketPath))
                    m_socket.connectToServer(socketPath);
                return false;
            },
            10000);
    }
    ~MpvProgram()
    {
        if (m_socket.state() == QLocalSocket::ConnectedState) {
            send(QJsonArray{"quit"});
            m_process.waitForFinished(3000);
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    void send(const QJsonValue &command)
    {
        m_socket.write(QJsonDocument(QJsonObject{{"command", command}}).toJson(QJsonDocument::Compact) + "\n");
        m_socket.flush();
    }
    void loadfile(const QString &url, bool paused)
    {
        send(QJsonObject{
            {"name", "loadfile"}, {"url", url}, {"flags", "replace"}, {"options", paused ? "pause=yes" : "pause=no"}});
    }
    // A property as mpv answers it; undefined when it did not (or the property is unavailable).
    QJsonValue value(const QString &name)
    {
        const int id = ++m_lastRequest;
        m_socket.write(QJsonDocument(QJsonObject{{"command", QJsonArray{"get_property", name}}, {"request_id", id}})
                           .toJson(QJsonDocument::Compact) +
                       "\n");
        m_socket.flush();
        waitUntil([&] { return m_replies.contains(id); }, 5000);
        return m_replies.take(id);
    }
    // A numeric property; -1 when mpv did not answer.
    double property(const QString &name)
    {
        const QJsonValue v = value(name);
        return v.isDouble() ? v.toDouble() : -1;
    }
    // The time of the first `event` after `sinceMs`, waiting for it if needed; -1 when none came.
    double waitEvent(const QString &event, double sinceMs, int timeoutMs = 20000)
    {
        double at = -1;
        waitUntil(
            [&] {
                for (const auto &[name, ms] : m_events)
                    if (name == event && ms >= sinceMs) {
                        at = ms;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return at;
    }

private:
    void read()
    {
        while (m_socket.canReadLine()) {
            const double at = nowMs();
            const QJsonObject message = QJsonDocument::fromJson(m_socket.readLine()).object();
            if (message.contains("event"))
                m_events.append({message.value("event").toString(), at});
            else if (message.contains("request_id"))
                m_replies.insert(message.value("request_id").toInt(),
                                 message.value("error").toString() == QLatin1String("success") ? message.value("data")
                                                                                              : QJsonValue());
        }
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QLocalSocket m_socket;
    QList<std::pair<QString, double>> m_events;
    QHash<int, QJsonValue> m_replies;
    int m_lastRequest = 0;
};

// The audio output of both sides: ours gets it through its player's options, the mpv program on its command line.
// "null" decodes the sound and keeps time by it without a sound device, so both do the same audio work on any
// machine (with the system's default, a machine without a sound device plays no sound at all, one with a device
// plays it through whatever the desktop offers).
inline const QString kBenchAudioOutput = QStringLiteral("null");

// The output and decoding options of the benchmarks' mpv runs, at the size of our video surface. Scripts and the
// ytdl hook are off as in our player: they would add their own hooks to every load. This mpv build has no GLX
// context, so it draws through EGL on X11 with the same software rasteriser as the scene graph. Frame dropping is
// off, as the benchmarks turn it off in our player: both show every picture, so their CPU compares the same work.
inline QStringList mpvOutputArgs(const QSize &size)
{
    return {"--no-config",
            "--ao=" + kBenchAudioOutput,
            "--framedrop=no",
            "--hwdec=no",
            "--vo=gpu",
            "--gpu-context=x11egl",
            "--gpu-sw",
            "--load-scripts=no",
            "--ytdl=no",
            "--osc=no",
            QString("--geometry=%1x%2").arg(size.width()).arg(size.height())};
}

// Runs the `mpv` program on `entries` for 0.6 s of playback and reads its verbose log: for each of `markers`, the
// times (ms since mpv's start) of the lines that contain it, in order.
inline QList<QList<double>> mpvLogMarks(const QStringList &output, const QStringList &entries,
                                        const QStringList &markers)
{
    QList<QList<double>> marks(markers.size());
    QTemporaryDir dir;
    const QString log = dir.filePath("mpv.log");
    QProcess process;
    process.start(QStandardPaths::findExecutable("mpv"),
                  output + QStringList{"--length=0.6", "--log-file=" + log} + entries);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return marks;
    const QRegularExpression stamp(R"(^\[\s*([0-9.]+)\])");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const auto match = stamp.match(line);
        if (!match.hasMatch())
            continue;
        for (qsizetype i = 0; i < markers.size(); ++i)
            if (line.contains(markers.at(i))) {
                marks[i] << match.captured(1).toDouble() * 1000.0;
                break;
            }
    }
    return marks;
}

inline const QString kMpvPlaying = QStringLiteral("[cplayer] Playing: ");
inline const QString kMpvFirstFrame = QStringLiteral("first video frame after restart shown");
inline const QString kMpvRestarted = QStringLiteral("playback restart complete");

struct MpvOpen
{
    double whole = -1; // mpv's start -> the first entry's first frame: window, GL context and all
    double entry = -1; // the second entry's "Playing:" -> its first frame, with the window and context in place
};

// mpv's own open figures, from its verbose log (stamped from mpv's start). Two entries of the same clip play
// 0.6 s each.
inline MpvOpen mpvOpen(const QStringList &output, const QString &url)
{
    const QList<QList<double>> marks = mpvLogMarks(output, {url, url}, {kMpvPlaying, kMpvFirstFrame});
    MpvOpen result;
    const QList<double> &playing = marks[0], &shown = marks[1];
    if (!shown.isEmpty())
        result.whole = shown.first();
    if (playing.size() >= 2)
        for (double at : shown)
            if (at >= playing.at(1)) {
                result.entry = at - playing.at(1);
                break;
            }
    return result;
}

// mpv's loadfile of the next clip (replacing one shown paused, as the lesson's entry 0 is) -> playback-restart.
inline double mpvStep(const QStringList &output, const QString &first, const QString &second)
{
    MpvProgram mpv;
    if (!mpv.start(output + QStringList{"--idle=yes", "--keep-open=always"}))
        return -1;
    double since = nowMs();
    mpv.loadfile(first, true);
    if (mpv.waitEvent("playback-restart", since) < 0)
        return -1;
    settle(1000);
    since = nowMs();
    mpv.loadfile(second, false);
    const double restart = mpv.waitEvent("playback-restart", since);
    return restart < 0 ? -1 : restart - since;
}

struct Playback
{
    double cpuShare = -1; // CPU seconds per second
    double picturesPerSecond = -1;
    double rssMb = -1;    // resident memory at the end of the stretch
    double dropped = -1;  // pictures the output dropped during the stretch (frame-drop-count)
    double rasteriser = -1; // CPU seconds per second of the software rasteriser's threads (llvmpipe-*)
    QString audio;        // the audio output in use while playing ("current-ao"), or "none"
};

// mpv playing `url` on its own, measured over `seconds` from one second after its first frame.
inline Playback mpvPlayback(const QStringList &output, const QString &url, int seconds)
{
    MpvProgram mpv;
    if (!mpv.start(output + QStringList{"--loop-file=inf", url}))
        return {};
    if (mpv.waitEvent("playback-restart", 0) < 0)
        return {};
    settle(1000);
    // Pictures shown: frames played less those the output dropped (none, with frame dropping off).
    const double dropped0 = mpv.property("frame-drop-count");
    auto shown = [&] { return mpv.property("estimated-frame-number") - mpv.property("frame-drop-count"); };
    const double raster0 = threadsCpuSeconds(mpv.pid(), "llvmpipe-");
    const double shown0 = shown(), cpu0 = processCpuSeconds(mpv.pid()), wall0 = nowMs();
    settle(seconds * 1000);
    const double cpu1 = processCpuSeconds(mpv.pid()), wall1 = nowMs(), shown1 = shown();
    const double raster1 = threadsCpuSeconds(mpv.pid(), "llvmpipe-");
    const double rss = processRssMb(mpv.pid());
    const double elapsed = (wall1 - wall0) / 1000.0;
    Playback result;
    if (cpu0 >= 0 && cpu1 >= 0)
        result.cpuShare = (cpu1 - cpu0) / elapsed;
    result.picturesPerSecond = (shown1 - shown0) / elapsed;
    result.rssMb = rss;
    result.rasteriser = (raster1 - raster0) / elapsed;
    result.dropped = mpv.property("frame-drop-count") - dropped0;
    const QJsonValue ao = mpv.value("current-ao");
    result.audio = ao.isString() ? ao.toString() : QStringLiteral("none");
    return result;
}
