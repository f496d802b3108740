// The title-icon animation view, driven on virtual time without a window: which frame the
// animation selects over a run, the rest and the replay, the shared path lists, the background
// preloading and what paint() draws. Rendered frames are saved under <build>/screenshots/gif-*.
#include "gui_support.h"
#include "pages/video/gif/gif_frame_images.h"
#include "pages/video/gif/video_gif_widget.h"
#include "utils/scheduler.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// Globals, because a Qt message handler is a plain function and cannot carry state. init() empties
// both lists, so each case, and each data row, sees only its own messages.
QStringList g_lines;
QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

// Sorts by text before type: a line starting with videoGIF is kept in g_lines even when it is
// logged as a warning, so an expected preload error does not fail cleanup(). Other warnings and
// worse go to g_warnings, which must be empty at the end of a case.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("videoGIF")))
        g_lines << text;
    else if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
    // Passed on to the handler that was installed before, so the messages still reach the test's
    // normal output.
    if (g_previous)
        g_previous(type, context, text);
}

QStringList linesStartingWith(const QString &prefix)
{
    QStringList out;
    for (const QString &line : std::as_const(g_lines)) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

constexpr int kW = 256;
constexpr int kH = 100;

// The first run counts from here without any paint: cases advance the clock right after this call
// and expect the frame for exactly that time.
std::unique_ptr<VideoGifWidget> makeView(const QString &name)
{
    auto view = std::make_unique<VideoGifWidget>();
    view->setSize(QSizeF(kW, kH));
    view->setName(name);
    return view;
}

// The image starts fully transparent, so any pixel with alpha was put there by paint(). Not a
// passive look: the first render after a name is set also starts that name's preload.
QImage render(VideoGifWidget &view)
{
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(&painter);
    return image;
}

int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

// Uniting with a null QRect gives the other rectangle, so the first visible pixel starts the
// bounds and an empty image returns a null one. right() and bottom() are the last visible column
// and row, not one past them.
QRect opaqueBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class TestVideoGif : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void framePathsInOrder();
    void pathListsSharedUntilAViewGoes();
    void frameOverTime_data();
    void frameOverTime();
    void everyFrameOfARunIsShownOnce();
    void hiddenViewReplaysWhenShownAgain();
    void nameChangeRestartsWithNewFrames();
    void drawsTheSelectedFrameStretched();
    void previousPictureStaysWhileNextDecodes();
    void preloadLoadsEveryFrameOnce();
    void unknownNameDrawsNothing();
    void viewRemovedWhilePreloading();
    void createdFromQml();

private:
    std::unique_ptr<ScopedManualScheduler> m_time;
};

void TestVideoGif::init()
{
    g_lines.clear();
    g_warnings.clear();
    // The returned handler is needed twice: capture() forwards to it and cleanup() puts it back.
    g_previous = qInstallMessageHandler(capture);
    // Must be in place before a case builds its view, so that the view's run is timed by this
    // clock from the start.
    m_time = std::make_unique<ScopedManualScheduler>();
    // Every case starts with nothing decoded, so decoding and preloading really happen.
    GifFrameImages::clear();
}

