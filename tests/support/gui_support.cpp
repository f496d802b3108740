#include "gui_support.h"

#include "utils/media_cache/media_cache.h"

#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "demo_service.h"
#include "pages/home/home_controller.h"
#include "pages/home/schedule_model.h"
#include "pages/login/login_controller.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "utils/media_cache/media_cache.h"
#include "utils/outbox.h"

#include <QFile>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTextDocument>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtMath>

#include <algorithm>
#include <atomic>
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
    QuorinApp *app = startProgram(service, why);
    if (app && !signInAsDemoTeacher(app->window(), service)) {
        if (why)
            *why = QStringLiteral("sign-in did not reach the home screen");
        delete app;
        return nullptr;
    }
    return app;
}

QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *candidate : window->findChildren<QQuickItem *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

bool signInAsDemoTeacher(QQuickWindow *window, const DemoService &service)
{
    LoginController *form = nullptr;
    if (!QTest::qWaitFor([&] { return visibleItem(window, "phoneField")
                                      && (form = InstanceRegistry::instance()->find<LoginController>()); },
                         10000)) {
        qWarning("no sign-in form");
        return false;
    }
    form->phoneController()->setText(service.demoMobile());
    form->passwordController()->setText(service.demoPassword());
    QTest::qWait(100);
    // Signed out, the form arrives with the page stack's transition, which takes no taps.
    if (!waitForPagesSettled(window)) {
        qWarning("the sign-in screen did not settle");
        return false;
    }
    QQuickItem *button = visibleItem(window, "signInButton");
    if (!button) {
        qWarning("no sign-in button");
        return false;
    }
    clickCentre(window, button);
    if (!QTest::qWaitFor([] { return Navigator::instance()->topName() == QLatin1String("home"); }, 10000)) {
        qWarning("not signed in");
        return false;
    }
    return true;
}

bool openLessonNamed(QQuickWindow *window, const QString &title)
{
    HomeController *home = nullptr;
    if (!QTest::qWaitFor([&] { return (home = InstanceRegistry::instance()->find<HomeController>()) != nullptr; },
                         10000)) {
        qWarning("no home screen");
        return false;
    }
    // A schedule that arrives is followed, a frame and 100 ms later, by the screen's own jump to the first class
    // not over; a card clicked before it would move under the pointer.
    auto *scroller = window->findChild<ScheduleScroller *>();
    if (!QTest::qWaitFor([&] { return home->scheduleReady() && (!scroller || !scroller->isPending()); }, 10000)) {
        qWarning("no schedule");
        return false;
    }
    ScheduleModel *model = home->schedule();
    int row = -1;
    for (int r = 0; r < model->rowCount() && row < 0; ++r) {
        const QModelIndex index = model->index(r);
        if (model->data(index, ScheduleModel::KindRole).toString() == QLatin1String("class")
            && model->data(index, ScheduleModel::TitleRole).toString().endsWith(title))
            row = r;
    }
    QQuickItem *list = visibleItem(window, "scheduleList");
    if (row < 0 || !list) {
        qWarning("no class for %s", qPrintable(title));
        return false;
    }
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 1 /* Center */));
    // The card, once its delegate is made and lies inside the list, and the list has come to rest; a page stack in
    // its transition takes no taps.
    if (!waitForPagesSettled(window)) {
        qWarning("the home screen did not settle");
        return false;
    }
    QQuickItem *card = nullptr;
    const auto findCard = [&]() -> QQuickItem * {
        if (list->property("moving").toBool())
            return nullptr;
        const QRectF listArea = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (QQuickItem *candidate : visualItems(list, "classCard")) {
            const QList<QQuickItem *> titles = visualItems(candidate, "classTitle");
            if (candidate->isVisible() && !titles.isEmpty()
                && titles.first()->property("text").toString().endsWith(title)
                && listArea.contains(QPointF(centreOf(candidate))))
                return candidate;
        }
        return nullptr;
    };
    if (!QTest::qWaitFor([&] { return (card = findCard()) != nullptr; }, 5000)) {
        qWarning("no card for %s", qPrintable(title));
        return false;
    }
    clickCentre(window, card);
    return QTest::qWaitFor([] { return Navigator::instance()->topName() == QLatin1String("video")
                                       && InstanceRegistry::instance()->find<VideoPageController>(); },
                           10000);
}

int pixelsWithin(const QImage &image, const QRect &region, const QColor &colour, int tolerance)
{
    const QRect r = region.intersected(image.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance
                     && std::abs(qBlue(p) - colour.blue()) <= tolerance;
        }
    }
    return count;
}

