// The ring, progress, dotted-line and cursor painters rendered into images; pixels at known
// radii and angles prove the geometry. The images are saved under <build>/screenshots/painters-*.
#include "gui_support.h"
#include "pages/video/painters/custom_cursor_overlay.h"
#include "pages/video/painters/level_icon_painter.h"
#include "pages/video/painters/progress_painters.h"
#include "pages/video/painters/ring_background_painter.h"

#include <QPainter>

#include <cmath>
#include <QtMath>
#include <QtTest>

namespace {

using Ring = OuterFunctionRingBackgroundPainter;

// Room around the 440 × 440 ring area so that the more sub-ring (radius 230) shows.
constexpr int kMargin = 20;

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage renderRing(int function, int color, const QString &name)
{
    QImage image = blank(440 + 2 * kMargin, 440 + 2 * kMargin);
    QPainter p(&image);
    p.translate(kMargin, kMargin);
    Ring::draw(p, function, color);
    p.end();
    GuiSupport::saveScreenshot(image, QStringLiteral("painters-ring-%1").arg(name));
    return image;
}

// The ring's centre in its 440 × 440 area, and a point at `radius` from it, `deg` clockwise from the right (screen
// angles: 90° points down). Written out here rather than taken from the painter, so a wrong centre or a turned
// direction there shows.
constexpr qreal kRingCentre = 220;
QPointF polar(qreal radius, qreal deg)
{
    const qreal rad = deg * M_PI / 180.0;
    return QPointF(kRingCentre + radius * std::cos(rad), kRingCentre + radius * std::sin(rad));
}

// Where each of the eight functions sits (0 at the top, then clockwise every 45°), and the brush's four colours.
constexpr qreal kFunctionAngle[8] = {270, 315, 0, 45, 90, 135, 180, 225};
const QColor kBrushColour[4] = {QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0xEB, 0x3B), QColor(0x4C, 0xAF, 0x50),
                                QColor(0x21, 0x96, 0xF3)};

QColor ringPixel(const QImage &image, qreal radius, qreal deg)
{
    const QPointF at = polar(radius, deg) + QPointF(kMargin, kMargin);
    return image.pixelColor(qFloor(at.x()), qFloor(at.y()));
}

// Source-over of `color` at `alpha` (0..255) onto an opaque base.
QColor over(const QColor &base, const QColor &color, int alpha)
{
    auto mix = [alpha](int b, int c) { return (c * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(base.red(), color.red()), mix(base.green(), color.green()), mix(base.blue(), color.blue()));
}

bool near(const QColor &actual, const QColor &expected, int tolerance = 3)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance && qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

#define QCOMPARE_COLOR(actual, expected, ...)                                                                          \
    QVERIFY2(near((actual), (expected), ##__VA_ARGS__),                                                                \
             qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))

const QColor kSector(0x5C, 0x6F, 0x6F);
const QColor kSubRing(0x58, 0x5B, 0x5A);
const QColor kHighlightArc(0x43, 0xF6, 0xD5);
const QColor kNone(0, 0, 0, 0);
const QColor kTrack(255, 255, 255, 102); // white at 40%

} // namespace

class TestVideoPainters : public QObject
{
    Q_OBJECT

private slots:
    void ringHighlight_data();
    void ringHighlight();
    void colourSubRing_data();
    void colourSubRing();
    void moreSubRing();
    void ringItemIsNotClipped();
    void progressRing_data();
    void progressRing();
    void gradientBar_data();
    void gradientBar();
    void dottedLine();
    void cursorOverlay();
    void levelIcons();
};

// The selected function's sector is lighter than the others and has the cyan inner arc;
// no sub-ring for anything but the brush and the more functions.
void TestVideoPainters::ringHighlight_data()
{
    QTest::addColumn<int>("function");
    for (int i : {0, 2, 3, 5, 6, 7})
        QTest::addRow("function %d", i) << i;
}

