// The soak: the real program window, driven in this process the way the window tests drive it, through a long
// stretch of classroom use against the demo service while the service's failure switches are cycled. Each round:
//   sign in through the form (every third round after signing out), lesson 101 opened from its schedule card,
//   played, stepped forward, the ring held open into the catalog, the board opened with red ink drawn and cleared,
//   back home; lesson 106 for class 404, its question activity answered by tapping letters to the ranking; back
//   home; an update check, then the installer downloaded with the connection cut half-way and resumed.
// One failure switch is set for each round (with "times", so it breaks only the next few matching requests);
// after the round the service says how many of them were met. Every 10 s the process's resident memory is
// sampled. At the end: the memory curve, its value at 5 minutes and at the end and the slope after the warm-up;
// the settings file read back and compared with what it held after the first sign-in; whether every cut download
// resumed with a ranged request and arrived whole; the failures met per switch and mode.
// The program's own log goes to stdout, the soak's report to stderr. Reads /proc (through mpv_program.h): Linux only,
// as the benchmarks are.
//
// Usually run through bench/soak; by hand, from the build folder under a display:
//   QUORIN_BUILD_DIR=$PWD bench/bench_soak [minutes] > /dev/null
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "gui_support.h"
#include "mpv_program.h"
#include "pages/home/home_controller.h"
#include "pages/video/questions/question_activity.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "platform/player.h"
#include "screens.h"
#include "update/app_updater.h"
#include "update_support.h"
#include "utils/config.h"
#include "utils/storage_service.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>

using namespace GuiSupport;

namespace {

// One failure switch as the service takes it, with the number of matching requests it breaks.
struct Switch
{
    QString func;
    QString mode;
    QJsonObject params;
    int times = 2;
    QString label() const { return func + "=" + mode; }
};

// Refusals, HTML pages, dropped connections and slow media, over every kind of request a round makes. The cut
// download is not among them: every round makes one of its own.
const QList<Switch> kSwitches = {
    {"lesson", "refuse", {{"errno", 4}, {"errmsg", "课程不存在"}}},
    {"hd", "slow", {{"delay_ms", 3000}}},
    {"index", "html", {{"status", 500}}},
    {"questionAnswer", "drop", {}},
    {"hd", "drop", {{"after_bytes", 200000}}},
    {"login", "refuse", {{"errno", 1}, {"errmsg", "账号或密码错误"}}, 1},
    {"lesson", "html", {{"status", 502}}},
    {"covers", "notfound", {}},
    {"checkNewVersion", "drop", {}},
    {"hd", "throttle", {{"bytes_per_sec", 300000}}, 1},
    {"index", "drop", {}},
    {"questionAnswer", "refuse", {{"errno", 6}, {"errmsg", "题目不存在"}}},
    {"lesson", "slow", {{"delay_ms", 4000}}, 1},
    {"images", "html", {{"status", 500}}},
    {"checkNewVersion", "html", {{"status", 503}}},
    {"lesson", "drop", {}},
    {"login", "html", {{"status", 500}}, 1},
    {"hd", "html", {{"status", 500}}},
    {"index", "slow", {{"delay_ms", 4000}}, 1},
    {"tick", "html", {{"status", 500}}},
};

#define say(...) (std::fprintf(stderr, __VA_ARGS__), std::fflush(stderr))

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "  [program] %s\n", qPrintable(message));
}

class Soak
{
public:
    Soak(DemoService &service, QuorinApp &app, double minutes)
        : m_service(service)
        , m_app(app)
        , m_minutes(minutes)
    {}

    int run();

private:
    QQuickWindow *window() const { return m_app.window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }
    HomeController *home() const { return InstanceRegistry::instance()->find<HomeController>(); }
    QQuickItem *named(const QString &name) const
    {
        for (QQuickItem *it : visualItems(window()->contentItem(), name))
            if (it->isVisible())
                return it;
        return nullptr;
    }
    double minutesSoFar() const { return m_clock.elapsed() / 60000.0; }
    void step(const QString &what, bool ok)
    {
        ++m_steps[what][ok ? 0 : 1];
        if (!ok)
            say("  %5.1f min  round %d: %s did not succeed\n", minutesSoFar(), m_round, qPrintable(what));
    }