bool waitForPagesSettled(QQuickWindow *window, int timeoutMs)
{
    auto *pages = window->findChild<QQuickItem *>(QStringLiteral("pages"));
    if (!pages)
        return false;
    return QTest::qWaitFor([&] {
        auto *top = pages->property("currentItem").value<QQuickItem *>();
        return !pages->property("busy").toBool() && top && qFuzzyCompare(top->opacity(), 1.0);
    }, timeoutMs);
}

bool waitForDialogOpened(QQuickWindow *window, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        QQuickItem *dialog = visibleItem(window, QStringLiteral("customDialog"));
        return dialog && dialog->property("t").toReal() >= 1.0;
    }, timeoutMs);
}

bool waitForToastShown(QQuickWindow *window, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        const QList<QQuickItem *> bodies = visualItems(window->contentItem(), QStringLiteral("toastBody"));
        // The spring takes the first quarter of the toast's four seconds.
        return !bodies.isEmpty() && bodies.last()->parentItem()->property("t").toReal() >= 0.25;
    }, timeoutMs);
}

bool waitForImages(QQuickItem *root, int timeoutMs)
{
    const auto pending = [](QQuickItem *item, const auto &self) -> bool {
        if (item->isVisible() && item->inherits("QQuickImageBase") && !item->property("source").toUrl().isEmpty()
            && item->property("status").toInt() != 1 /* Image.Ready */)
            return true;
        for (QQuickItem *child : item->childItems())
            if (self(child, self))
                return true;
        return false;
    };
    return QTest::qWaitFor([&] { return !pending(root, pending); }, timeoutMs);
}

bool showsLoginLogo(QQuickWindow *window, const QImage &shot, QString *why, const QString &logoName)
{
    QQuickItem *logo = visibleItem(window, logoName);
    if (!logo) {
        if (why)
            *why = QStringLiteral("no logo item");
        return false;
    }
    const QRect area = sceneRect(logo);
    const int pink = pixelsWithin(shot, area, QColor(250, 100, 122), 20);
    const int white = pixelsWithin(shot, area, QColor(250, 250, 250), 12);
    const int size = area.width() * area.height();
    if (why)
        *why = QStringLiteral("logo %1x%2: %3 pink, %4 white").arg(area.width()).arg(area.height()).arg(pink).arg(white);
    // The mark covers about a tenth of the item, the name about a twentieth.
    return size > 0 && pink * 25 > size && white * 50 > size;
}

bool scheduleCardsDrawn(QQuickWindow *window, const QImage &shot, QString *why)
{
    QQuickItem *list = visibleItem(window, QStringLiteral("scheduleList"));
    if (!list) {
        if (why)
            *why = QStringLiteral("no schedule list");
        return false;
    }
    const QRect viewport = sceneRect(list);
    int drawn = 0;
    for (QQuickItem *card : visualItems(list, QStringLiteral("classCard"))) {
        // Inside the rounded corners and the running card's border.
        const QRect face = sceneRect(card).adjusted(8, 8, -8, -8);
        if (!card->isVisible() || !card->parentItem()->isVisible() || !viewport.contains(face))
            continue;
        const QColor colour = card->property("color").value<QColor>();
        const int matching = pixelsWithin(shot, face, colour, 4);
        if ((colour != QColor(0xff, 0xff, 0xff) && colour != QColor(0xff, 0xf8, 0xfa))
            || matching * 2 < face.width() * face.height()) {
            if (why)
                *why = QStringLiteral("card at %1,%2 (%3): %4 of %5 pixels")
                           .arg(face.x()).arg(face.y()).arg(colour.name()).arg(matching).arg(face.width() * face.height());
            return false;
        }
        ++drawn;
    }
    if (why)
        *why = QStringLiteral("%1 cards drawn").arg(drawn);
    return drawn >= 3;
}

bool waitForFrames(QQuickWindow *window, int frames, int timeoutMs)
{
    // Counted on whichever thread swaps (the render thread under the threaded loop).
    std::atomic<int> swapped{0};
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++swapped; }, Qt::DirectConnection);
    const bool done = QTest::qWaitFor([&] {
        if (swapped < frames)
            window->update();
        return swapped >= frames;
    }, timeoutMs);
    QObject::disconnect(counting);
    return done;
}

void typeText(QQuickWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

QQuickItem *shownItem(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *candidate : visualItems(window->contentItem(), name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

int pixelsNear(const QImage &image, const QRect &region, const QColor &colour, int tolerance)
{
    int count = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue()) < tolerance)
                ++count;
        }
    return count;
}