void TestVideoGif::cleanup()
{
    // Background decodes of a finished case must not land in the next one.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool only ends the worker code. What the workers posted to this thread is
    // delivered here, while the scheduler and the message handler are still in place.
    QCoreApplication::processEvents();
    m_time.reset();
    qInstallMessageHandler(g_previous);
    // Comes last because a failing QVERIFY2 returns at once; placed earlier it would leave the
    // handler installed for the next case.
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

// The order is by number, not by text: a text sort would put abc10 right after abc1 instead of
// after abc9.
void TestVideoGif::framePathsInOrder()
{
    auto view = makeView(QStringLiteral("abc"));
    const QStringList frames = view->frames();
    QCOMPARE(frames.size(), 45);
    QCOMPARE(frames.first(), QStringLiteral("assets/images/gif/abc1.png"));
    QCOMPARE(frames.at(8), QStringLiteral("assets/images/gif/abc9.png"));
    QCOMPARE(frames.at(9), QStringLiteral("assets/images/gif/abc10.png"));
    QCOMPARE(frames.last(), QStringLiteral("assets/images/gif/abc45.png"));
    for (int i = 0; i < frames.size(); ++i)
        QCOMPARE(frames.at(i), QStringLiteral("assets/images/gif/abc%1.png").arg(i + 1));
}

void TestVideoGif::pathListsSharedUntilAViewGoes()
{
    const QString cacheLine = QStringLiteral("videoGIF loaded frames from cache: knowledge");
    auto first = makeView(QStringLiteral("knowledge"));
    auto other = makeView(QStringLiteral("practice"));
    // Two different names both miss the cache, and a miss logs nothing; only a hit writes the
    // line.
    QVERIFY(g_lines.isEmpty());

    auto second = makeView(QStringLiteral("knowledge"));
    QCOMPARE(g_lines, QStringList{cacheLine});
    QCOMPARE(second->frames(), first->frames());

    // Removing any one view clears the lists of every name; the views left keep their own.
    other.reset();
    // The removed view showed practice, yet the knowledge list is gone too.
    QVERIFY(!VideoGifWidget::frameCacheHolds(QStringLiteral("knowledge")));
    QCOMPARE(first->frames().size(), 45);

    g_lines.clear();
    auto third = makeView(QStringLiteral("knowledge"));
    // Silence here means the list was built anew instead of found, and building it puts it back in
    // the cache.
    QVERIFY2(g_lines.isEmpty(), qPrintable(g_lines.join(QLatin1Char('\n'))));
    QVERIFY(VideoGifWidget::frameCacheHolds(QStringLiteral("knowledge")));
    QCOMPARE(third->frames(), first->frames());
}

void TestVideoGif::frameOverTime_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("index");
    // index = round(elapsed / 1800 × 44) during a run; the last frame holds for 10 s after it.
    QTest::newRow("start") << qint64(0) << 0;
    // 20 / 1800 × 44 = 0.49 rounds to 0 and 21 gives 0.51, which rounds to 1. Likewise 1779 gives
    // 43.49 and 1780 gives 43.51, the edge of the last step.
    QTest::newRow("before first step") << qint64(20) << 0;
    QTest::newRow("first step") << qint64(21) << 1;
    QTest::newRow("middle") << qint64(900) << 22;
    QTest::newRow("before last step") << qint64(1779) << 43;
    QTest::newRow("last step") << qint64(1780) << 44;
    QTest::newRow("run over") << qint64(1800) << 44;
    QTest::newRow("end of rest") << qint64(1800 + 9999) << 44;
    // A full cycle is 1800 ms of run plus 10000 ms of rest, so frame 0 returns at 11800 and again
    // at 23600.
    QTest::newRow("replay") << qint64(11800) << 0;
    QTest::newRow("replay middle") << qint64(11800 + 900) << 22;
    QTest::newRow("second rest") << qint64(2 * 11800 - 1) << 44;
    QTest::newRow("third run") << qint64(2 * 11800) << 0;
}

void TestVideoGif::frameOverTime()
{
    QFETCH(qint64, elapsed);
    QFETCH(int, index);
    auto view = makeView(QStringLiteral("knowledge"));
    // The whole span goes by in one call, so the later rows also check that run, rest and replay
    // follow each other across up to two full cycles.
    m_time->scheduler.advance(elapsed);
    QCOMPARE(view->frameIndex(), index);
}

void TestVideoGif::everyFrameOfARunIsShownOnce()
{
    auto view = makeView(QStringLiteral("knowledge"));
    QList<int> seen;
    connect(view.get(), &VideoGifWidget::frameIndexChanged, this, [&]() { seen << view->frameIndex(); });
    // 11799 is the last millisecond of the rest; one more would add the replay's 0. Frame 0 of the
    // first run is not in the list because it was selected before the connection was made.
    m_time->scheduler.advance(11799);
    QList<int> expected;
    for (int i = 1; i < 45; ++i)
        expected << i;
    QCOMPARE(seen, expected);
}

