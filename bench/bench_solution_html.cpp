// Question text view: layout + paint of a typical fragment, TeX typesetting cold and cached,
// prefetching a question set's formulas with prepare(), and loading the TeX bundle into a new
// JS engine (QUORIN_MATHJAX_BUNDLE=path loads another bundle file instead of the built-in
// one, so two bundles can be compared on the same work: load, then typeset "x").
#include "components/solution_html/solution_document.h"
#include "components/solution_html/tex_service.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(BM_LayoutPaintTypical)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_TexCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_TexCached)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_TexTypesetNewSize)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_Prepare20)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_MathJaxLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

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
