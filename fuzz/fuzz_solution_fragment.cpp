// Feeds arbitrary fragments through the clean-up, litehtml layout, measuring, painting and
// hit tests of the question text view. Formulas stay queued (the typesetter is not started)
// and web pictures fail at once, so that each input is judged on its own.
#include "components/solution_html/picture_store.h"
#include "components/solution_html/solution_document.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

QGuiApplication *application()
{
    static int argc = 1;
    static char name[] = "fuzz_solution_fragment";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QGuiApplication(argc, argv);
        qInstallMessageHandler(silence);
        PictureStore::instance()->setNetworkEnabled(false);
        return a;
    }();
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    SolutionDocument::Style style;
    style.content = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    style.fontSize = 24;
    style.maxLines = size % 2 ? 140 : 3;
    SolutionDocument doc;
    doc.setStyle(style);
    doc.setWidth(size % 3 ? 400 : 50);
    const qreal h = doc.height();
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        doc.paint(&painter);
    }
    doc.tap(QPointF(10, qMin<qreal>(h / 2, 100)));
    doc.scrollTableAt(QPointF(10, 10), 50);
    QCoreApplication::processEvents();
    return 0;
}