void TestVideoPainters::ringHighlight()
{
    QFETCH(int, function);
    QTest::ignoreMessage(QtDebugMsg, "不展开的索引");
    const QImage image = renderRing(function, -1, QString::number(function));
    const qreal theta = kFunctionAngle[function];
    // At radius 100 the gradient (radius 102) is near its 20% end: 0.4 − 0.2 × (100/102 − 0.4) / 0.6.
    const int alpha = qRound(255 * (0.4 - 0.2 * (100.0 / 102.0 - 0.4) / 0.6));
    for (int i = 0; i < 8; ++i) {
        const qreal angle = kFunctionAngle[i];
        const QColor expected = i == function ? over(kSector, Qt::white, alpha) : kSector;
        QCOMPARE_COLOR(ringPixel(image, 100, angle + 10), expected, 4);
        // The inner arc: stroke 4 on radius 54 (52 to 56), only on the selected sector.
        QCOMPARE_COLOR(ringPixel(image, i == function ? 54 : 57, angle), i == function ? kHighlightArc : kSector, 4);
    }
    QCOMPARE_COLOR(ringPixel(image, 40, theta), kNone);  // inside the inner circle
    QCOMPARE_COLOR(ringPixel(image, 190, theta), kNone); // no sub-ring
    QCOMPARE_COLOR(ringPixel(image, 190, 300), kNone);
    QCOMPARE_COLOR(ringPixel(image, 225, 90), kNone);
}

void TestVideoPainters::colourSubRing_data()
{
    QTest::addColumn<int>("color");
    QTest::newRow("no colour") << -1;
    QTest::newRow("red") << 0;
    QTest::newRow("green") << 2;
    QTest::newRow("blue") << 3;
}

void TestVideoPainters::colourSubRing()
{
    QFETCH(int, color);
    const QImage image = renderRing(Ring::kBrushIndex, color, QStringLiteral("brush-%1").arg(color));
    const qreal s = 285;
    for (int j = 0; j < 4; ++j) {
        const QColor dot = kBrushColour[j];
        const QColor expected = j == color ? over(dot, Qt::white, 77) : dot;
        QCOMPARE_COLOR(ringPixel(image, 190, s + 15 * j + 7.5), expected);
        // Between the dots lies the band, lighter on the selected colour's piece.
        const QColor band = j == color ? over(kSubRing, Qt::white, 77) : kSubRing;
        QCOMPARE_COLOR(ringPixel(image, 170, s + 15 * j + 7.5), band);
        // The ring around the selected dot, radius 13 around it (over the white piece).
        const QPointF centre = polar(190, s + 15 * j + 7.5);
        const QPointF onRing = centre + QPointF(0, 13) + QPointF(kMargin, kMargin);
        const QColor ringColour = image.pixelColor(qFloor(onRing.x()), qFloor(onRing.y()));
        QCOMPARE(near(ringColour, expected, 40), j == color);
    }
    // The brush sector is highlighted, the band spans 285..345 only.
    QVERIFY(ringPixel(image, 100, 315).lightness() > kSector.lightness() + 20);
    QCOMPARE_COLOR(ringPixel(image, 190, 280), kNone);
    QCOMPARE_COLOR(ringPixel(image, 190, 350), kNone);
    QCOMPARE_COLOR(ringPixel(image, 223, 315), kNone);
}

void TestVideoPainters::moreSubRing()
{
    const QImage image = renderRing(Ring::kMoreIndex, -1, QStringLiteral("more"));
    for (qreal angle : {55.0, 90.0, 125.0}) {
        QCOMPARE_COLOR(ringPixel(image, 190, angle), kSubRing);
        QCOMPARE_COLOR(ringPixel(image, 225, angle), kSubRing); // beyond the 440 × 440 area at 90°
    }
    QCOMPARE_COLOR(ringPixel(image, 235, 90), kNone);
    QCOMPARE_COLOR(ringPixel(image, 190, 45), kNone);
    QCOMPARE_COLOR(ringPixel(image, 190, 135), kNone);
    QCOMPARE_COLOR(ringPixel(image, 155, 90), kNone); // gap between the rings
    QVERIFY(ringPixel(image, 100, 90).lightness() > kSector.lightness() + 20);
}

