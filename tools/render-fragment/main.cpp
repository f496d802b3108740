// quorin-render-fragment [--font-size N] [--line-height X] [--width PX] IN.html OUT.png
//
// Draws a question fragment white on the question screen's dark background, the way the
// question view does, after its formulas and pictures have arrived. Each TeX error that is
// shown in place of a formula is written to standard error, one line per formula, so that
// content authors can find broken formulas.
#include "components/solution_html/solution_document.h"
#include "components/solution_html/tex_service.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>

namespace {

// Returns the exit status, so main can report and leave in one statement.
int fail(const QString &reason)
{
    std::fprintf(stderr, "quorin-render-fragment: %s\n", qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QGuiApplication is constructed, so this has to come
    // first. It lets the tool run without a display, and a value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a question HTML fragment to PNG."));
    parser.addHelpOption();
    const QCommandLineOption fontSize(QStringLiteral("font-size"), QStringLiteral("Text size in pixels (56)."),
                                      QStringLiteral("N"), QStringLiteral("56"));
    const QCommandLineOption lineHeight(QStringLiteral("line-height"), QStringLiteral("Line height factor (1.6)."),
                                        QStringLiteral("X"), QStringLiteral("1.6"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width in pixels (1600)."),
                                   QStringLiteral("PX"), QStringLiteral("1600"));
    const QCommandLineOption factor(QStringLiteral("design-factor"),
                                    QStringLiteral("Pixels per design width unit (1)."), QStringLiteral("F"),
                                    QStringLiteral("1"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Seconds to wait for formulas and pictures (60)."),
                                     QStringLiteral("S"), QStringLiteral("60"));
    parser.addOptions({fontSize, lineHeight, width, factor, timeout});
    parser.addPositionalArgument(QStringLiteral("IN.html"), QStringLiteral("The fragment."));
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("The picture to write."));
    // parse() only reports errors, whereas process() would print them and exit by itself; this way
    // they go through fail(). The price is that --help must be handled by hand below, where
    // showHelp() ends the program.
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 2)
        return fail(QStringLiteral("expected IN.html and OUT.png"));

    // Each conversion overwrites the flag it is given, so one shared flag would only tell about
    // the last option.
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false, ok5 = false;
    SolutionDocument::Style style;
    style.fontSize = parser.value(fontSize).toDouble(&ok1);
    style.lineHeight = parser.value(lineHeight).toDouble(&ok2);
    const qreal w = parser.value(width).toDouble(&ok3);
    style.designWidthFactor = parser.value(factor).toDouble(&ok4);
    const int waitSeconds = parser.value(timeout).toInt(&ok5);
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5 || style.fontSize <= 0 || style.fontSize > 1000 || w < 1 || w > 20000 ||
        style.lineHeight <= 0 || style.designWidthFactor <= 0)
        return fail(QStringLiteral("invalid option value"));

    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(args.at(0), in.errorString()));
    style.content = QString::fromUtf8(in.readAll());

    TexService::instance()->start();
    SolutionDocument doc;
    doc.setStyle(style);
    doc.setWidth(w);
    // The height is asked for once style and width are set, and before the loop first checks what
    // is pending. The value itself is not needed yet.
    doc.height();

    // Wait until every formula is typeset and every picture has arrived or failed.
    QElapsedTimer clock;
    clock.start();
    while (doc.formulasPending() || doc.picturesLoading()) {
        // The limit covers the whole wait, not each round. Widening to 64 bits first keeps a large
        // number of seconds from overflowing when turned into milliseconds.
        if (clock.elapsed() > qint64(waitSeconds) * 1000)
            return fail(QStringLiteral("timed out waiting for formulas or pictures"));
        QEventLoop loop;
        // The loop wakes on a change or after 50 ms, whichever comes first. Without the timer, a
        // document that stays silent would block here and the time limit would not be tested
        // again. Timer and connection both end with the local loop object.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        QObject::connect(&doc, &SolutionDocument::changed, &loop, &QEventLoop::quit);
        loop.exec();
        doc.height();
    }

    // Read again after the wait, because arriving formulas and pictures can change the layout.
    // Rounding up keeps a partly filled last row, 120.2 giving 121, and the minimum of 1 avoids a
    // null image for an empty fragment.
    const int h = qMax(1, qCeil(doc.height()));
    // The width was bounded above, but the height is known only now. At 1600 pixels wide, up to
    // 250000 rows pass. The 64-bit product matters because 20000 by 200000 would overflow an int.
    if (qint64(w) * h > 400LL * 1000 * 1000)
        return fail(QStringLiteral("picture too large (%1 x %2)").arg(w).arg(h));
    QImage image(qCeil(w), h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill is needed for more than the colour.
    image.fill(QColor(0x1B, 0x23, 0x33));
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        doc.paint(&painter);
    }
    // TeX errors do not change the exit status: the picture is still written and the tool returns
    // 0. Line breaks inside a formula become spaces to keep each report on one line.
    for (const SolutionDocument::TexError &e : doc.texErrors()) {
        QString tex = e.tex;
        tex.replace(u'\n', u' ');
        std::fprintf(stderr, "tex error: %s: %s\n", qPrintable(e.message), qPrintable(tex));
    }
    // The format is named outright, so the output is PNG whatever suffix the path has.
    if (!image.save(args.at(1), "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(args.at(1)));
    return 0;
}
