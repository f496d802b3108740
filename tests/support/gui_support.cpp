#include "gui_support.h"

#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "pages/login/login_controller.h"

#include <QDir>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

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

namespace {
double luminance(const QColor &c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor dominantColour(const QImage &image, const QRect &region)
{
    QHash<QRgb, int> counts;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return most < 0 ? QColor() : QColor(best);
}

QColor lightestColour(const QImage &image, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    QColor best;
    double most = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (const double l = luminance(c); l > most) {
                most = l;
                best = c;
            }
        }
    }
    return best;
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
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

void twoFingerSwipe(QQuickWindow *window, QPointingDevice *touch, QPoint from, int dx, int steps)
{
    const QPoint second = from + QPoint(0, 120);
    QTest::touchEvent(window, touch).press(0, from).press(1, second);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(16);
        const QPoint d(dx * i / steps, 0);
        QTest::touchEvent(window, touch).move(0, from + d).move(1, second + d);
    }
    QTest::touchEvent(window, touch).release(0, from + QPoint(dx, 0)).release(1, second + QPoint(dx, 0));
}

QuorinApp *startSignedIn(DemoService &service, QString *why)
{
    auto fail = [&](const char *reason, QuorinApp *app) -> QuorinApp * {
        if (why)
            *why = QString::fromLatin1(reason);
        delete app;
        return nullptr;
    };
    service.pointProgramHere();
    auto *app = new QuorinApp;
    if (!app->start())
        return fail("the program did not start", app);
    QQuickWindow *window = app->window();
    if (!QTest::qWaitForWindowExposed(window))
        return fail("the window was not shown", app);
    window->showNormal();
    window->setGeometry(0, 0, 1920, 1080);
    if (!QTest::qWaitFor([] { return DesignScale::instance()->windowWidth() == 1920; }))
        return fail("the window did not take 1920 x 1080", app);
    LoginController *form = nullptr;
    if (!QTest::qWaitFor([&] { return (form = InstanceRegistry::instance()->find<LoginController>()) != nullptr; }))
        return fail("no sign-in form", app);
    form->phoneController()->setText(service.demoMobile());
    form->passwordController()->setText(service.demoPassword());
    QQuickItem *button = nullptr;
    if (!QTest::qWaitFor([&] {
            button = visualItems(window->contentItem(), QStringLiteral("signInButton")).value(0);
            return button && button->isVisible();
        }))
        return fail("no sign-in button", app);
    QTest::qWait(100);
    clickCentre(window, button);
    if (!QTest::qWaitFor([] { return Navigator::instance()->topName() == QLatin1String("home"); }, 10000))
        return fail("sign-in did not reach the home screen", app);
    return app;
}

} // namespace GuiSupport