    void sample()
    {
        m_rss.append({m_clock.elapsed() / 60000.0, processRssMb(QCoreApplication::applicationPid())});
    }

    bool toHome();
    bool signIn();
    void signOut();
    void playLesson();
    void answerQuestions();
    void updateAndDownload();
    void setSwitch(const Switch &s);
    void countSwitch(const Switch &s);
    QStringList settingsKeys(QMap<QString, QString> *values = nullptr) const;
    int report();

    DemoService &m_service;
    QuorinApp &m_app;
    double m_minutes;
    QElapsedTimer m_clock;
    int m_round = 0;
    const Switch *m_switch = nullptr; // the round's
    QList<QPair<double, double>> m_rss;
    QMap<QString, std::array<int, 2>> m_steps;     // step -> {succeeded, failed}
    QMap<QString, std::array<int, 2>> m_failures;  // switch -> {met, set}
    QMap<QString, QString> m_firstSettings;
    int m_cuts = 0, m_resumed = 0, m_whole = 0;
};

// Back to the home screen: dialogs and pages above it are closed; signed out, the form signs in again.
bool Soak::toHome()
{
    for (int i = 0; i < 8 && Navigator::instance()->depth() > 1 && Navigator::instance()->topName() != "home"; ++i) {
        Navigator::instance()->pop();
        QTest::qWait(600);
    }
    if (Navigator::instance()->topName() == QLatin1String("login"))
        return signIn();
    return QTest::qWaitFor([this] { return Navigator::instance()->topName() == QLatin1String("home") && home(); },
                           5000);
}

bool Soak::signIn()
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (signInAsDemoTeacher(window(), m_service))
            return true;
        // A refused sign-in leaves a message over the form; it goes with the next attempt's typing.
        QTest::qWait(1500);
    }
    return false;
}

void Soak::signOut()
{
    HomeController *h = home();
    if (!h)
        return;
    h->logout();
    step("sign out", QTest::qWaitFor([] { return Navigator::instance()->topName() == QLatin1String("login"); }, 10000));
}

