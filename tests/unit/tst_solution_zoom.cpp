// The question text item drawn at a zoom of its design size: pictures and text scale together, and a fragment asked
// to fit a height gives up size for it, never below its floor.
#include "components/solution_html/solution_html_widget.h"

#include <QTest>

namespace {

// A picture of 80 × 40 pixels as a data address.
const char *const kPicture = "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdp"
                             "ZHRoPSI4MCIgaGVpZ2h0PSI0MCI+PHJlY3Qgd2lkdGg9IjgwIiBoZWlnaHQ9IjQwIiBmaWxsPSJvcmFu"
                             "Z2UiLz48L3N2Zz4=";

QString caption()
{
    QString html;
    for (int i = 0; i < 8; ++i)
        html += QStringLiteral("<p>把一个披萨平均分成四份，涂色部分占整个披萨的几分之几？第%1行</p>").arg(i + 1);
    return html + QStringLiteral("<p><img src=\"%1\" width=\"400\" height=\"200\"></p>").arg(QLatin1String(kPicture));
}

// The item laid out at `width` design units shown at `zoom`, once its picture has arrived.
std::unique_ptr<SolutionHtmlWidget> laidOut(qreal zoom, qreal fitHeight = 0, qreal minZoom = 0)
{
    auto item = std::make_unique<SolutionHtmlWidget>();
    item->setFontSize(40);
    item->setZoom(zoom);
    item->setMinZoom(minZoom);
    item->setFitHeight(fitHeight);
    item->setContent(caption());
    item->setWidth(1000 * zoom);
    if (!QTest::qWaitFor([&] { return item->settled(); }, 10000))
        qWarning("the fragment did not settle");
    return item;
}

} // namespace

class TstSolutionZoom : public QObject
{
    Q_OBJECT

private slots:
    // The same fragment at two zooms: the same layout, every part of it (text lines and the 400 × 200 picture)
    // scaled alike, so the heights keep the zoom's ratio.
    void everythingScalesWithTheZoom()
    {
        const auto full = laidOut(1.0);
        const auto small = laidOut(1366.0 / 1920.0);
        QVERIFY(full->implicitHeight() > 600);
        QCOMPARE(full->effectiveZoom(), 1.0);
        QVERIFY2(qAbs(small->implicitHeight() / full->implicitHeight() - 1366.0 / 1920.0) < 0.01,
                 qPrintable(QString("%1 vs %2").arg(small->implicitHeight()).arg(full->implicitHeight())));
    }

    // Asked to fit a height, the fragment takes the largest zoom that fits, down to its floor; below the floor it
    // stays at the floor, taller than asked (its view scrolls then).
    void aFragmentGivesUpSizeToFit_data()
    {
        QTest::addColumn<qreal>("share");   // of the natural height asked for
        QTest::addColumn<qreal>("minZoom"); // of the zoom
        QTest::addColumn<bool>("fits");
        QTest::newRow("room for all of it") << 1.2 << 0.6 << true;
        QTest::newRow("three quarters") << 0.75 << 0.6 << true;
        QTest::newRow("below the floor") << 0.3 << 0.6 << false;
        QTest::newRow("no floor, a tenth") << 0.1 << 0.0 << false;
    }

    void aFragmentGivesUpSizeToFit()
    {
        QFETCH(qreal, share);
        QFETCH(qreal, minZoom);
        QFETCH(bool, fits);
        const qreal zoom = 0.8;
        const qreal natural = laidOut(zoom)->implicitHeight();
        const qreal asked = natural * share;
        const auto item = laidOut(zoom, asked, zoom * minZoom);
        const qreal shown = item->implicitHeight();
        if (share >= 1) {
            QCOMPARE(item->effectiveZoom(), zoom);
            QCOMPARE(shown, natural);
        } else if (fits) {
            QVERIFY2(shown <= asked, qPrintable(QString("%1 in %2").arg(shown).arg(asked)));
            QVERIFY(item->effectiveZoom() < zoom && item->effectiveZoom() >= zoom * minZoom);
            // The largest zoom that fits: a hundredth more would not (the same width in design units).
            const qreal more = item->effectiveZoom() + zoom / 100;
            const auto bigger = laidOut(more);
            bigger->setWidth(1000 * zoom);
            QVERIFY2(bigger->implicitHeight() > asked,
                     qPrintable(QString("%1 at zoom %2 fits %3 too").arg(bigger->implicitHeight()).arg(more).arg(asked)));
        } else {
            // At the floor: with none given, the zoom itself is the floor.
            QCOMPARE(item->effectiveZoom(), minZoom > 0 ? zoom * minZoom : zoom);
            QVERIFY(shown > asked);
        }
        // A wider room gives the size back.
        item->setFitHeight(natural * 2);
        QCOMPARE(item->effectiveZoom(), zoom);
        QCOMPARE(item->implicitHeight(), natural);
    }
};

QTEST_MAIN(TstSolutionZoom)
#include "tst_solution_zoom.moc"