bool isPenRed(const QColor &c)
{
    return c.red() > 220 && c.green() < 110 && c.blue() < 110;
}

int penRedAlong(const QImage &image, QPoint from, QPoint to)
{
    int red = 0;
    for (int i = 2; i <= 18; ++i)
        red += isPenRed(image.pixelColor(from + (to - from) * i / 20));
    return red;
}

void mouseStroke(QQuickWindow *window, QPoint from, QPoint to, int steps)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / steps);
        QTest::qWait(8);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    QTest::qWait(100);
}

bool mouseHoldUntil(QQuickWindow *window, QPoint at, const std::function<bool()> &shown, int timeoutMs)
{
    // Apart from the last click, so that the press is no double click.
    QTest::qWait(700);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    const bool ok = QTest::qWaitFor(shown, timeoutMs);
    if (!ok)
        qWarning("nothing opened under a mouse held at (%d, %d)", at.x(), at.y());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(100);
    return ok;
}

bool tapLetter(QQuickWindow *window, const QString &letter)
{
    QQuickItem *tab = shownItem(window, QStringLiteral("letterTab_") + letter);
    if (!tab)
        return false;
    clickCentre(window, tab);
    return true;
}

void fingerTap(QQuickWindow *window, QPointingDevice *touch, QPoint at)
{
    QTest::touchEvent(window, touch).press(0, at);
    QTest::touchEvent(window, touch).release(0, at);
}