void Soak::playLesson()
{
    bool opened = home() && QTest::qWaitFor([this] { return home()->scheduleReady(); }, 8000)
                  && openLessonNamed(window(), QStringLiteral("分数的初步认识"));
    if (!opened && Navigator::instance()->topName().isEmpty() && toHome()) {
        // A dialog came up over the schedule while it was still arriving: the update dialog, which opens on the
        // home screen once a downloaded installer is complete. The teacher closes it and taps the card again.
        step("dialog over the schedule closed", true);
        opened = openLessonNamed(window(), QStringLiteral("分数的初步认识"));
    }
    if (!opened && Navigator::instance()->topName() == QLatin1String("home")) {
        // Without a schedule (its reply broken) the lesson is opened by its route, as a card would.
        Navigator::instance()->pushNamed(QStringLiteral("video"),
                                         OrderedJson{{"class_id", 301}, {"no", 1}, {"lesson_id", 101}});
        opened = QTest::qWaitFor([this] { return lesson() != nullptr; }, 5000);
    }
    step("open lesson 101", opened);
    if (!opened) {
        say("    on top: %s; schedule %s; lesson screen %s\n", qPrintable(Navigator::instance()->topName()),
            home() && home()->scheduleReady() ? "ready" : "not ready", lesson() ? "open" : "not open");
        return;
    }
    VideoPageController *c = lesson();
    auto loaded = [&] {
        return QTest::qWaitFor([&] { return lesson() && lesson()->loadState() == VideoPageController::Loaded; }, 15000);
    };
    bool ok = loaded();
    if (!ok && lesson() && lesson()->loadState() == VideoPageController::LoadFailed) {
        step("lesson 101 load failed, reloaded", true);
        lesson()->reload();
        ok = loaded();
    }
    if (!ok && m_switch && m_switch->func == QLatin1String("lesson") && m_switch->mode != QLatin1String("slow")) {
        // The round breaks this very request, on the first try and on the reload: not loading is the
        // outcome asked for, as long as the screen shows it and lets the teacher leave.
        step("lesson 101 kept from loading by the round's break", lesson() != nullptr);
        return;
    }
    step("lesson 101 loaded", ok);
    if (!ok)
        return;
    c = lesson();
    auto playing = [&] { return lesson() && lesson()->player() && lesson()->player()->isPlaying(); };
    // A lesson may open held on its first picture; the teacher presses play.
    if (!QTest::qWaitFor(playing, 5000) && lesson())
        lesson()->playOrPause();
    const bool played = QTest::qWaitFor(playing, 15000);
    if (!played && m_switch && m_switch->func == QLatin1String("hd") && m_switch->mode == QLatin1String("html")
        && lesson() && lesson()->isHD()) {
        // The HD host answers every clip with an error page: a picture that cannot come is the outcome asked for,
        // as long as the screen stays and the teacher can go on.
        step("playing kept from by the round's break (HD clips answered with a page)", lesson() != nullptr);
    } else {
        step("playing", played);
    }
    QTest::qWait(3000);
    const int first = c->seekIndex();
    c->nextVideo();
    step("next segment", QTest::qWaitFor([&] { return lesson() && lesson()->seekIndex() == first + 1; }, 5000));
    QTest::qWait(2500);
    c->previousVideo(true);
    QTest::qWait(1500);

    // The ring under a held mouse button, and held longer, the catalog.
    const QPoint at(700, 500);
    QTest::qWait(700);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
    step("ring", QTest::qWaitFor([&] { return lesson() && lesson()->toolVisible(); }, 3000));
    step("catalog", QTest::qWaitFor([&] { return lesson() && lesson()->catalogVisible(); }, 4000));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(500);
    if (QQuickItem *close = named("catalogClose"))
        clickCentre(window(), close);
    (void)QTest::qWaitFor([&] { return lesson() && !lesson()->catalogVisible(); }, 3000);

    // The board: ring, the pen's function, red; three strokes; cleared; closed.
    QTest::qWait(700);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 500));
    const bool ring = QTest::qWaitFor([&] { return lesson() && lesson()->toolVisible(); }, 3000);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(900, 500));
    QTest::qWait(100);
    auto *tools = [&]() -> ToolOverlay * {
        QQuickItem *page = named("videoToolPage");
        return page ? page->property("tools").value<ToolOverlay *>() : nullptr;
    }();
    if (ring && tools && named("ringFunction1")) {
        clickCentre(window(), named("ringFunction1"));
        // The red sector of the colour ring, as the window tests pick it, once the pen is chosen: on a busy machine
        // a click sent earlier can land elsewhere.
        (void)QTest::qWaitFor([&] { return tools->selectedFunctionIndex() == 1; }, 2000);
        QTest::qWait(150);
        if (QQuickItem *colours = named("toolRing")) {
            const double a = 292 * M_PI / 180;
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                              colours->mapToScene(QPointF(220 + 190 * std::cos(a), 220 + 190 * std::sin(a))).toPoint());
        }
    }
    const bool board = tools && QTest::qWaitFor([&] { return tools->isBoardOpen(); }, 3000);
    step("board", board);
    // Strokes go to the board only once the ring has closed over it.
    (void)QTest::qWaitFor([&] { return lesson() && !lesson()->toolVisible(); }, 3000);
    QTest::qWait(300);
    if (board) {
        for (int s = 0; s < 3; ++s) {
            const QPoint from(400 + 100 * s, 300 + 150 * s), to(1400 - 50 * s, 350 + 150 * s);
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 20; ++i) {
                QTest::mouseMove(window(), from + (to - from) * i / 20);
                QTest::qWait(10);
            }
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, to);
            QTest::qWait(100);
        }
        step("ink", tools->drawing()->strokeCount() > 0);
        tools->drawing()->clear();
        tools->closeDrawboard();
        QTest::qWait(300);
    }
    QTest::qWait(1000);
    Navigator::instance()->pop();
    step("back home", QTest::qWaitFor([this] { return lesson() == nullptr; }, 10000));
    QTest::qWait(1500);
}