void TestVideoGif::hiddenViewReplaysWhenShownAgain()
{
    auto view = makeView(QStringLiteral("knowledge"));
    m_time->scheduler.advance(5000);
    view->setVisible(false);
    // The hidden time is longer than a cycle. A view that kept running would be at 25000 ms, 1400
    // into its third run, and show frame 34 instead of 44.
    m_time->scheduler.advance(20000);
    QCOMPARE(view->frameIndex(), 44);

    view->setVisible(true);
    // The new run begins with the show itself, before the clock moves.
    QCOMPARE(view->frameIndex(), 0);
    m_time->scheduler.advance(900);
    QCOMPARE(view->frameIndex(), 22);
}

void TestVideoGif::nameChangeRestartsWithNewFrames()
{
    auto view = makeView(QStringLiteral("knowledge"));
    m_time->scheduler.advance(1000);
    QVERIFY(view->frameIndex() > 0);
    QSignalSpy framesSpy(view.get(), &VideoGifWidget::framesChanged);

    view->setName(QStringLiteral("practice"));
    QCOMPARE(framesSpy.count(), 1);
    QCOMPARE(view->frames().first(), QStringLiteral("assets/images/gif/practice1.png"));
    QCOMPARE(view->frameIndex(), 0);
    m_time->scheduler.advance(900);
    QCOMPARE(view->frameIndex(), 22);
    // The old run's end must not cut the new run short.
    m_time->scheduler.advance(899);
    // 1799 ms after the name change, and 43.98 rounds to 44. The old run would have ended 800 ms
    // after the change.
    QCOMPARE(view->frameIndex(), 44);
    // Now 11799 ms into the new cycle. The old run's replay, due 10800 ms after the change, would
    // already have brought back an early frame.
    m_time->scheduler.advance(10000);
    QCOMPARE(view->frameIndex(), 44);
    m_time->scheduler.advance(1);
    QCOMPARE(view->frameIndex(), 0);
}

void TestVideoGif::drawsTheSelectedFrameStretched()
{
    auto view = makeView(QStringLiteral("knowledge"));
    render(*view); // the first paint starts the preload
    // Decoding takes real time on pool threads, so these waits poll with the event loop running.
    // The virtual clock stands still meanwhile and frame 0 stays selected.
    QTRY_COMPARE(linesStartingWith(QStringLiteral("videoGIF finished preloading: ")).size(), 1);
    QTRY_COMPARE(view->displayedPath(), QStringLiteral("assets/images/gif/knowledge1.png"));
    const QImage first = render(*view);

    m_time->scheduler.advance(900);
    // Checked without waiting: after the preload a selected frame is shown at once. Index 22 is
    // file 23, since the file names count from 1.
    QCOMPARE(view->displayedPath(), QStringLiteral("assets/images/gif/knowledge23.png"));
    const QImage middle = render(*view);
    GuiSupport::saveScreenshot(first, QStringLiteral("gif-knowledge-1"));
    GuiSupport::saveScreenshot(middle, QStringLiteral("gif-knowledge-23"));
    // The animation grows out of an empty first frame.
    QVERIFY(opaquePixels(middle) > 0);
    QVERIFY(first != middle);

    // Stretched over the whole item: the drawn shape is the picture's shape at the item's scale.
    const QImage source = QImage(QStringLiteral(":/assets/images/gif/knowledge23.png"))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect shape = opaqueBounds(source);
    const QRect drawn = opaqueBounds(middle);
    const qreal sx = qreal(kW) / source.width();
    const qreal sy = qreal(kH) / source.height();
    // Two pixels of slack absorb the rounding of an edge: at half scale a left edge at column 101
    // falls on 50.5.
    QVERIFY2(
        qAbs(drawn.left() - shape.left() * sx) <= 2 && qAbs(drawn.right() - shape.right() * sx) <= 2 &&
            qAbs(drawn.top() - shape.top() * sy) <= 2 && qAbs(drawn.bottom() - shape.bottom() * sy) <= 2,
        qPrintable(
            QStringLiteral("drawn %1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    // Without smoothing no blended colour appears: every drawn pixel is one of the picture's.
    QSet<QRgb> palette;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            palette.insert(source.pixel(x, y));
    }
    // Undrawn pixels are checked as well, so the picture's own transparent pixels must be in the
    // palette. Both images have the same premultiplied format, which keeps equal colours
    // comparable.
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (!palette.contains(middle.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("blended pixel at %1,%2").arg(x).arg(y)));
        }
    }

    m_time->scheduler.advance(900);
    const QImage last = render(*view);
    QVERIFY(last != middle);
    m_time->scheduler.advance(10000);
    QCOMPARE(view->frameIndex(), 0);
    QCOMPARE(render(*view), first);

    view->setName(QStringLiteral("explore"));
    m_time->scheduler.advance(900);
    // Nothing has painted under the new name yet, so there was no preload and the frame's own
    // decode has to be waited for.
    QTRY_COMPARE(view->displayedPath(), QStringLiteral("assets/images/gif/explore23.png"));
    const QImage other = render(*view);
    GuiSupport::saveScreenshot(other, QStringLiteral("gif-explore-23"));
    QVERIFY(other != middle);
}

