// The question text view: fragment clean-up, formulas, pictures, tables, taps, style errors,
// the line limit and hostile input.
#include "components/solution_html/html_fragment.h"
#include "components/solution_html/picture_store.h"
#include "components/solution_html/solution_document.h"
#include "components/solution_html/tex_service.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

// Debug lines written since the last clear. The view reports taps and style errors this way, so
// many tests read their results from here. init() empties it before every test row, and some tests
// do so again in between.
QStringList g_console;
QtMessageHandler g_previous = nullptr;

// Debug messages are collected and not printed. The rest goes on to the handler that was installed
// before, so warnings, such as the one from render(), still reach the test log.
void captureConsole(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtDebugMsg)
        g_console << msg;
    else if (g_previous)
        g_previous(type, ctx, msg);
}

// Computes the checksum that a PNG carries after each chunk, one bit at a time. Subtracting the
// low bit from zero gives a mask of all ones or all zeros, so the constant is mixed in exactly
// when the bit shifted out was 1.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be widened
        // with ones and disturb the upper 24 bits.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that announces 30000 x 30000 pixels and carries no picture data.
QString hugePngAddress()
{
    // The chunk's type is kept in the same buffer as its data because the checksum covers both,
    // but not the length in front.
    QByteArray ihdr("IHDR");
    // PNG stores numbers with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
    auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // Two sizes of 4 bytes and 5 more make the 13 announced below. The explicit lengths on these
    // literals are needed because a zero byte would otherwise end the string early.
    ihdr += be32(30000) + be32(30000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += be32(13) + ihdr + be32(crc32(ihdr));
    QByteArray idat("IDAT");
    idat += QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    png += be32(8) + idat + be32(crc32(idat));
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// tapsWriteTheirLines expects this picture to measure 80 x 40, and expects the whole address back
// in the line that a tap writes.
const char *const kSvgPicture = "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdp"
                                "ZHRoPSI4MCIgaGVpZ2h0PSI0MCI+PHJlY3Qgd2lkdGg9IjgwIiBoZWlnaHQ9IjQwIiBmaWxsPSJvcmFu"
                                "Z2UiLz48L3N2Zz4=";

} // namespace

// Most tests go through render(), which returns a document that has settled, and then ask it for
// boxes, tables, errors or its height. TexService is one instance for the whole process:
// initTestCase starts it, and formulas typeset by one test stay available to the next, so a test
// that needs a fresh formula writes one that no other uses.
class TstSolutionHtml : public QObject
{
    Q_OBJECT

    // Lays a fragment out and waits until its formulas and pictures have settled.
    std::unique_ptr<SolutionDocument> render(const QString &content, qreal width = 800, qreal factor = 1.0,
                                             int maxLines = 140)
    {
        auto doc = std::make_unique<SolutionDocument>();
        SolutionDocument::Style style;
        style.content = content;
        style.fontSize = 32;
        style.designWidthFactor = factor;
        style.maxLines = maxLines;
        doc->setStyle(style);
        doc->setWidth(width);
        // The height is asked for to get the layout going; its value is not used here.
        doc->height();
        // Waiting this way keeps the event loop running, which results from the typesetting thread
        // and from picture loading need in order to arrive. Height is asked for again on each
        // round, so that the layout takes in what has come since.
        const bool settled = QTest::qWaitFor(
            [&]() {
                doc->height();
                return !doc->formulasPending() && !doc->picturesLoading();
            },
            30000);
        // Running out of time gives a warning and still returns the document; the caller's own
        // checks then decide. The text is cut to 80 characters because one row passes about 5 MB.
        if (!settled)
            qWarning("the fragment did not settle: %s", qPrintable(content.left(80)));
        return doc;
    }

private slots:
    void initTestCase()
    {
        TexService::instance()->start();
        // The handler that was active before is kept, since captureConsole passes on to it
        // whatever it does not collect.
        g_previous = qInstallMessageHandler(captureConsole);
    }
    void init() { g_console.clear(); }

    void cleansFragments_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("mustContain");
        QTest::addColumn<QString>("mustNotContain");
        QTest::newRow("img without src") << "a<img alt=x>b" << "ab" << "<img";
        QTest::newRow("script") << "a<script>alert(1)</script>b" << "ab" << "alert";
        QTest::newRow("event attribute") << "<span onclick=\"x()\">a</span>" << "<span>a</span>" << "onclick";
        // The address must not appear in the markup at all, not even behind the prefix. A tap can
        // still name it, as tapOnRefusedPicture shows.
        QTest::newRow("file picture") << "<img src=\"file:///etc/passwd\">" << "quorin-blocked:" << "passwd";
        // The end tag that matches nothing is dropped, and the bold element left open is closed at
        // the end.
        QTest::newRow("stray end tag") << "<b>a</td>b" << "<b>ab</b>" << "</td>";
        // Entities have to come out escaped again; a bare "<" in the result would be read as
        // markup.
        QTest::newRow("text escaped") << "1 &lt; 2 &amp; 3" << "1 &lt; 2 &amp; 3" << "1 < 2";
        QTest::newRow("iframe") << "<iframe src=\"http://x\"></iframe>z" << "z" << "iframe";
    }
    void cleansFragments()
    {
        QFETCH(QString, content);
        QFETCH(QString, mustContain);
        QFETCH(QString, mustNotContain);
        const html_fragment::Plan plan = html_fragment::plan(content);
        // The callback fills the places of formulas, pictures and tables. Returning an empty
        // string leaves the cleaned markup alone to be checked.
        const std::string html = html_fragment::assemble(plan.body, [](html_fragment::Slot, int) { return ""; });
        QVERIFY2(QString::fromStdString(html).contains(mustContain), html.c_str());
        QVERIFY2(!QString::fromStdString(html).contains(mustNotContain), html.c_str());
    }

    void collectsFormulasSvgAndTables()
    {
        const html_fragment::Plan plan = html_fragment::plan(
            "<p><tex>\\frac{a}{b}</tex></p><table><tr><td><tex>x&lt;1</tex><table><tr><td>in</td></tr></table>"
            "</td></tr></table><svg viewBox=\"0 0 10 10\"><image href=\"file:///etc/passwd\"/><circle r=\"3\"/></svg>");
        QCOMPARE(plan.tex.size(), 2);
        QCOMPARE(plan.tex[0].tex, QStringLiteral("\\frac{a}{b}"));
        // Entities are decoded before the TeX is stored, so the typesetter sees "<". The formula
        // sits in a table cell and still lands in the same list, after the one from the paragraph.
        QCOMPARE(plan.tex[1].tex, QStringLiteral("x<1"));
        QCOMPARE(plan.tables.size(), 2); // the nested table is a placeholder inside its parent
        // The outer table is entry 0 and the one inside it entry 1, so one of the outer table's
        // chunks has to point to index 1.
        QVERIFY(std::any_of(plan.tables[0].begin(), plan.tables[0].end(), [](const html_fragment::Chunk &c) {
            return c.slot == html_fragment::Slot::Table && c.index == 1;
        }));
        QCOMPARE(plan.svgs.size(), 1);
        // SVG attribute names are case-sensitive, so viewBox has to keep its capital letter.
        QVERIFY(plan.svgs[0].contains("viewBox=\"0 0 10 10\""));
        QVERIFY(plan.svgs[0].contains("<circle"));
        QVERIFY(!plan.svgs[0].contains("passwd"));
    }

    void styleErrorsAreReportedAndDropped()
    {
        auto doc = render("<span style=\"color red; font-size: 40px\">A</span><span style=\"color:#f00\">B</span>");
        // A report spans consecutive lines: the style text, a heading and the messages. Finding
        // the first gives the position of the other two.
        const int at = g_console.indexOf("css that errored: color red; font-size: 40px");
        QVERIFY2(at >= 0, qPrintable(g_console.join('\n')));
        // value() returns an empty string past the end of the list, so a report cut short fails
        // the comparison and does not stop the program.
        QCOMPARE(g_console.value(at + 1), QStringLiteral("error messages:"));
        QVERIFY(g_console.value(at + 2).contains("expected ':'"));
        QCOMPARE(g_console.filter("css that errored").size(), 1); // the valid style passes
        QVERIFY(doc->height() > 0);

        g_console.clear();
        render("<style>p { color: red </style><p>x</p>");
        // An unclosed rule is reported exactly as written, up to the end tag and with its trailing
        // space.
        QVERIFY(g_console.contains("css that errored: p { color: red "));
    }

    void invalidTexShowsTheTypesetterMessage_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::addColumn<QString>("message");
        QTest::newRow("open argument") << "\\frac{1}{" << "Missing close brace";
        QTest::newRow("unknown macro") << "\\unknowncmd" << "Undefined control sequence \\unknowncmd";
    }
    void invalidTexShowsTheTypesetterMessage()
    {
        QFETCH(QString, tex);
        QFETCH(QString, message);
        // A good formula follows the bad one to show that an error stays with its own formula. The
        // list then holds one entry, with the TeX as it was written.
        auto doc = render("<p>x <tex>" + tex + "</tex> y <tex>\\sqrt{2}</tex></p>");
        const auto errors = doc->texErrors();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0].tex, tex);
        QCOMPARE(errors[0].message, message);
        // The good formula is drawn as a picture, the bad one as text.
        QCOMPARE(doc->imageBoxes().size(), 1);
    }

    // TeX written for KaTeX: commands MathJax lacks are filled in (other names, packages,
    // small methods of our own). Each typesets as a picture, without an error box.
    void katexCommandsTypeset_data()
    {
        QTest::addColumn<QString>("tex");
        QTest::newRow("blackboard letters") << "x \\in \\R, n \\in \\N, z \\in \\Complex";
        QTest::newRow("operator with limits") << "\\argmax_{x \\in \\reals} f(x) + \\tg x + \\ctg x";
        QTest::newRow("angle brackets") << "\\left\\lang a, b \\right\\rang + \\llbracket x \\rrbracket";
        QTest::newRow("commutative diagram") << "\\begin{CD} A @>f>> B \\\\ @VgVV @VVhV \\\\ C @>>k> D \\end{CD}";
        QTest::newRow("display array") << "\\begin{darray}{cc} \\frac{1}{2} & b \\\\ c & d \\end{darray}";
        // Both forms name the same letter: the quote marks a hexadecimal number, and hexadecimal
        // 41 is decimal 65, the code of "A".
        QTest::newRow("char code") << "\\char\"41 + \\char65";
        QTest::newRow("verbatim") << "\\verb|x_1^2|";
        QTest::newRow("colons") << "a \\coloncolon b \\colonequals c \\ratio d";
        QTest::newRow("text accents") << "\\'{e} \\\"{u} \\v{c} \\H{o} \\r{a} \\c{c}";
        QTest::newRow("marks") << "\\utilde{AB} \\overgroup{AB} \\Overrightarrow{AB} \\widecheck{AB}";
        QTest::newRow("colours") << "\\blue{x} + \\redC{y}";
        QTest::newRow("boxes and links") << "\\raisebox{0.5em}{a} \\href{https://example.com}{b} \\htmlClass{c}{d}";
        QTest::newRow("entity names") << "\\Alpha \\infin \\isin \\plusmn \\harr \\clubs \\oiint";
        QTest::newRow("grouping and spacing") << "\\bgroup a \\egroup \\medspace b \\thickspace c \\relax";
        QTest::newRow("definitions") << "\\gdef\\f#1{#1^2}\\f{x} + \\bm{v}";
    }
    void katexCommandsTypeset()
    {
        QFETCH(QString, tex);
        // The escaping is needed because these formulas contain "&" and ">", which would otherwise
        // be read as part of the markup.
        auto doc = render("<p><tex>" + tex.toHtmlEscaped() + "</tex></p>");
        const auto errors = doc->texErrors();
        // The message may be evaluated even when the check passes, so the first error is read only
        // if there is one.
        QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors[0].message));
        QCOMPARE(doc->imageBoxes().size(), 1);
    }

    // Other names draw exactly what the command they stand for draws.
    void katexNamesMatchTheirMeaning_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("R") << "\\R" << "\\mathbb{R}";
        QTest::newRow("lang") << "\\left\\lang x \\right\\rang" << "\\left\\langle x \\right\\rangle";
        QTest::newRow("bm") << "\\bm{x}" << "\\boldsymbol{x}";
        QTest::newRow("acute") << "\\'{e}" << "\\acute{e}";
        QTest::newRow("char") << "\\char\"41" << "\\mathrm{A}";
    }
    void katexNamesMatchTheirMeaning()
    {
        QFETCH(QString, alias);
        QFETCH(QString, meaning);
        // Rendering waits until both formulas are typeset. The lookups below do not wait; they
        // return an empty value for a formula that is not ready.
        render("<tex>" + alias.toHtmlEscaped() + "</tex><tex>" + meaning.toHtmlEscaped() + "</tex>");
        const auto a = TexService::instance()->typeset(alias, false);
        const auto m = TexService::instance()->typeset(meaning, false);
        QVERIFY(a && m);
        QVERIFY2(a->ok, qPrintable(a->error));
        QVERIFY(m->ok);
        // Equal sizes stand for an equal drawing here; the pixels themselves are not compared.
        QCOMPARE(a->widthEx, m->widthEx);
        QCOMPARE(a->heightEx, m->heightEx);
    }

    void formulaSitsOnTheBaseline()
    {
        auto doc = render("<p>x<tex>\\frac{1}{2}</tex>x</p>");
        const auto boxes = doc->imageBoxes();
        QCOMPARE(boxes.size(), 1);
        // Size 32 is the one that render() sets, so the depth read here belongs to the formula as
        // it was laid out.
        const auto f = TexService::instance()->formula("\\frac{1}{2}", false, 32, Qt::white);
        QVERIFY(f && f->ok && f->depth > 0);
        // The formula's own baseline (bottom of the box minus its depth, any padding aside)
        // is within a pixel or two of the text baseline, found by painting.
        QImage image(800, qCeil(doc->height()), QImage::Format_ARGB32);
        // On a black ground a lit pixel can only come from the text or the formula.
        image.fill(Qt::black);
        QPainter p(&image);
        doc->paint(&p);
        // Painting has to be finished before the pixels are read.
        p.end();
        int textBottom = 0; // lowest lit row of the first "x", which has no descender
        // Rows are visited from top to bottom, so the last lit one found is the lowest. Stopping
        // two pixels short of the formula's box keeps its soft edges out of the text measurement.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < int(boxes[0].rect.left()) - 2; ++x)
                if (qGray(image.pixel(x, y)) > 128)
                    textBottom = y;
        int formulaBottom = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(boxes[0].rect.left()); x < int(boxes[0].rect.right()); ++x)
                if (qGray(image.pixel(x, y)) > 128)
                    formulaBottom = y;
        // Going up from the lowest lit row by the depth gives the baseline. With a depth of 20 the
        // tolerance is 20 * 0.35 + 2 = 9 pixels.
        const qreal formulaBaseline = formulaBottom - f->depth;
        QVERIFY2(qAbs(formulaBaseline - textBottom) <= f->depth * 0.35 + 2,
                 qPrintable(QStringLiteral("text %1, formula %2").arg(textBottom).arg(formulaBaseline)));
    }

    void uiThreadNeverRunsMathJax()
    {
        render("<tex>\\int_0^1 x\\,dx</tex><tex>\\sum_{k=1}^{n} k^3</tex>");
        // Makes the next check meaningful: zero conversions on the main thread says something only
        // if there were conversions. Both counts belong to the shared service, so work from
        // earlier tests is included.
        QVERIFY(TexService::instance()->conversions() > 0);
        QCOMPARE(TexService::instance()->conversionsOnMainThread(), 0);
        QVERIFY(TexService::instance()->workerThread() != QThread::currentThread());
    }

    void prepareTypesetsInTheBackground()
    {
        // The subscripts make these formulas unlike those in the other tests, so they cannot
        // already be in the cache.
        const QStringList fragments{"<tex>\\alpha_{prep}</tex>", "<p>a <tex>\\beta_{prep}+1</tex></p>"};
        TexService::instance()->prepare(fragments);
        // The wait is for the formula of the last fragment. The first one is then expected without
        // a further wait, so fragments have to be worked through in the order given.
        QTRY_VERIFY_WITH_TIMEOUT(TexService::instance()->typeset("\\beta_{prep}+1", false).has_value(), 30000);
        QVERIFY(TexService::instance()->typeset("\\alpha_{prep}", false).has_value());
        // A view then finds the formula ready at once.
        SolutionDocument doc;
        SolutionDocument::Style style;
        style.content = fragments[1];
        doc.setStyle(style);
        doc.setWidth(500);
        doc.height();
        // The event loop does not run between the layout and this check, so the formula must have
        // come from the cache.
        QVERIFY(!doc.formulasPending());
    }

    // The picture asks for 200 x 200, far more than a line of text, so any space kept for it would
    // make the second fragment taller.
    void imageWithoutSrcTakesNoSpace()
    {
        auto plain = render("<p>ab</p>");
        auto withImg = render("<p>a<img width=\"200\" height=\"200\">b</p>");
        QCOMPARE(withImg->height(), plain->height());
        QVERIFY(withImg->imageBoxes().isEmpty());
    }

    void tables_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("narrow") << "<table><tr><td>1</td></tr></table>" << 1.0 << false;
        QTest::newRow("narrow, small window") << "<table><tr><td>1</td></tr></table>" << 0.5 << false;
        // Thirty columns cannot fit into the 600 pixels that the test gives them.
        QString wide = "<table><tr>";
        for (int i = 0; i < 30; ++i)
            wide += "<td>column" + QString::number(i) + "</td>";
        QTest::newRow("wide") << wide + "</tr></table>" << 1.0 << true;
    }
    void tables()
    {
        QFETCH(QString, content);
        QFETCH(qreal, factor);
        QFETCH(bool, scrolls);
        auto doc = render("<p>before</p>" + content + "<p>after</p>", 600, factor);
        const auto views = doc->tables();
        QCOMPARE(views.size(), 1);
        // A table is at least 300 design units wide: 300 pixels at factor 1 and 150 at factor 0.5.
        QVERIFY(views[0].contentWidth >= 300 * factor);
        QCOMPARE(views[0].viewport.width(), 600.0);
        QCOMPARE(views[0].contentWidth > 600, scrolls);
        const QPointF inside = views[0].viewport.center();
        // The call reports whether a table lies under the point, not whether it moved, so it
        // returns true for the narrow tables as well. The huge distance is limited to the hidden
        // part: content 2400 wide in a view of 600 stops at 1800.
        QVERIFY(doc->scrollTableAt(inside, 100000));
        const qreal maxScroll = qMax<qreal>(0, views[0].contentWidth - 600);
        QCOMPARE(doc->tables()[0].scroll, maxScroll);
        QVERIFY(doc->scrollTableAt(inside, -100000));
        QCOMPARE(doc->tables()[0].scroll, 0.0);
        QVERIFY(!doc->scrollTableAt(QPointF(5, 2), 10)); // over "before"
    }

    // A wide table inside a cell keeps its own width (one line per cell, as when it stands
    // alone) and scrolls sideways. In a table at its natural width the nested table is shown
    // whole and the outer table scrolls; in a table held to the view's width the nested
    // table scrolls inside its cell.
    void nestedTables_data()
    {
        QTest::addColumn<QString>("outerStyle");
        QTest::addColumn<bool>("nestedMoves");
        QTest::newRow("outer at its natural width") << QString() << false;
        QTest::newRow("outer at the view's width") << QStringLiteral(" style=\"width:100%\"") << true;
    }
    void nestedTables()
    {
        QFETCH(QString, outerStyle);
        QFETCH(bool, nestedMoves);
        QString wide = "<table><tr>";
        for (int i = 0; i < 16; ++i)
            wide += QStringLiteral("<td>第%1列数据</td>").arg(i + 1);
        wide += "</tr></table>";
        // Laid out alone first, to have a width and a height to compare the nested copy with.
        auto alone = render(wide, 600);
        const auto aloneViews = alone->tables();
        QCOMPARE(aloneViews.size(), 1);
        QVERIFY(aloneViews[0].contentWidth > 600);

        auto doc = render("<table" + outerStyle + "><tr><td>数列</td><td>" + wide + "</td></tr></table>", 600);
        const auto views = doc->tables();
        QCOMPARE(views.size(), 2);
        // Tables are listed with the outer one first, and parent is the index of the table around
        // this one.
        QCOMPARE(views[1].parent, 0);
        QCOMPARE(views[1].contentWidth, aloneViews[0].contentWidth);
        QCOMPARE(views[1].viewport.height(), aloneViews[0].viewport.height()); // not squeezed into more lines
        QVERIFY(views[0].viewport.contains(views[1].viewport));

        // The same gesture over the nested table moves one of the two: the nested table if it has
        // hidden content of its own, otherwise the outer one around it.
        QVERIFY(doc->scrollTableAt(views[1].viewport.center(), 40));
        const auto scrolled = doc->tables();
        QCOMPARE(scrolled[1].scroll, nestedMoves ? 40.0 : 0.0);
        QCOMPARE(scrolled[0].scroll, nestedMoves ? 0.0 : 40.0);
        // Whichever table moved, the nested one is drawn where it now is.
        QCOMPARE(scrolled[1].viewport.left(), nestedMoves ? views[1].viewport.left() : views[1].viewport.left() - 40);

        // Uses the position read after the first scroll, because the nested table may have moved
        // 40 pixels to the left. Neither scroll goes below zero, so a sum of zero means that both
        // are back at the start.
        QVERIFY(doc->scrollTableAt(scrolled[1].viewport.center(), -100000));
        QCOMPARE(doc->tables()[0].scroll + doc->tables()[1].scroll, 0.0);
    }

    // A picture that is never fetched still names its address, as the fragment wrote it.
    void tapOnRefusedPicture_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("file and relative") << "file:///etc/passwd" << "images/圆.png";
        // The spaces around the second address have to come back in the printed line, so the text
        // is kept untrimmed.
        QTest::newRow("script and spaced relative") << "javascript:alert(1)" << " ./b.png ";
    }
    void tapOnRefusedPicture()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        auto doc = render(QStringLiteral("<p><img src=\"%1\"> and <img src=\"%2\"></p>").arg(first, second));
        const auto boxes = doc->imageBoxes();
        QCOMPARE(boxes.size(), 2);
        // Cleared after rendering, so the list below holds the taps and nothing that the layout
        // wrote.
        g_console.clear();
        doc->tap(boxes[0].rect.center());
        doc->tap(boxes[1].rect.center());
        QCOMPARE(g_console, (QStringList{"Ontap image: " + first, "Ontap image: " + second}));
        // Inside a table the same holds.
        auto inTable = render(QStringLiteral("<table><tr><td><img src=\"%1\"></td></tr></table>").arg(second), 800, 2.0);
        const auto table = inTable->tables();
        QCOMPARE(table.size(), 1);
        g_console.clear();
        // The only cell spans the table and centres its icon (48 px at this factor).
        inTable->tap(QPointF(table[0].viewport.left() + table[0].contentWidth / 2, table[0].viewport.center().y()));
        QCOMPARE(g_console, QStringList{"Ontap image: " + second});
    }

    void tapsWriteTheirLines()
    {
        auto doc = render(QStringLiteral("<p><a href=\"https://example.com/q\">link text here</a></p><p><img src=\"%1\"></p>")
                              .arg(kSvgPicture));
        const auto boxes = doc->imageBoxes();
        QCOMPARE(boxes.size(), 1);
        // At factor 1 the picture takes its own size, one pixel for each unit.
        QCOMPARE(boxes[0].rect.size(), QSizeF(80, 40));
        g_console.clear();
        doc->tap(boxes[0].rect.center());
        QCOMPARE(g_console, QStringList{QStringLiteral("Ontap image: ") + kSvgPicture});
        g_console.clear();
        // The link's paragraph lies above the picture, so half of the picture's top edge falls
        // within that line of text.
        doc->tap(QPointF(20, boxes[0].rect.top() / 2));
        QCOMPARE(g_console, QStringList{"Opening https://example.com/q..."});
    }

    void failedPicturesShowTheIcon_data()
    {
        QTest::addColumn<QString>("src");
        // Relies on nothing answering on this port of the local machine.
        QTest::newRow("unreachable") << "http://127.0.0.1:9/missing.png";
        QTest::newRow("not an image") << "data:image/png;base64,aGVsbG8gd29ybGQ=";
        // At four bytes a pixel the announced size would take 3.6 GB once decoded. It has to end
        // as the icon, like the other failures.
        QTest::newRow("30000 x 30000") << hugePngAddress();
        QTest::newRow("missing asset") << "asset:assets/images/no-such-picture.png";
        QTest::newRow("local file") << "file:///etc/hostname";
    }
    void failedPicturesShowTheIcon()
    {
        QFETCH(QString, src);
        auto doc = render("<img src=\"" + src + "\">", 800, 2.0);
        const auto boxes = doc->imageBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].rect.size(), QSizeF(48, 48)); // 24 design units at 2 px each
    }

    void lineLimitCutsWithAnEllipsis()
    {
        QString content;
        for (int i = 0; i < 200; ++i)
            content += QStringLiteral("line %1<br>").arg(i);
        // A limit of 0 means no limit, which gives the height of all 200 lines.
        auto full = render(content, 800, 1.0, 0);
        auto cut = render(content, 800, 1.0, 140);
        QVERIFY(cut->height() < full->height());
        // The height of one line comes from the full text, so no font measure is built in. If 200
        // lines take 8000 pixels, one takes 40, and the cut version must lie within 40 of 5600.
        const qreal perLine = full->height() / 200;
        QVERIFY2(qAbs(cut->height() - 140 * perLine) <= perLine,
                 qPrintable(QStringLiteral("%1 vs %2").arg(cut->height()).arg(140 * perLine)));
    }

    void hostileInputStaysBounded_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain text") << QStringLiteral("只是文字");
        QTest::newRow("unclosed") << QStringLiteral("<div><table><tr><td>1<td>2<p><b><i>x");
        // Deep nesting checks that the work on the tree gets by without running out of stack.
        QTest::newRow("10000 nested divs") << QString("<div>").repeated(10000) + "deep" + QString("</div>").repeated(10000);
        // The phrase takes 16 bytes in UTF-8, five characters of 3 bytes and a space, so dividing
        // by 16 gives the number of repeats for 5 MB.
        QTest::newRow("5 MB caption") << QString("很长的题目 ").repeated(5 * 1024 * 1024 / 16);
        QTest::newRow("bad svg") << QStringLiteral("<svg><path d=\"M 0 0 L\"/><circle r=\"-5\"/></svg>");
        QTest::newRow("1000 tables") << QString("<table><tr><td>x</td></tr></table>").repeated(1000);
    }
    void hostileInputStaysBounded()
    {
        QFETCH(QString, content);
        auto doc = render(content);
        QVERIFY(doc->height() >= 0);
        // The upper bound holds even for the 5 MB text, helped by the limit of 140 lines that
        // render() sets by default.
        QVERIFY(doc->height() < 1e6);
        if (content.isEmpty())
            QCOMPARE(doc->height(), 0.0);
        QImage image(800, 400, QImage::Format_ARGB32);
        QPainter p(&image);
        // No pixel is looked at afterwards; the point is that painting comes to an end.
        doc->paint(&p);
    }

    // The engine's tens of megabytes are let go once nothing has been queued for a while; what it typeset stays
    // served from the cache, and a formula it has not seen brings it back.
    void theEngineIsLetGoWhenIdleAndComesBackForANewFormula()
    {
        TexService *tex = TexService::instance();
        tex->prepare({QStringLiteral("<tex>a+b=c</tex>")});
        QTRY_COMPARE_WITH_TIMEOUT(tex->pending(), 0, 30000);
        // A QPointer turns null when its object is deleted, so the test can watch the thread
        // object go without touching freed memory.
        const QPointer<QThread> first = tex->workerThread();
        QVERIFY(first);
        // The wait runs the event loop, and nothing is queued meanwhile, so the service counts as
        // idle.
        QTRY_VERIFY_WITH_TIMEOUT(!tex->isStarted(), 20000);
        // Let go without a join on this thread, but not leaked: the thread object goes once its run is over.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000);
        // The engine has stopped by now, so this answer can only come from what was kept.
        const std::optional<TexTypeset> kept = tex->typeset(QStringLiteral("a+b=c"), false);
        QVERIFY(kept && kept->ok);

        tex->prepare({QStringLiteral("<tex>x^2+y^2</tex>")});
        // Checked at once, before the event loop runs: asking for a new formula starts the engine
        // within the call itself.
        QVERIFY(tex->isStarted());
        QTRY_VERIFY_WITH_TIMEOUT(tex->typeset(QStringLiteral("x^2+y^2"), false).has_value(), 30000);
        QVERIFY(tex->typeset(QStringLiteral("x^2+y^2"), false)->ok);
    }
};

// Laying out and painting text needs fonts, so this program gets a GUI application object, unlike
// the other two.
QTEST_MAIN(TstSolutionHtml)
#include "tst_solution_html.moc"