// The item draws the same picture shifted by its overflow, so radius 225 still shows.
void TestVideoPainters::ringItemIsNotClipped()
{
    Ring item;
    item.setSelectedFunctionIndex(Ring::kMoreIndex);
    QCOMPARE(item.implicitWidth(), 460.0);
    QImage image = blank(460, 460);
    QPainter p(&image);
    item.paint(&p);
    p.end();
    const QPointF at = polar(225, 90) + QPointF(item.overflow(), item.overflow());
    QCOMPARE_COLOR(image.pixelColor(qFloor(at.x()), qFloor(at.y())), kSubRing);
}

void TestVideoPainters::progressRing_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("top");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("bottom");
    QTest::addColumn<bool>("left");
    QTest::newRow("0") << 0.0 << false << false << false << false;
    QTest::newRow("0.25") << 0.25 << true << true << false << false;
    QTest::newRow("0.6") << 0.6 << true << true << true << false;
    QTest::newRow("1") << 1.0 << true << true << true << true;
    QTest::newRow("beyond 1") << 3.0 << true << true << true << true;
}

void TestVideoPainters::progressRing()
{
    QFETCH(double, progress);
    QFETCH(bool, top);
    QFETCH(bool, right);
    QFETCH(bool, bottom);
    QFETCH(bool, left);
    const QColor cyan(0x2E, 0xF1, 0xE8);
    QImage image = blank(64, 64);
    QPainter p(&image);
    ProgressPainter::draw(p, image.size(), progress, cyan);
    p.end();
    GuiSupport::saveScreenshot(image.scaled(256, 256), QStringLiteral("painters-progress-%1").arg(progress));
    // The 60 × 60 circle is centred on (32, 32): radius 30.
    const QList<QPoint> points = {{32, 2}, {62, 32}, {32, 62}, {2, 32}};
    const QList<bool> filled = {top, right, bottom, left};
    for (int i = 0; i < 4; ++i)
        QCOMPARE_COLOR(image.pixelColor(points[i]), filled[i] ? cyan : kTrack);
    QCOMPARE_COLOR(image.pixelColor(32, 32), kNone);
}

void TestVideoPainters::gradientBar_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QColor>("start");
    QTest::addColumn<QColor>("middle");
    QTest::addColumn<QColor>("threeQuarters");
    QTest::newRow("0") << 0.0 << kTrack << kTrack << kTrack;
    QTest::newRow("0.5") << 0.5 << QColor(0x2E, 0xF1, 0xE8) << QColor(0x43, 0xF6, 0xD5) << kTrack;
    QTest::newRow("1") << 1.0 << QColor(0x2E, 0xF1, 0xE8) << QColor(0x43, 0xF6, 0xD5) << QColor(0x5A, 0xFA, 0xBF);
}

void TestVideoPainters::gradientBar()
{
    QFETCH(double, progress);
    QFETCH(QColor, start);
    QFETCH(QColor, middle);
    QFETCH(QColor, threeQuarters);
    QImage image = blank(160, 4);
    QPainter p(&image);
    GradientProgressPainter::draw(p, image.size(), progress, 10);
    p.end();
    GuiSupport::saveScreenshot(image.scaled(640, 16), QStringLiteral("painters-gradient-%1").arg(progress));
    QCOMPARE_COLOR(image.pixelColor(3, 2), start, 4);
    QCOMPARE_COLOR(image.pixelColor(76, 2), middle, 4);
    QCOMPARE_COLOR(image.pixelColor(120, 2), threeQuarters, 4);
    QVERIFY(image.pixelColor(0, 0).alpha() < 128); // round ends
}

void TestVideoPainters::dottedLine()
{
    QImage image = blank(2, 13);
    QPainter p(&image);
    DashedLinePainter::draw(p, image.size());
    p.end();
    GuiSupport::saveScreenshot(image.scaled(40, 260), QStringLiteral("painters-dotted-line"));
    const QColor dot(255, 255, 255, qRound(0.38 * 255));
    for (int y : {0, 6, 12})
        QCOMPARE_COLOR(image.pixelColor(1, y), dot);
    for (int y : {2, 3, 8, 9})
        QCOMPARE_COLOR(image.pixelColor(1, y), kNone);
}

