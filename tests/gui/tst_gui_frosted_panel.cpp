// The frosted card over a backdrop that changes: the frosting must follow the backdrop, whether
// it is re-made on every change or only every so often, and a card moved over another part of
// the backdrop must show that part.
#include "app/design_scale.h"
#include "app/quorin_app.h"
#include "gui_support.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using namespace GuiSupport;

namespace {
// A backdrop in two halves, left and right, and a card over its left half.
const char *kScene = R"(
import QtQuick
import "qrc:/qml/components"
Item {
    width: 800; height: 400
    property alias leftColour: left.color
    property alias cardX: card.x
    property alias refresh: card.refreshInterval
    Item {
        id: backdrop
        anchors.fill: parent
        Rectangle { id: left; width: 400; height: 400; color: "#FF0000" }
        Rectangle { x: 400; width: 400; height: 400; color: "#0000FF" }
    }
    FrostedPanel {
        id: card
        objectName: "card"
        backdrop: backdrop
        x: 100; y: 100; width: 200; height: 200
        fillColor: "transparent"
        borderWidth: 0
    }
}
)";
} // namespace

class TstGuiFrostedPanel : public QObject
{
    Q_OBJECT

    QColor cardCentre(QQuickWindow &window, QQuickItem *root)
    {
        auto *card = root->findChild<QQuickItem *>("card");
        const QPointF c = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        return averageColour(grab(&window), QRect(int(c.x()) - 5, int(c.y()) - 5, 10, 10));
    }

private slots:
    void initTestCase()
    {
        QuorinApp::registerQmlTypes();
        // The blur's width is given in design units: at the design size one unit is one pixel (sigma 27 px).
        DesignScale::instance()->setWindowSize(1920, 1080);
    }
    // A QML error in the card (a binding that cannot be evaluated) leaves it unfrosted, not broken: fail on it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void followsTheBackdrop_data()
    {
        QTest::addColumn<int>("refreshInterval");
        QTest::newRow("on every change") << 0;
        QTest::newRow("every 100 ms") << 100;
    }

    void followsTheBackdrop()
    {
        QFETCH(int, refreshInterval);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl("qrc:/qml/tests/Scene.qml"));
        std::unique_ptr<QObject> made(component.create());
        auto *root = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("refresh", refreshInterval);
        QQuickWindow window;
        window.resize(800, 400);
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto centre = [&] { return cardCentre(window, root); };

        // Deep inside the red half the blur is plain red.
        QTRY_VERIFY2(centre().red() > 200 && centre().blue() < 60, qPrintable(centre().name()));

        // The backdrop changes while nothing else on the card does.
        root->setProperty("leftColour", QColor("#00FF00"));
        QTRY_VERIFY2_WITH_TIMEOUT(centre().green() > 200 && centre().red() < 60, qPrintable(centre().name()), 2000);

        // Moved over the blue half, it frosts the blue.
        root->setProperty("cardX", 500);
        QTRY_VERIFY2_WITH_TIMEOUT(centre().blue() > 200 && centre().green() < 60, qPrintable(centre().name()), 2000);
    }

    // Across the red / blue edge the frosting blends the two: a few pixels either side of the seam already carry
    // the other half's colour. A card that only let the backdrop through (no blur) would show pure red and pure
    // blue there.
    void blendsAcrossAnEdge()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl("qrc:/qml/tests/Scene.qml"));
        std::unique_ptr<QObject> made(component.create());
        auto *root = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("cardX", 300); // the card spans x 300..500, the seam is at 400
        QQuickWindow window;
        window.resize(800, 400);
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect leftOfSeam(393, 195, 4, 10), rightOfSeam(403, 195, 4, 10);
        auto left = [&] { return averageColour(grab(&window), leftOfSeam); };
        auto right = [&] { return averageColour(grab(&window), rightOfSeam); };
        QTRY_VERIFY2(left().red() > left().blue() && left().blue() > 40,
                     qPrintable(left().name()));
        saveScreenshot(grab(&window), "frosted_panel_seam");
        QVERIFY2(right().blue() > right().red() && right().red() > 40, qPrintable(right().name()));
        // Well away from the seam each side keeps its own colour.
        const QColor farLeft = averageColour(grab(&window), QRect(310, 195, 4, 10));
        QVERIFY2(farLeft.red() > 200 && farLeft.blue() < 60, qPrintable(farLeft.name()));
    }
};

QTEST_MAIN(TstGuiFrostedPanel)
#include "tst_gui_frosted_panel.moc"
