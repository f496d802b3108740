// The area that reports every finger on it or inside it: each change reported once (also when an item inside
// ignores the event and it comes back to the area, or when Qt turns the finger into mouse events for a mouse
// area), the items inside still getting their events (a list keeps scrolling), and fingers whose release was lost
// with the item that held them cancelled when the next contact begins.
#include "components/touch_forward_area.h"

#include <QFile>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

namespace {
const char *kScene = R"(
import QtQuick
import Quorin 1.0
Item {
    width: 400; height: 300
    TouchForwardArea {
        objectName: "area"
        anchors.fill: parent
        Flickable {
            objectName: "list"
            x: 0; y: 0; width: 200; height: 300
            contentHeight: 2000
            Rectangle { width: 200; height: 2000; color: "grey" }
        }
        MouseArea {
            objectName: "button"
            x: 200; y: 0; width: 100; height: 300
            property int clicks: 0
            onClicked: clicks++
        }
        Item {
            objectName: "holder"
            x: 300; y: 0; width: 100; height: 300
            TouchForwardArea { objectName: "inner"; anchors.fill: parent }
        }
    }
}
)";
// Items that own their taps: a list of tabs (as the question screen's letters), a panel over the area that owns all
// of its own (as the ranking), and a button drawn over an owning item, which takes the taps there itself.
const char *kOwnersScene = R"(
import QtQuick
import Quorin 1.0
TouchForwardArea {
    objectName: "area"
    width: 400; height: 300
    Flickable { x: 0; y: 0; width: 400; height: 300; contentHeight: 600 }
    ListView {
        x: 300; y: 0; width: 100; height: 200
        model: 3
        delegate: Item {
            readonly property bool ownsTaps: true
            width: 100; height: 60
            Rectangle { anchors.fill: parent; anchors.margins: 5 }
        }
    }
    Item {
        x: 0; y: 200; width: 200; height: 100
        readonly property bool ownsTaps: true
        MouseArea { anchors.fill: parent }
    }
    Item {
        x: 200; y: 200; width: 100; height: 100
        readonly property bool ownsTaps: true
        MouseArea { x: 0; y: 0; width: 50; height: 100; z: -1 }
    }
    MouseArea { x: 250; y: 200; width: 50; height: 100 }
}
)";
} // namespace

class TstTouchForwardArea : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QPointingDevice *m_touch = nullptr;
    std::unique_ptr<QQuickView> m_view;
    TouchForwardArea *m_area = nullptr;
    // Every report of the outer area, in order: "down 0", "move 0", "up 0", "cancel 1".
    QStringList m_log;

    QQuickItem *find(const char *name) const { return m_view->rootObject()->findChild<QQuickItem *>(name); }
    int countOf(const QString &entry) const { return int(m_log.count(entry)); }

