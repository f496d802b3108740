import QtQuick
import Quorin 1.0

// The countdown panel's place on the lesson screen: the seconds it was opened with and, when
// the teacher opened it, a close button.
Item {
    id: root
    property var controller

    Rectangle {
        objectName: "timerPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: S.h(40)
        width: S.w(360)
        height: S.h(120)
        radius: S.r(24)
        color: Qt.rgba(0, 0, 0, 0.6)

        Image {
            id: clock
            anchors.verticalCenter: parent.verticalCenter
            x: S.w(28)
            width: S.w(56)
            height: S.w(56)
            source: "qrc:/assets/images/alarm_clock.png"
            fillMode: Image.PreserveAspectFit
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: clock.right
            anchors.leftMargin: S.w(20)
            text: TextFormat.duration(root.controller ? root.controller.countdownSeconds : 0)
            color: "white"
            font.family: S.digits
            font.pixelSize: S.fs(64)
        }
        Image {
            objectName: "timerClose"
            visible: root.controller ? root.controller.timerClosable : false
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: S.w(10)
            width: S.w(32)
            height: S.w(32)
            source: "qrc:/assets/images/time_close.png"
            fillMode: Image.PreserveAspectFit
            TapHandler {
                onTapped: root.controller.timerVisible = false
            }
        }
    }
}
