#include "app/app_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QtTest>

// The families the screens name must resolve to the program's own font files, with the weight
// their name promises, not to whatever the font matcher finds closest.
class TestAppFonts : public QObject
{
    Q_OBJECT

private:
    // Share of dark pixels when the text is drawn black on white at 64 px.
    static double inkCoverage(const QString &family, const QString &text)
    {
        QFont font(family);
        font.setPixelSize(64);
        QImage image(64 * text.size() + 32, 96, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        painter.end();
        qint64 dark = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                dark += line[x] < 128;
        }
        return double(dark) / (image.width() * image.height());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(AppFonts::install(), "font files not found: build the quorin_fonts target");
        // A second call must not load the files again or change the answer.
        QVERIFY(AppFonts::install());
    }

    // Each face is one file; the screens' second name for it is an alias of the same face, so the
    // face is read and its glyphs cached once.
    void familyResolvesToItsOwnFace_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::newRow("HARMONYOS_REGULAR") << "HARMONYOS_REGULAR" << "HARMONYOS_REGULAR" << false;
        QTest::newRow("HarmonyOS Sans") << "HarmonyOS Sans" << "HARMONYOS_REGULAR" << false;
        QTest::newRow("HARMONYOS_BOLD") << "HARMONYOS_BOLD" << "HARMONYOS_BOLD" << true;
        QTest::newRow("HarmonyOS Sans Bold") << "HarmonyOS Sans Bold" << "HARMONYOS_BOLD" << true;
    }

    void familyResolvesToItsOwnFace()
    {
        QFETCH(QString, requested);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        // The request carries no weight: a bold result can only come from the face itself.
        const QFont font(requested);
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        // QFontInfo::weight() echoes the requested weight here; the matched face's style and the
        // weight the database recorded for it tell what is really drawn.
        QCOMPARE(info.styleName(), bold ? QStringLiteral("Bold") : QStringLiteral("Regular"));
        QCOMPARE(QFontDatabase::weight(info.family(), info.styleName()) >= QFont::Bold, bold);
        QCOMPARE(QFontDatabase::styles(family).size(), 1);

        // The primary face, not a fallback, must hold the common characters of the screens.
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        // (Qt keeps substitution names lower-cased; the face is the same.)
        QCOMPARE(raw.familyName().toLower(), family.toLower());
        for (const char32_t ch : {U'确', U'定', U'登', U'录', U'：', U'，', U'•', U'A', U'9'})
            QVERIFY2(raw.supportsCharacter(ch), qPrintable(QString::number(uint(ch), 16)));
        QVERIFY(QFontMetrics(font).inFont(QChar(u'确')));
    }

    void boldFacesHaveHeavierStrokes()
    {
        // Guards against a "bold" file that is really the regular outlines under a bold name.
        const QString text = QStringLiteral("确定退出登录");
        const double regular = inkCoverage(QStringLiteral("HARMONYOS_REGULAR"), text);
        const double bold = inkCoverage(QStringLiteral("HARMONYOS_BOLD"), text);
        const double sansBold = inkCoverage(QStringLiteral("HarmonyOS Sans Bold"), text);
        QVERIFY2(bold > regular * 1.3, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(regular)));
        QVERIFY(qAbs(sansBold - bold) < 0.001);
    }

    void rareCharactersFallBackToTheSystemFont()
    {
        // The files keep the common set only; rarer characters come from the system Noto face.
        const QFont font(QStringLiteral("HARMONYOS_REGULAR"));
        const char32_t rare = U'龘';
        QVERIFY(!QRawFont::fromFont(font).supportsCharacter(rare));
        QVERIFY(QFontMetrics(font).inFont(QChar(rare)));
    }

    void digitaIsTheSevenSegmentFace()
    {
        const QFont font(QStringLiteral("DIGITA"));
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("DIGITA"));
        const QRawFont raw = QRawFont::fromFont(font);
        QCOMPARE(raw.familyName(), QStringLiteral("DIGITA"));
        for (const char32_t ch : U"0123456789")
            if (ch)
                QVERIFY(raw.supportsCharacter(ch));
        // Seven-segment digits share one cell width, so "8" behind any digit covers it exactly.
        const QFontMetricsF metrics(font);
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1")), metrics.horizontalAdvance(QStringLiteral("8")));
    }

    void searchStartsAtTheEnvironmentFolderThenBesideTheExecutable()
    {
        QTemporaryDir custom;
        QVERIFY(custom.isValid());
        qputenv("QUORIN_FONT_DIR", custom.path().toUtf8());
        const QStringList dirs = AppFonts::searchDirs();
        qunsetenv("QUORIN_FONT_DIR");
        QCOMPARE(dirs.value(0), QDir(custom.path()).absolutePath());
        QCOMPARE(dirs.value(1), QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("fonts")));
        // The build tree's fonts folder is reachable from the test executables below it.
        const QString buildDir = qEnvironmentVariable("QUORIN_BUILD_DIR");
        if (!buildDir.isEmpty())
            QVERIFY(dirs.contains(QDir(buildDir).absoluteFilePath(QStringLiteral("fonts"))));
    }
};

QTEST_MAIN(TestAppFonts)
#include "tst_app_fonts.moc"
