// Renders the gallery of question fragments with quorin-render-fragment at the sizes the
// question screen uses (caption 56 / 1.6, options 56 / 1.1, on a 1920- and a 1280-wide
// window) and checks what came out. The PNG files stay in the build tree for a look.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

// Runs the renderer as a separate process and judges it from outside, by its exit code, its error
// output and the picture it writes. initTestCase finds the tool and the output folder once, and
// the tests after it share these two fields. gallery() draws each sample file at two window sizes
// through renderFile(), while refusesWhatItCannotDo() starts the tool directly with arguments that
// have to fail.
class TstSolutionGallery : public QObject
{
    Q_OBJECT

    QString m_tool;
    QDir m_out;

    struct Run
    {
        // Stays at -1 when the tool did not start or did not finish in time, so a comparison with
        // 0 fails in these cases too.
        int exitCode = -1;
        QString stderrText;
        QImage image;
    };

    Run renderFile(const QString &in, const QString &out, const QStringList &options)
    {
        QProcess p;
        p.start(m_tool, options + QStringList{in, out});
        Run r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            return r;
        }
        r.exitCode = p.exitCode();
        r.stderrText = QString::fromUtf8(p.readAllStandardError());
        // The result of load() is not checked here. If no readable file was written the image
        // stays null, which the caller tests.
        r.image.load(out);
        return r;
    }

private slots:
    void initTestCase()
    {
        m_tool = qEnvironmentVariable("QUORIN_RENDER_FRAGMENT");
        // Skipping inside initTestCase skips the rest of the tests as well.
        if (m_tool.isEmpty())
            QSKIP("quorin-render-fragment is not built");
        m_out = QDir(qEnvironmentVariable("QUORIN_BUILD_DIR", QDir::tempPath()) + "/solution_gallery");
        m_out.mkpath(".");
    }

    // The second row of each file is the first one scaled by 1280 / 1920 = 0.6667: the font goes
    // from 56 to 37.33 and the width from 1600 to 1067. The line height is a ratio and stays as it
    // is.
    void gallery_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        const QDir data(QString(QUORIN_SOURCE_DIR) + "/tests/data/solution_gallery");
        const QStringList files = data.entryList({"*.html"}, QDir::Files, QDir::Name);
        // An empty folder would produce no rows, and the test would have nothing to check.
        QVERIFY(!files.isEmpty());
        for (const QString &f : files) {
            const QString path = data.filePath(f);
            const bool options = f.contains("options");
            const QString lh = options ? "1.1" : "1.6";
            QTest::newRow(qPrintable(f + "@1920")) << path
                                                   << QStringList{"--font-size", "56", "--line-height", lh, "--width",
                                                                  "1600", "--design-factor", "1"};
            QTest::newRow(qPrintable(f + "@1280")) << path
                                                   << QStringList{"--font-size", "37.33", "--line-height", lh,
                                                                  "--width", "1067", "--design-factor", "0.6667"};
        }
    }

    void gallery()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        // A row named "08_options.html@1280" becomes "08_options_1280.png", so the two sizes of a
        // file do not overwrite each other.
        const QString out = m_out.filePath(QString(QTest::currentDataTag()).replace('@', '_').replace(".html", "") + ".png");
        const Run r = renderFile(file, out, options);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!r.image.isNull());
        // Index 5 is the value after --width in the lists built above, so the order of those
        // options matters here.
        QCOMPARE(r.image.width(), int(options.at(5).toDouble()));
        // Something white was drawn, and it is text-sized, not a blank or a flood.
        qint64 white = 0;
        // Counts pixels with a grey value above 200. For a picture of 1600 x 400 the accepted
        // share lies between 3200 and 320000 pixels.
        for (int y = 0; y < r.image.height(); ++y)
            for (int x = 0; x < r.image.width(); ++x)
                white += qGray(r.image.pixel(x, y)) > 200;
        const double share = double(white) / (qint64(r.image.width()) * r.image.height());
        QVERIFY2(share > 0.005 && share < 0.5, qPrintable(QString::number(share)));
        if (file.endsWith("09_errors.html")) {
            // The list is compared whole, so the number and the order of the messages count as
            // well as their text.
            const QStringList lines = r.stderrText.split('\n', Qt::SkipEmptyParts).filter("tex error:");
            QCOMPARE(lines, (QStringList{"tex error: Missing close brace: \\frac{1}{",
                                         "tex error: Undefined control sequence \\unknowncmd: \\unknowncmd{x}"}));
        } else {
            QVERIFY2(!r.stderrText.contains("tex error:"), qPrintable(r.stderrText));
        }
    }

    void refusesWhatItCannotDo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("missing input") << QStringList{"/nonexistent/in.html", "out.png"};
        QTest::newRow("one argument") << QStringList{"in.html"};
        QTest::newRow("bad width") << QStringList{"--width", "abc", "in.html", "out.png"};
        // The input is a real sample, which leaves the output path as the reason to fail.
        QTest::newRow("unwritable output") << QStringList{QString(QUORIN_SOURCE_DIR) + "/tests/data/solution_gallery/08_options.html",
                                                          "/nonexistent/dir/out.png"};
    }
    void refusesWhatItCannotDo()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(m_tool, args);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(p.exitCode() != 0);
        const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts)
                                      .filter("quorin-render-fragment:");
        // Exactly one line has to carry the tool's name; other error output is filtered out first.
        QCOMPARE(lines.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSolutionGallery)
#include "tst_solution_gallery.moc"
