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