void Soak::answerQuestions()
{
    Navigator::instance()->pushNamed(QStringLiteral("video"),
                                     OrderedJson{{"class_id", 404}, {"no", 4}, {"lesson_id", 106}});
    bool ok = QTest::qWaitFor(
        [this] { return lesson() && lesson()->loadState() == VideoPageController::Loaded; }, 15000);
    if (!ok && lesson() && lesson()->loadState() == VideoPageController::LoadFailed) {
        lesson()->reload();
        ok = QTest::qWaitFor([this] { return lesson() && lesson()->loadState() == VideoPageController::Loaded; },
                             15000);
    }
    step("lesson 106 loaded", ok);
    if (ok && QTest::qWaitFor([this] { return named("letterTab_A") != nullptr; }, 8000)) {
        QTest::qWait(900);
        // Letters in turn until the ranking: wrong ones, right ones and a timeout or two, as a class gives them.
        const QStringList letters{"A", "B", "C"};
        int tap = m_round;
        QElapsedTimer spent;
        spent.start();
        while (!named("answerRanking") && spent.elapsed() < 60000 && lesson()) {
            if (QQuickItem *tab = named("letterTab_" + letters.at(tap++ % letters.size())))
                clickCentre(window(), tab);
            QTest::qWait(1300);
        }
        step("question ranking", named("answerRanking") != nullptr);
        QTest::qWait(1500);
        if (QQuickItem *next = named("nextCourseButton")) {
            clickCentre(window(), next);
            QTest::qWait(1500);
        }
    } else if (ok) {
        step("question screen", false);
    }
    Navigator::instance()->pop();
    step("back home", QTest::qWaitFor([this] { return lesson() == nullptr; }, 10000));
    QTest::qWait(1000);
}

void Soak::updateAndDownload()
{
    AppUpdater *updater = AppUpdater::instance();
    HomeController *h = home();
    if (!h)
        return;
    bool checked = false;
    QMetaObject::Connection c = QObject::connect(updater, &AppUpdater::checkFinished, [&] { checked = true; });
    updater->checkUpdate(h);
    step("update check", QTest::qWaitFor([&] { return checked; }, 20000));
    QObject::disconnect(c);
    // Whatever download the check (or the minute's check) started ends first.
    (void)QTest::qWaitFor([&] { return !updater->isDownloadRunning(); }, 60000);
    QTest::qWait(300);
    if (Navigator::instance()->topName() != QLatin1String("home"))
        toHome();

    // A fresh download, cut half-way, then resumed.
    const QString task = AppUpdater::installedVersion();
    AppUpdater::clearDownloadProgress(task);
    QFile::remove(AppUpdater::installerPath());
    QFile::remove(AppUpdater::installerPath() + ".part");
    const QJsonObject offer = m_service.call("checkNewVersion", {{"app_version", "1.0.0"}})
                                  .value("data").toObject().value("checkNewVersion").toObject()
                                  .value("data").toObject().value("info").toObject();
    const QString url = offer.value("download_url_win").toString();
    const qint64 size = qint64(offer.value("filesize").toDouble());
    AppVersionInfo info;
    info.downloadUrlWin = url.toStdString();
    info.md5 = offer.value("md5").toString().toStdString();
    info.filesize = size;
    QFile::remove(AppUpdater::partialPath(info));
    if (url.isEmpty() || size <= 0) {
        step("update offer", false);
        return;
    }
    m_service.setFailure("download", "drop", {{"after_bytes", double(size / 2)}, {"times", 1}});
    const qsizetype filesBefore = m_service.fileRequests().size();
    QString error = "-", path;
    updater->_downloadExe(task, info, [&](const QString &p, const QString &e) { path = p, error = e; });
    (void)QTest::qWaitFor([&] { return error != "-"; }, 60000);
    const bool cut = !error.isEmpty() && error != "-";
    step("download cut", cut);
    m_cuts += cut;
    error = "-";
    updater->_downloadExe(task, info, [&](const QString &p, const QString &e) { path = p, error = e; });
    (void)QTest::qWaitFor([&] { return error != "-"; }, 120000);
    const bool done = error.isEmpty() && !path.isEmpty();
    step("download resumed to the end", done);
    const QJsonArray files = m_service.fileRequests();
    bool ranged = false;
    for (qsizetype i = filesBefore; i < files.size(); ++i) {
        const QJsonObject f = files.at(i).toObject();
        if (f.value("target").toString() == "download" && f.value("range").toString().startsWith("bytes=")
            && !f.value("range").toString().startsWith("bytes=0-"))
            ranged = true;
    }
    m_resumed += ranged && done;
    const bool whole = done && md5OfFile(path) == offer.value("md5").toString().toLatin1();
    m_whole += whole;
    step("download whole (md5)", whole);
    // The finished download opens the update dialog over the home screen; the teacher closes it.
    QTest::qWait(800);
    if (QQuickItem *close = named("updateDialogClose"))
        clickCentre(window(), close);
    QTest::qWait(500);
}

