// The question screen in the real program window against the demo service (lesson 106, class 301: ten students,
// three questions with formulas, a table and a picture): a right-answer tap → the next question fully drawn (its
// caption and option lines settled, formulas included, and a frame swapped after that), median and p95.
//
// Two sides doing the same taps on the same questions, alternating by round:
//   prepared  the formulas as the lesson leaves them: typeset on the worker when the lesson loaded;
//   cold      the formula caches emptied before every tap, so the next question's formulas are typeset when it
//             comes up (on the worker still; the screen waits for them).
// The time from the tap includes the wait for the feedback sound to start (the activity moves on only then); the
// part after the activity moved on, the new question's drawing, is given apart.
// Also counted: formulas typeset on the UI thread during the activity (must stay 0).
#include "bench_line.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/solution_html/tex_service.h"
#include "mpv_program.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/agent.h"
#include "utils/config.h"
#include "utils/json_variant.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    const QString name = item->objectName();
    if (name == QLatin1String("questionCaption") || name == QLatin1String("optionLine"))
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

// Every piece of question text on screen has its formulas and pictures.
bool questionSettled(QQuickWindow *window)
{
    QList<QQuickItem *> texts;
    collect(window->contentItem(), texts);
    if (texts.isEmpty())
        return false;
    for (QQuickItem *text : texts)
        if (text->isVisible() && !text->property("settled").toBool())
            return false;
    return true;
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5))];
}

void quietDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QuorinApp::prepareProcess();
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietDebug);
    std::setlocale(LC_NUMERIC, "C");
    const int rounds = argc > 1 ? qMax(2, atoi(argv[1])) : 6;

    QProcess service;
    const QString base = startDemoService(service);
    if (base.isEmpty()) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    AppConfig config;
    config.serviceUrl = base;
    config.hdVideoHost = base + "/hd";
    config.sdVideoHost = base + "/sd";
    config.siteUrl = base + "/site/";
    config.networkCheckHost = "localhost";
    AppConfig::setCurrent(config);
    agent().setEndPoint(QUrl(base + "/veltrano/f.php"));
    registerScreens();

    QuorinApp quorin;
    if (!quorin.start() || !waitUntil([&] { return quorin.window() && quorin.window()->isExposed(); }, 10000)) {
        std::fprintf(stderr, "the program window did not come up\n");
        return 1;
    }
    QQuickWindow *window = quorin.window();
    window->setGeometry(0, 0, 1920, 1080);
    bool signedIn = false, answered = false;
    agent().asyncCall(QStringLiteral("login"),
                      Agent::Json{{"mobile", "13800000001"},
                                  {"password", "quorin2024"},
                                  {"device_id", "bench-question-screen"},
                                  {"app_version", QUORIN_VERSION},
                                  {"platform", "windows"}},
                      nullptr, [&](const Agent::Json &result) {
                          answered = true;
                          signedIn = result.is_number_integer();
                      });
    if (!waitUntil([&] { return answered; }, 10000) || !signedIn) {
        std::fprintf(stderr, "signing in with the demo account failed\n");
        return 1;
    }
    Navigator::instance()->pushNamed(QStringLiteral("video"),
                                     OrderedJson{{"class_id", 301}, {"no", 4}, {"lesson_id", 106}});
    VideoPageController *lesson = nullptr;
    if (!waitUntil([&] {
            lesson = InstanceRegistry::instance()->find<VideoPageController>();
            return lesson && lesson->loadState() == VideoPageController::Loaded;
        })) {
        std::fprintf(stderr, "the lesson did not load\n");
        return 1;
    }
    TexService *tex = TexService::instance();
    // Prepared at load: wait for the worker to finish what the lesson handed it, and the first question to show.
    if (!waitUntil([&] { return tex->pending() == 0 && questionSettled(window); }, 60000)) {
        std::fprintf(stderr, "the first question was not drawn\n");
        return 1;
    }
    settle(1500);

    QuestionActivity *quiz = lesson->questionActivity();
    const OrderedJson data = lesson->currentSegmentJson()["data"];
    double swappedAt = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swappedAt = nowMs(); });
    QList<double> prepared, cold, preparedDraw, coldDraw;
    // When the activity moved on: the feedback sound has started (or could not), the new question is due.
    double advancedAt = 0;
    QObject::connect(quiz, &QuestionActivity::questionIndexChanged, window, [&] { advancedAt = nowMs(); });
    const int mainBefore = tex->conversionsOnMainThread();
    const int conversionsBefore = tex->conversions();
    int coldConversions = 0;

    for (int round = 0; round < rounds; ++round) {
        const bool isCold = round % 2 == 1;
        // A fresh start of the activity: nobody answered, the first question on screen.
        quiz->leave();
        const int before = tex->conversions();
        quiz->enter(data);
        quiz->screenStarted();
        if (!waitUntil([&] { return questionSettled(window); }, 60000)) {
            std::fprintf(stderr, "round %d: the first question was not drawn\n", round);
            return 1;
        }
        settle(300);
        const int count = quiz->questionCount();
        for (int q = 0; q < count - 1; ++q) {
            const OrderedJson &question = lesson->questionListJson()[size_t(q)];
            const QString solution = QString::fromStdString(question["content"].value("solution", "A"));
            const int letter = solution.isEmpty() ? 0 : solution.at(0).unicode() - 'A';
            // Cold: nothing of the next question is typeset yet (the questions repeat, so the caches are emptied
            // before every tap, not once a round).
            if (isCold)
                tex->clearCache();
            const double tapped = nowMs();
            swappedAt = 0;
            quiz->tapOption(letter);
            double drawn = 0;
            if (!waitUntil([&] {
                    if (quiz->questionIndex() != q + 1 || !questionSettled(window))
                        return false;
                    if (drawn == 0) {
                        // Settled now: the next frame swapped shows it.
                        drawn = -1;
                        swappedAt = 0;
                        window->update();
                        return false;
                    }
                    return swappedAt > 0;
                }, 60000)) {
                std::fprintf(stderr, "round %d, question %d was not drawn\n", round, q + 2);
                return 1;
            }
            (isCold ? cold : prepared) << swappedAt - tapped;
            (isCold ? coldDraw : preparedDraw) << swappedAt - advancedAt;
            settle(150);
        }
        if (isCold)
            coldConversions += tex->conversions() - before;
    }
    quiz->leave();

    std::fprintf(stderr,
                 "right-answer tap -> next question drawn, %d rounds of %d questions at 1920 x 1080\n"
                 "  prepared at load: median %.1f ms, p95 %.1f ms (%lld taps); of which the new question's drawing: "
                 "median %.1f ms, p95 %.1f ms\n"
                 "  cold caches:      median %.1f ms, p95 %.1f ms (%lld taps, %d formulas typeset while shown); "
                 "drawing: median %.1f ms, p95 %.1f ms\n"
                 "  formulas typeset on the UI thread during the activity: %d (of %d typeset in all)\n",
                 rounds, quiz->questionCount(), median(prepared), percentile(prepared, 0.95),
                 static_cast<long long>(prepared.size()), median(preparedDraw), percentile(preparedDraw, 0.95),
                 median(cold), percentile(cold, 0.95), static_cast<long long>(cold.size()), coldConversions,
                 median(coldDraw), percentile(coldDraw, 0.95), tex->conversionsOnMainThread() - mainBefore,
                 tex->conversions() - conversionsBefore);
    benchLine("question_next_drawn", "ms", prepared);
    benchLine("question_next_drawn_cold", "ms", cold);
    service.terminate();
    service.waitForFinished(3000);
    return 0;
}