void TestVideoGif::previousPictureStaysWhileNextDecodes()
{
    auto view = makeView(QStringLiteral("knowledge"));
    m_time->scheduler.advance(900);
    QTRY_COMPARE(view->displayedPath(), QStringLiteral("assets/images/gif/knowledge23.png"));
    const QImage before = render(*view);
    QVERIFY(opaquePixels(before) > 0);
    // Let the preload that paint started run out, then forget every decoded picture.
    QCoreApplication::processEvents();
    // The events before this let the preload get started and those after it deliver its results.
    // Without either, pictures could arrive after the clear() and the next frame would not need
    // decoding.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    GifFrameImages::clear();

    m_time->scheduler.advance(900);
    QCOMPARE(view->frameIndex(), 44);
    // The selected index moves on at once, while the displayed path follows only when the picture
    // is there.
    QCOMPARE(view->displayedPath(), QStringLiteral("assets/images/gif/knowledge23.png"));
    QCOMPARE(render(*view), before);
    QTRY_COMPARE(view->displayedPath(), QStringLiteral("assets/images/gif/knowledge45.png"));
    QVERIFY(render(*view) != before);
}

void TestVideoGif::preloadLoadsEveryFrameOnce()
{
    auto view = makeView(QStringLiteral("practice"));
    QVERIFY(g_lines.isEmpty()); // nothing before the first paint
    render(*view);
    QTRY_COMPARE(linesStartingWith(QStringLiteral("videoGIF finished preloading: ")).size(), 1);
    QCOMPARE(g_lines, (QStringList{QStringLiteral("videoGIF start preloading: practice"),
                                   QStringLiteral("videoGIF finished preloading: practice")}));
    // Kept at the size they are shown, not the files' 512 × 200, and with their palette: a sixteenth of the memory
    // of the files' size in full colour.
    QCOMPARE(view->frameSize(), QSize(kW, kH));
    for (const QString &path : view->frames()) {
        QVERIFY2(GifFrameImages::contains(path, view->frameSize()), qPrintable(path));
        const QImage frame = GifFrameImages::cached(path, view->frameSize());
        QCOMPARE(frame.size(), QSize(kW, kH));
        // One byte per pixel is 25600 bytes; a 32-bit frame of this size would take 102400 and
        // fail.
        QVERIFY2(frame.sizeInBytes() <= kW * kH, qPrintable(path));
        // The look-up without a size must miss, so no full-size copy is kept beside the scaled
        // one.
        QVERIFY2(!GifFrameImages::contains(path), qPrintable(path));
    }

    // Later paints do not preload again; a name change does, after its next paint.
    render(*view);
    m_time->scheduler.advance(1800);
    render(*view);
    // Real time with the event loop running, so that an unwanted second preload would get to log
    // its start.
    QTest::qWait(20);
    QCOMPARE(g_lines.size(), 2);

    view->setName(QStringLiteral("explore"));
    QTest::qWait(20);
    QCOMPARE(g_lines.size(), 2);
    render(*view);
    QTRY_COMPARE(g_lines.size(), 4);
    QCOMPARE(g_lines.mid(2), (QStringList{QStringLiteral("videoGIF start preloading: explore"),
                                          QStringLiteral("videoGIF finished preloading: explore")}));
}

