// Question text view: layout + paint of a typical fragment (text and a table) and of a whole exercise question
// (caption with formulas, a table and a picture, four options; formulas prepared), TeX typesetting cold and cached,
// prefetching a question set's formulas with prepare(), and loading the TeX bundle into a new
// JS engine (QUORIN_MATHJAX_BUNDLE=path loads another bundle file instead of the built-in
// one, so two bundles can be compared on the same work: load, then typeset "x").
#include "components/solution_html/solution_document.h"
#include "components/solution_html/tex_service.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QPainter>
#include <QTimer>

namespace {

const char *const kTypical =
    "<p>某校为了解学生的体育锻炼情况，随机抽取了部分学生进行调查，得到如下统计表。"
    "请根据表中数据回答下列问题：（1）求抽取的学生总数；（2）估计全校 1200 名学生中每周锻炼超过 5 小时的人数。</p>"
    "<table><tr><th>锻炼时间（小时）</th><th>0~2</th><th>2~5</th><th>5~8</th><th>8 以上</th></tr>"
    "<tr><td>人数</td><td>12</td><td>28</td><td>34</td><td>6</td></tr></table>"
    "<p>提示：<b>频率</b> = 频数 ÷ 总数。</p>";

// A real exercise question: a caption with two formulas, a table and a picture (a 480 x 270 PNG, as the service
// sends them, here as a data address), and four options with a formula each.
const char *const kQuestionCaption =
    "<p>如图，把一张长方形纸平均分成若干份，涂色部分占整张纸的 <tex>\\frac{3}{8}</tex>。"
    "小明又涂了 <tex>\\frac{1}{4}</tex>，下表记录了三位同学涂色的部分。</p>"
    "<table><tr><th>同学</th><th>第一次</th><th>第二次</th></tr>"
    "<tr><td>小明</td><td>3 份</td><td>2 份</td></tr>"
    "<tr><td>小红</td><td>1 份</td><td>4 份</td></tr>"
    "<tr><td>小刚</td><td>2 份</td><td>2 份</td></tr></table>"
    "<p><img src=\"%1\"></p><p>小明一共涂了整张纸的几分之几？</p>";
const char *const kQuestionOptions[] = {"<p><tex>\\frac{5}{8}</tex></p>", "<p><tex>\\frac{4}{12}</tex></p>",
                                        "<p><tex>\\frac{1}{2}</tex></p>", "<p><tex>\\frac{3}{32}</tex></p>"};

QString questionPicture()
{
    QImage picture(480, 270, QImage::Format_RGB32);
    picture.fill(QColor("#f4f1e8"));
    QPainter p(&picture);
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(20 + i * 55, 40, 50, 190), i < 3 ? QColor("#e8505b") : i < 5 ? QColor("#4a90d9") : Qt::white);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

void pump(int ms = 1)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_LayoutPaintTypical(benchmark::State &state)
{
    QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
    static int n = 0; // across repetitions too: every formula is new
    for (auto _ : state) {
        SolutionDocument doc;
        SolutionDocument::Style style;
        // A new text each time, so nothing is reused from the previous round.
        style.content = QString::fromUtf8(kTypical) + QString::number(n++);
        style.fontSize = 56;
        doc.setStyle(style);
        doc.setWidth(1600);
        benchmark::DoNotOptimize(doc.height());
        QPainter p(&image);
        doc.paint(&p);
    }
}
BENCHMARK(BM_LayoutPaintTypical)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// The question as the activity screen shows it (caption at 1600 px, options at 700 px), with its formulas already
// typeset and its picture decoded, as they are once the lesson has prepared them: layout and paint only.
void BM_LayoutPaintQuestion(benchmark::State &state)
{
    const QString caption = QString::fromUtf8(kQuestionCaption).arg(questionPicture());
    QStringList fragments{caption};
    for (const char *option : kQuestionOptions)
        fragments << QString::fromUtf8(option);
    TexService *tex = TexService::instance();
    tex->prepare(fragments);
    {
        // Waits for the formulas and the picture through a document that shows them.
        SolutionDocument warm;
        SolutionDocument::Style style;
        style.content = fragments.join(QString());
        style.fontSize = 56;
        warm.setStyle(style);
        warm.setWidth(1600);
        for (int i = 0; i < 5000 && (warm.formulasPending() || warm.picturesLoading()); ++i) {
            pump();
            warm.height();
        }
        if (warm.formulasPending() || warm.picturesLoading()) {
            state.SkipWithError("the formulas or the picture did not become ready");
            return;
        }
    }
    QImage image(1600, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (qsizetype i = 0; i < fragments.size(); ++i) {
            SolutionDocument doc;
            SolutionDocument::Style style;
            style.content = fragments.at(i);
            style.fontSize = i == 0 ? 56 : 48;
            doc.setStyle(style);
            doc.setWidth(i == 0 ? 1600 : 700);
            benchmark::DoNotOptimize(doc.height());
            if (doc.formulasPending() || doc.picturesLoading())
                state.SkipWithError("a formula or the picture was not ready");
            QPainter p(&image);
            doc.paint(&p);
        }
    }
    state.SetLabel("2 + 4 formulas prepared, picture decoded");
}
BENCHMARK(BM_LayoutPaintQuestion)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_TexCold(benchmark::State &state)
{
    TexService *tex = TexService::instance();
    static int n = 0; // across repetitions too: every formula is new
    for (auto _ : state) {
        const QString formula = QStringLiteral("\\frac{x^2+%1}{\\sqrt{x-1}}+\\alpha_{%1}").arg(n++);
        tex->formula(formula, false, 56, Qt::white);
        while (!tex->typeset(formula, false))
            pump();
        benchmark::DoNotOptimize(tex->formula(formula, false, 56, Qt::white));
    }
}
BENCHMARK(BM_TexCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_TexCached(benchmark::State &state)
{
    TexService *tex = TexService::instance();
    const QString formula = QStringLiteral("\\frac{a}{b}+\\sqrt{2}");
    tex->formula(formula, false, 56, Qt::white);
    while (!tex->typeset(formula, false))
        pump();
    for (auto _ : state)
        benchmark::DoNotOptimize(tex->formula(formula, false, 56, Qt::white));
}
BENCHMARK(BM_TexCached)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// Typeset once, drawn at a size not seen before: only the SVG is re-read.
void BM_TexTypesetNewSize(benchmark::State &state)
{
    TexService *tex = TexService::instance();
    const QString formula = QStringLiteral("\\frac{a}{b}+\\sqrt{3}");
    tex->formula(formula, false, 56, Qt::white);
    while (!tex->typeset(formula, false))
        pump();
    qreal size = 10;
    for (auto _ : state)
        benchmark::DoNotOptimize(tex->formula(formula, false, size += 0.01, Qt::white));
}
BENCHMARK(BM_TexTypesetNewSize)->Unit(benchmark::kMicrosecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_Prepare20(benchmark::State &state)
{
    TexService *tex = TexService::instance();
    static int round = 0;
    for (auto _ : state) {
        QStringList fragments;
        QStringList formulas;
        for (int i = 0; i < 20; ++i) {
            const QString f = QStringLiteral("\\frac{%1}{%2}+\\sqrt{x_{%3}}").arg(round).arg(i + 1).arg(i);
            formulas << f;
            fragments << QStringLiteral("<p>第 %1 题：求 <tex>%2</tex> 的值。</p>").arg(i + 1).arg(f);
        }
        ++round;
        tex->prepare(fragments);
        for (const QString &f : formulas)
            while (!tex->typeset(f, false))
                pump();
    }
}
BENCHMARK(BM_Prepare20)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->DisplayAggregatesOnly(true);

void BM_MathJaxLoad(benchmark::State &state)
{
    const QString path = qEnvironmentVariable("QUORIN_MATHJAX_BUNDLE", QStringLiteral(":/solution_html/mathjax-bundle.js"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("bundle not readable");
        return;
    }
    const QString code = QString::fromUtf8(file.readAll());
    state.SetLabel(QStringLiteral("%1 bytes").arg(code.toUtf8().size()).toStdString());
    for (auto _ : state) {
        QJSEngine js;
        js.evaluate(code, path);
        const QJSValue out = js.globalObject().property(QStringLiteral("quorinTexToSvg")).call({QJSValue("x"), QJSValue(false)});
        if (!out.hasProperty(QStringLiteral("svg")))
            state.SkipWithError("the bundle did not typeset");
    }
}
BENCHMARK(BM_MathJaxLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TexService::instance()->start();
    // Wait for MathJax to load before anything is timed.
    TexService::instance()->formula(QStringLiteral("x"), false, 10, Qt::white);
    while (!TexService::instance()->typeset(QStringLiteral("x"), false))
        pump(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