void Soak::setSwitch(const Switch &s)
{
    QJsonObject params = s.params;
    params.insert("times", s.times);
    m_service.setFailure(s.func, s.mode, params);
    m_failures[s.label()][1] += s.times;
}

// How many of the switch's breaks the round met: those it no longer has left.
void Soak::countSwitch(const Switch &s)
{
    int left = 0;
    const QJsonArray listed = QJsonDocument::fromJson(m_service.http("GET", "/admin/fail").body).array();
    for (const QJsonValue &v : listed)
        if (v.toObject().value("func").toString() == s.func)
            left = v.toObject().value("times").toInt();
    m_failures[s.label()][0] += s.times - left;
    m_service.clearFailure(s.func);
}

QStringList Soak::settingsKeys(QMap<QString, QString> *values) const
{
    QSettings ini(StorageService::filePath(), QSettings::IniFormat);
    if (values)
        for (const QString &key : ini.allKeys())
            values->insert(key, ini.value(key).toString());
    return ini.allKeys();
}

int Soak::run()
{
    m_clock.start();
    sample();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [this] { sample(); });
    sampler.start(10000);

    if (!signIn()) {
        say("the first sign-in failed\n");
        return 1;
    }
    StorageService::flush();
    settingsKeys(&m_firstSettings);
    while (minutesSoFar() < m_minutes) {
        ++m_round;
        const Switch &s = kSwitches.at((m_round - 1) % kSwitches.size());
        m_switch = &s;
        say("  %5.1f min  round %d, switch %s, %.0f MB resident\n", minutesSoFar(), m_round, qPrintable(s.label()),
            processRssMb(QCoreApplication::applicationPid()));
        setSwitch(s);
        // The service's answers at sign-in are met only by signing in.
        if (m_round % 3 == 0 || s.func == "login" || s.func == "index") {
            signOut();
            step("sign in", signIn());
        }
        step("home", toHome());
        playLesson();
        step("home", toHome());
        answerQuestions();
        step("home", toHome());
        updateAndDownload();
        countSwitch(s);
        step("home", toHome());
    }
    sampler.stop();
    sample();
    return report();
}