void TestVideoGif::unknownNameDrawsNothing()
{
    auto view = makeView(QStringLiteral("nosuchname"));
    // The paths are built from the name alone, without looking for the files.
    QCOMPARE(view->frames().size(), 45);
    QCOMPARE(opaquePixels(render(*view)), 0);
    // One line for the whole preload, not one for each of the 45 missing files; it names the
    // first.
    QTRY_COMPARE(linesStartingWith(QStringLiteral("videoGIF preload error: ")).size(), 1);
    QCOMPARE(g_lines.first(), QStringLiteral("videoGIF start preloading: nosuchname"));
    QVERIFY2(g_lines.last().contains(QLatin1String("assets/images/gif/nosuchname1.png")), qPrintable(g_lines.last()));

    // The animation goes on over the missing frames; still nothing drawn, no further lines.
    m_time->scheduler.advance(2 * 11800 + 900);
    QCOMPARE(view->frameIndex(), 22);
    QTest::qWait(20);
    QCOMPARE(opaquePixels(render(*view)), 0);
    QCOMPARE(g_lines.size(), 2);
    QVERIFY(view->displayedPath().isEmpty());

    // A known name after an unknown one draws again.
    view->setName(QStringLiteral("knowledge"));
    m_time->scheduler.advance(900);
    // Each attempt paints again, so the picture is found as soon as its decode has come in.
    QTRY_VERIFY(opaquePixels(render(*view)) > 0);
}

void TestVideoGif::viewRemovedWhilePreloading()
{
    auto view = makeView(QStringLiteral("explore"));
    render(*view);
    QTRY_COMPARE(g_lines.size(), 1); // the preload has started in the background
    view.reset();
    QThreadPool::globalInstance()->waitForDone();
    // Gives anything posted for the removed view the chance to arrive; neither a finish line nor
    // an error may follow the start line.
    QTest::qWait(20);
    QCOMPARE(g_lines, QStringList{QStringLiteral("videoGIF start preloading: explore")});
    QVERIFY(!VideoGifWidget::frameCacheHolds(QStringLiteral("explore")));
}

void TestVideoGif::createdFromQml()
{
    // Has to come before setData(), which resolves the import and the type name.
    registerVideoGifTypes();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Quorin 1.0\nVideoGifWidget { name: \"abc\"; width: 256; height: 100 }", QUrl());
    // Declared after the engine, so the object is destroyed before it.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *view = qobject_cast<VideoGifWidget *>(object.get());
    QVERIFY(view);
    // The name given at creation loads the frames once (no second look-up from the cache).
    QCOMPARE(view->frames().first(), QStringLiteral("assets/images/gif/abc1.png"));
    QVERIFY2(g_lines.isEmpty(), qPrintable(g_lines.join(QLatin1Char('\n'))));
    m_time->scheduler.advance(900);
    QCOMPARE(view->frameIndex(), 22);
}

QTEST_MAIN(TestVideoGif)
#include "tst_video_gif.moc"
