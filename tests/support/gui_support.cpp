#include "gui_support.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

namespace GuiSupport {

QImage grab(QQuickWindow *window)
{
    return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

QString saveScreenshot(const QImage &image, const QString &name)
{
    QString base = qEnvironmentVariable("QUORIN_BUILD_DIR");
    if (base.isEmpty())
        base = QDir::currentPath();
    QDir dir(base + QStringLiteral("/screenshots"));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

int distinctColours(const QImage &image, const QRect &region, int step)
{
    QSet<QRgb> colours;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += step) {
        for (int x = r.left(); x <= r.right(); x += step)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

QColor averageColour(const QImage &image, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    qint64 red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
            ++n;
        }
    }
    if (n == 0)
        return {};
    return QColor(int(red / n), int(green / n), int(blue / n));
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void clickCentre(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
}

QList<QQuickItem *> visualItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << visualItems(child, name);
    }
    return found;
}

} // namespace GuiSupport