void TestVideoPainters::cursorOverlay()
{
    CustomCursorOverlay cursor;
    QCOMPARE(cursor.acceptedMouseButtons(), Qt::NoButton);
    QVERIFY(!cursor.acceptTouchEvents());
    QTest::ignoreMessage(QtDebugMsg, "CustomCursorOverlay: Offset(120.0, 45.5)");
    cursor.setPosition(QPointF(120, 45.5));
    QCOMPARE(cursor.x(), 120.0);
    QCOMPARE(cursor.y(), 45.5);
    QCOMPARE(cursor.size(), QSizeF(32, 32));
    // The eraser marks what it clears: the circle of its stroke width, centred on the pointer.
    cursor.setIsBrush(false);
    QCOMPARE(cursor.size(), QSizeF(50, 50));
    QCOMPARE(cursor.position(), QPointF(120, 45.5));
    QCOMPARE(QPointF(cursor.x(), cursor.y()) + QPointF(25, 25), QPointF(120, 45.5));
    QTest::ignoreMessage(QtDebugMsg, "CustomCursorOverlay: Offset(300.0, 200.0)");
    cursor.setPosition(QPointF(300, 200));
    QCOMPARE(QPointF(cursor.x(), cursor.y()), QPointF(275, 175));
    QImage ring = blank(50, 50);
    QPainter pr(&ring);
    CustomCursorOverlay::draw(pr, false, 50);
    pr.end();
    // Drawn on the circle it clears (left, right, top, bottom), and the eraser picture in the middle.
    for (const QPoint p : {QPoint(2, 25), QPoint(47, 25), QPoint(25, 2), QPoint(25, 47)})
        QVERIFY2(qAlpha(ring.pixel(p)) > 100, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    QVERIFY(qAlpha(ring.pixel(25, 25)) > 100);
    QCOMPARE(qAlpha(ring.pixel(25, 6)), 0); // inside the circle, outside the picture

    QImage brush = blank(32, 32);
    QImage eraser = blank(32, 32);
    QPainter pb(&brush);
    CustomCursorOverlay::draw(pb, true);
    pb.end();
    QPainter pe(&eraser);
    CustomCursorOverlay::draw(pe, false);
    pe.end();
    GuiSupport::saveScreenshot(brush.scaled(128, 128), QStringLiteral("painters-cursor-brush"));
    GuiSupport::saveScreenshot(eraser.scaled(128, 128), QStringLiteral("painters-cursor-eraser"));
    QVERIFY(GuiSupport::distinctColours(brush, brush.rect(), 1) > 4);
    QVERIFY(GuiSupport::distinctColours(eraser, eraser.rect(), 1) > 4);
    QVERIFY(brush != eraser);
}

void TestVideoPainters::levelIcons()
{
    const QStringList icons = {"volume_off",     "volume_down",       "volume_up",
                               "brightness_low", "brightness_medium", "brightness_high"};
    QImage sheet = blank(48 * icons.size(), 48);
    sheet.fill(QColor(0, 0, 0, 135));
    QList<QImage> drawn;
    for (int i = 0; i < icons.size(); ++i) {
        QImage icon = blank(48, 48);
        QPainter p(&icon);
        LevelIconPainter::draw(p, icon.size(), icons[i], Qt::white);
        p.end();
        QPainter s(&sheet);
        s.drawImage(48 * i, 0, icon);
        drawn << icon;
    }
    GuiSupport::saveScreenshot(sheet.scaled(sheet.size() * 2), QStringLiteral("painters-level-icons"));
    for (int i = 0; i < drawn.size(); ++i) {
        for (int j = i + 1; j < drawn.size(); ++j)
            QVERIFY2(drawn[i] != drawn[j], qPrintable(icons[i] + " looks like " + icons[j]));
    }
}

QTEST_MAIN(TestVideoPainters)
#include "tst_video_painters.moc"