int Soak::report()
{
    say("\nsoak: %.1f minutes, %d rounds, the program still running\n", minutesSoFar(), m_round);
    say("\nresident memory (VmRSS), MB, every 10 s:\n");
    QString line;
    for (qsizetype i = 0; i < m_rss.size(); ++i) {
        line += QString::asprintf("%6.1f", m_rss.at(i).second);
        if (i % 12 == 11 || i + 1 == m_rss.size()) {
            say("  %5.1f min %s\n", m_rss.at(i - (i % 12)).first, qPrintable(line));
            line.clear();
        }
    }
    auto at = [&](double minute) {
        for (const auto &[t, mb] : m_rss)
            if (t >= minute)
                return mb;
        return m_rss.last().second;
    };
    // Least squares over the samples from `from` minutes on.
    auto slopeFrom = [&](double from) {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto &[t, mb] : m_rss)
            if (t >= from)
                ++n, sx += t, sy += mb, sxx += t * t, sxy += t * mb;
        return n > 2 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;
    };
    const double warmUp = qMin(5.0, m_minutes / 6);
    double lo = 1e9, hi = 0;
    for (const auto &[t, mb] : m_rss)
        if (t >= warmUp)
            lo = qMin(lo, mb), hi = qMax(hi, mb);
    const double slope = slopeFrom(warmUp);
    say("at %.1f min %.1f MB, at the end %.1f MB; after the warm-up min %.1f max %.1f MB, slope %+.2f MB/min "
        "(%+.1f MB over the %.1f minutes after the warm-up)\n",
        warmUp, at(warmUp), m_rss.last().second, lo, hi, slope, slope * (minutesSoFar() - warmUp),
        minutesSoFar() - warmUp);
    // Caches and the allocator's arenas may take longer than the warm-up to fill: the second half tells a leak
    // (still climbing) from a warm-up (flat).
    const double half = minutesSoFar() / 2;
    say("slope over the second half (from %.1f min): %+.2f MB/min; medians of each fifth:", half, slopeFrom(half));
    for (int fifth = 0; fifth < 5; ++fifth) {
        QList<double> part;
        for (const auto &[t, mb] : m_rss)
            if (t >= minutesSoFar() * fifth / 5 && t < minutesSoFar() * (fifth + 1) / 5)
                part << mb;
        say(" %.1f", median(part));
    }
    say(" MB\n");

    say("\nsteps (succeeded / did not):\n");
    for (auto it = m_steps.cbegin(); it != m_steps.cend(); ++it)
        say("  %-34s %4d / %d\n", qPrintable(it.key()), it.value()[0], it.value()[1]);

    say("\nfailures met (breaks met / set; a break not met was not asked for in its round):\n");
    int met = 0;
    for (auto it = m_failures.cbegin(); it != m_failures.cend(); ++it) {
        say("  %-34s %4d / %d\n", qPrintable(it.key()), it.value()[0], it.value()[1]);
        met += it.value()[0];
    }
    say("  %-34s %4d / %d\n", "download=drop (half-way cut)", m_cuts, m_round);
    say("  total met: %d\n", met + m_cuts);

    say("\ninstaller download: cut %d times, resumed with a ranged request %d times, arrived whole %d times\n",
        m_cuts, m_resumed, m_whole);

    StorageService::flush();
    QMap<QString, QString> now;
    const QStringList keys = settingsKeys(&now);
    QSettings ini(StorageService::filePath(), QSettings::IniFormat);
    QStringList missing, changed;
    for (auto it = m_firstSettings.cbegin(); it != m_firstSettings.cend(); ++it) {
        if (!now.contains(it.key()))
            missing << it.key();
        else if (now.value(it.key()) != it.value())
            changed << it.key();
    }
    const QStringList broken = QFileInfo(StorageService::filePath()).dir().entryList({"*.broken-*"});
    say("\nsettings file %s: %s, %lld keys (after the first sign-in %lld); missing since then: %s; changed: %s; "
        "set aside as broken: %s\n",
        qPrintable(StorageService::filePath()), ini.status() == QSettings::NoError ? "reads back" : "DOES NOT READ",
        qint64(keys.size()), qint64(m_firstSettings.size()), qPrintable(missing.join(", ").isEmpty() ? "none" : missing.join(", ")),
        qPrintable(changed.join(", ").isEmpty() ? "none" : changed.join(", ")),
        qPrintable(broken.isEmpty() ? "none" : broken.join(", ")));
    say("settings keys now: %s\n", qPrintable(keys.join(", ")));
    const bool intact = ini.status() == QSettings::NoError && missing.isEmpty() && broken.isEmpty();
    const bool resumedAll = m_cuts > 0 && m_resumed == m_cuts && m_whole == m_cuts;
    say("\nverdict: no crash; settings %s; download %s\n", intact ? "intact" : "NOT INTACT",
        resumedAll ? "resumed after every cut" : "DID NOT ALWAYS RESUME");
    return intact && resumedAll ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("TMPDIR", home.path().toUtf8());
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const double minutes = argc > 1 ? qMax(0.5, atof(argv[1])) : 30.0;

    DemoService service({"--latest-version", "9.9.9", "--quiet"});
    if (!service.isRunning()) {
        say("the demo service did not start: %s\n", qPrintable(service.errorString()));
        return 1;
    }
    service.pointProgramHere();
    AppConfig config = AppConfig::current();
    config.audioOutput = kBenchAudioOutput;
    AppConfig::setCurrent(config);
    RecordingLauncher launcher; // the update dialog's button must not end the soak

    registerScreens();
    QuorinApp quorin;
    if (!quorin.start() || !QTest::qWaitForWindowExposed(quorin.window())) {
        say("the program window did not come up\n");
        return 1;
    }
    qInstallMessageHandler(quietDebug);
    quorin.window()->showNormal();
    quorin.window()->setGeometry(0, 0, 1920, 1080);
    (void)QTest::qWaitFor([] { return DesignScale::instance()->windowWidth() == 1920; });
    Soak soak(service, quorin, minutes);
    return soak.run();
}