QRect videoRect(QQuickWindow *window)
{
    const QSize size = window->size();
    const int w = qMin(size.width(), size.height() * 16 / 9);
    const int h = w * 9 / 16;
    return QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

QString colourBarsMismatch(const QImage &image, const QRect &frame, double dim)
{
    static const QList<QColor> bars = {QColor(255, 0, 0), QColor(0, 255, 0),   QColor(255, 255, 0),
                                       QColor(0, 0, 255), QColor(255, 0, 255), QColor(0, 255, 255)};
    QString found;
    bool all = true;
    for (int i = 0; i < bars.size(); ++i) {
        const int x = frame.x() + int(frame.width() * (i + 0.5) / 6.0 - frame.width() * 0.03);
        const QRect probe(x, frame.y() + int(frame.height() * 0.14), int(frame.width() * 0.06),
                          int(frame.height() * 0.08));
        const QColor seen = dominantColour(image, probe), want = bars.at(i);
        const bool close = qAbs(seen.red() - want.red() * dim) < 50 && qAbs(seen.green() - want.green() * dim) < 50
                           && qAbs(seen.blue() - want.blue() * dim) < 50;
        all = all && close;
        found += seen.name() + (close ? " " : "! ");
    }
    return all ? QString() : found;
}

int picturesSoFar(QQuickWindow *window)
{
    const auto found = window->findChildren<QQuickItem *>(QStringLiteral("lessonVideoOutput"));
    return found.isEmpty() ? 0 : found.first()->property("framesRendered").toInt();
}

bool waitForPicture(QQuickWindow *window, int since, int more)
{
    QQuickItem *output = nullptr;
    if (!QTest::qWaitFor([&] { return (output = visibleItem(window, QStringLiteral("lessonVideoOutput"))) != nullptr; },
                         10000))
        return false;
    return QTest::qWaitFor([&] { return output->property("framesRendered").toInt() >= since + more; }, 15000);
}

void clearReadAhead()
{
    if (MediaCache *cache = MediaCache::shared()) {
        cache->setWanted({});
        for (const QString &name : QDir(cache->folder()).entryList(QDir::Files))
            QFile::remove(cache->folder() + QLatin1Char('/') + name);
    }
}

QuorinApp *startProgram(DemoService &service, QString *why)
{
    auto fail = [&](const char *reason, QuorinApp *app) -> QuorinApp * {
        if (why)
            *why = QString::fromLatin1(reason);
        delete app;
        return nullptr;
    };
    service.pointProgramHere();
    // What an earlier run of this test left unsent would reach this run's service.
    Outbox::instance().close();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(Outbox::defaultPath() + suffix);
    auto *app = new QuorinApp;
    if (!app->start())
        return fail("the program did not start", app);
    QQuickWindow *window = app->window();
    if (!QTest::qWaitForWindowExposed(window))
        return fail("the window was not shown", app);
    window->showNormal();
    window->setGeometry(0, 0, 1920, 1080);
    if (!QTest::qWaitFor([] { return DesignScale::instance()->windowWidth() == 1920
                                     && DesignScale::instance()->windowHeight() == 1080; }))
        return fail("the window did not take 1920 x 1080", app);
    return app;
}

bool coloursNear(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

bool resizeWindow(QQuickWindow *window, QSize size)
{
    window->setGeometry(QRect(QPoint(0, 0), size));
    const bool followed = QTest::qWaitFor([size] {
        return DesignScale::instance()->windowWidth() == size.width()
               && DesignScale::instance()->windowHeight() == size.height();
    });
    QTest::qWait(400);
    return followed;
}

ToolOverlay *lessonTools(QQuickWindow *window)
{
    QQuickItem *page = visibleItem(window, QStringLiteral("videoToolPage"));
    return page ? page->property("tools").value<ToolOverlay *>() : nullptr;
}

QPoint ringPoint(QQuickWindow *window, qreal radius, qreal degrees)
{
    QQuickItem *ring = shownItem(window, QStringLiteral("toolRing"));
    const qreal a = qDegreesToRadians(degrees);
    return ring ? ring->mapToScene(QPointF(220 + radius * std::cos(a), 220 + radius * std::sin(a))).toPoint()
                : QPoint(-1, -1);
}

} // namespace GuiSupport

namespace GuiSupport {
namespace {
// Every item below `root` whose own and inherited visibility and opacity let it be seen.
struct SeenItem
{
    QQuickItem *item;
    qreal opacity;
    QRect clip; // what the clipping items around it let show, in window coordinates
};

void seenItems(QQuickItem *item, qreal opacity, QRect clip, QList<SeenItem> &out)
{
    if (!item->isVisible() || item->opacity() * opacity < 0.05)
        return;
    const qreal shown = item->opacity() * opacity;
    if (item->clip())
        clip = clip.intersected(sceneRect(item));
    if (clip.isEmpty())
        return;
    out << SeenItem{item, shown, clip};
    for (QQuickItem *child : item->childItems())
        seenItems(child, shown, clip, out);
}

} // namespace

QColor medianColour(const QImage &image, const QRect &region)
{
    std::vector<QRgb> pixels;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            pixels.push_back(image.pixel(x, y));
    if (pixels.empty())
        return {};
    std::sort(pixels.begin(), pixels.end(),
              [](QRgb a, QRgb b) { return luminance(QColor(a)) < luminance(QColor(b)); });
    return QColor(pixels[pixels.size() / 2]);
}

void addWindowSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1366x768") << QSize(1366, 768);
}

QStringList unreadableTexts(QQuickItem *root, const QImage &shot)
{
    QStringList faults;
    if (!root)
        return {QStringLiteral("no item to look at")};
    QList<SeenItem> items;
    for (QQuickItem *child : root->childItems())
        seenItems(child, root->opacity(), shot.rect(), items);
    for (const auto &[item, opacity, clip] : std::as_const(items)) {
        if (!item->inherits("QQuickText") && !item->inherits("QQuickTextInput"))
            continue;
        const QString text = item->property(item->inherits("QQuickTextInput") ? "displayText" : "text").toString();
        if (text.trimmed().isEmpty())
            continue;
        // Only the part that shows; a text mostly cut off by a scrolling list is not read there.
        const QRect whole = sceneRect(item);
        const QRect area = whole.intersected(clip);
        if (area.height() < whole.height() * 0.9 || area.width() < 4)
            continue;
        const QFont font = item->property("font").value<QFont>();
        const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        const QString name = (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                            : item->objectName())
                             + " \"" + text.left(16) + "\"";
        if (pixels < 12)
            faults << QStringLiteral("%1: %2 px").arg(name).arg(pixels);
        // Rich text carries its colours in its markup; its size still counts.
        if (item->inherits("QQuickText") && item->property("textFormat").toInt() != 0 /* Text.PlainText */
            && Qt::mightBeRichText(text))
            continue;
        const int margin = qMax(4, area.height() / 3);
        const QColor behind = medianColour(shot, area.adjusted(-margin, -margin / 2, margin, margin / 2));
        QColor colour = item->property("color").value<QColor>();
        const qreal alpha = colour.alphaF() * opacity;
        colour = QColor::fromRgbF(colour.redF() * alpha + behind.redF() * (1 - alpha),
                                  colour.greenF() * alpha + behind.greenF() * (1 - alpha),
                                  colour.blueF() * alpha + behind.blueF() * (1 - alpha));
        const double ratio = contrastRatio(colour, behind);
        if (ratio < 4.5)
            faults << QStringLiteral("%1: %2 on %3, %4 : 1").arg(name, colour.name(), behind.name()).arg(ratio, 0, 'f', 2);
    }
    return faults;
}
} // namespace GuiSupport
