import QtQuick
import Quorin 1.0
import "../../components"

// A segment of a kind this program cannot show (a newer course may hold kinds it does not know): said so, with its
// name, and the ways on — the buttons, two fingers moving sideways, the tool ring — instead of an empty screen.
Item {
    id: root
    property var controller
    // Taken when the view is made: every step makes a fresh view.
    readonly property bool hasPrevious: controller ? controller.hasPreviousSegment() : false

    Component.onDestruction: tracker.clear()

    PointerTracker {
        id: tracker
        swipe: TwoFingerSwipe {
            target: root.controller
        }
    }

    Image {
        anchors.fill: parent
        source: "image://wall/assets/images/ppt_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    TouchForwardArea {
        objectName: "unsupportedTouchArea"
        anchors.fill: parent
        onPointerDown: (id, x, y) => tracker.pointerDown(id, x, y)
        onPointerMove: (id, x, y) => tracker.pointerMove(id, x, y)
        onPointerUp: (id, x, y) => tracker.pointerUp(id)
        onPointerCancel: id => tracker.pointerCancel(id)
    }

    Column {
        anchors.centerIn: parent
        spacing: S.h(36)

        Text {
            objectName: "unsupportedMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "暂不支持该类型的环节"
            color: "white"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(48)
        }
        Text {
            objectName: "unsupportedName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - S.w(240))
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.controller ? root.controller.currentSegmentName : ""
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: S.regular
            font.pixelSize: S.fs(30)
        }
        Item {
            width: 1
            height: S.h(24)
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: S.w(60)

            GradientButton {
                objectName: "unsupportedPreviousButton"
                visible: root.hasPrevious
                lit: false
                width: S.w(220)
                height: S.h(64)
                radius: height / 2
                text: "上一环节"
                fontSize: 26
                onClicked: root.controller.stepPrevious()
            }
            GradientButton {
                objectName: "unsupportedNextButton"
                width: S.w(220)
                height: S.h(64)
                radius: height / 2
                text: "下一环节"
                fontSize: 26
                onClicked: root.controller.stepNext("当前课程已结束")
            }
        }
    }
}