private slots:
    void initTestCase()
    {
        registerTouchForwardArea();
        m_touch = QTest::createTouchDevice();
        QFile scene(m_dir.filePath("scene.qml"));
        QVERIFY(scene.open(QIODevice::WriteOnly));
        scene.write(kScene);
    }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->setSource(QUrl::fromLocalFile(m_dir.filePath("scene.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_area = qobject_cast<TouchForwardArea *>(find("area"));
        QVERIFY(m_area);
        m_log.clear();
        connect(m_area, &TouchForwardArea::pointerDown, this, [this](int id) { m_log << QString("down %1").arg(id); });
        connect(m_area, &TouchForwardArea::pointerMove, this, [this](int id) { m_log << QString("move %1").arg(id); });
        connect(m_area, &TouchForwardArea::pointerUp, this, [this](int id) { m_log << QString("up %1").arg(id); });
        connect(m_area, &TouchForwardArea::pointerCancel, this,
                [this](int id) { m_log << QString("cancel %1").arg(id); });
    }

    void cleanup() { m_view.reset(); }

    void itemsThatOwnTheirTaps_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("owned");
        QTest::newRow("free area over a flickable") << QPointF(100, 100) << false;
        QTest::newRow("a tab") << QPointF(350, 90) << true;
        QTest::newRow("a tab's margin") << QPointF(302, 62) << true;
        QTest::newRow("below the tabs") << QPointF(350, 250) << false;
        QTest::newRow("a panel with a mouse area of its own") << QPointF(100, 250) << true;
        QTest::newRow("an owner's own mouse area") << QPointF(220, 250) << true;
        QTest::newRow("a button over an owner") << QPointF(270, 250) << false;
    }
    void itemsThatOwnTheirTaps()
    {
        QFETCH(QPointF, at);
        QFETCH(bool, owned);
        QFile file(m_dir.filePath("owners.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kOwnersScene);
        file.close();
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        auto *area = qobject_cast<TouchForwardArea *>(view.rootObject());
        QVERIFY(area);
        QCOMPARE(area->ownsTapAt(at.x(), at.y()), owned);
    }

    void dragOverAListIsReportedOnceAndStillScrolls()
    {
        QQuickItem *list = find("list");
        QSignalSpy positions(m_area, &TouchForwardArea::pointerMove);
        QTest::touchEvent(m_view.get(), m_touch).press(0, QPoint(100, 250));
        for (int y = 240; y >= 40; y -= 20) {
            QTest::qWait(10);
            QTest::touchEvent(m_view.get(), m_touch).move(0, QPoint(100, y));
        }
        QTest::touchEvent(m_view.get(), m_touch).release(0, QPoint(100, 40));
        QCOMPARE(countOf("down 0"), 1);
        QCOMPARE(countOf("up 0"), 1);
        // Qt may merge moves that come between two frames, never add any.
        QVERIFY(countOf("move 0") >= 1 && countOf("move 0") <= 11);
        // Positions are the area's own coordinates.
        QCOMPARE(positions.last().at(2).toReal(), 40.0);
        QTRY_VERIFY(list->property("contentY").toReal() > 50);
        QCOMPARE(m_area->pointerCount(), 0);
    }

    // The mouse area takes the finger as mouse events Qt makes up from it: still one finger, and the click works.
    void tapOnAMouseAreaIsOneFinger()
    {
        QTest::touchEvent(m_view.get(), m_touch).press(3, QPoint(250, 100));
        QTest::touchEvent(m_view.get(), m_touch).release(3, QPoint(250, 100));
        QCOMPARE(m_log, QStringList({"down 3", "up 3"}));
        QTRY_COMPARE(find("button")->property("clicks").toInt(), 1);
    }

    void realMouseIsReportedWithItsOwnId()
    {
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(m_log, QStringList({QString("down %1").arg(TouchForwardArea::kMouseId),
                                     QString("up %1").arg(TouchForwardArea::kMouseId)}));
    }

    // Two fingers on an inner area that goes away before they lift: their release reaches nobody. The next
    // contact first ends them, so a one-finger gesture sees one finger.
    void fingersLostWithTheirItemAreCancelledAtTheNextContact()
    {
        QTest::touchEvent(m_view.get(), m_touch).press(0, QPoint(320, 100)).press(1, QPoint(380, 100));
        QCOMPARE(m_area->pointerCount(), 2);
        delete find("holder");
        QTest::touchEvent(m_view.get(), m_touch).release(0, QPoint(320, 100)).release(1, QPoint(380, 100));
        m_log.clear();
        QTest::touchEvent(m_view.get(), m_touch).press(0, QPoint(100, 100));
        QCOMPARE(countOf("cancel 1"), 1);
        QCOMPARE(m_log.last(), QStringLiteral("down 0"));
        QCOMPARE(m_area->pointerCount(), 1);
        QTest::touchEvent(m_view.get(), m_touch).release(0, QPoint(100, 100));
        QCOMPARE(m_area->pointerCount(), 0);
    }

    void hidingTheAreaCancelsItsFingers()
    {
        QTest::touchEvent(m_view.get(), m_touch).press(0, QPoint(100, 100));
        m_area->setVisible(false);
        QCOMPARE(m_log, QStringList({"down 0", "cancel 0"}));
        QCOMPARE(m_area->pointerCount(), 0);
        QTest::touchEvent(m_view.get(), m_touch).release(0, QPoint(100, 100));
    }
};

QTEST_MAIN(TstTouchForwardArea)
#include "tst_touch_forward_area.moc"
