// The frosted card over a backdrop that changes: the frosting must follow the backdrop, whether
// it is re-made on every change or only every so often, and a card moved over another part of
// the backdrop must show that part.
#include "app/quorin_app.h"
#include "gui_support.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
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
    void initTestCase() { QuorinApp::registerQmlTypes(); }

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
};

QTEST_MAIN(TstGuiFrostedPanel)
#include "tst_gui_frosted_panel.moc"
