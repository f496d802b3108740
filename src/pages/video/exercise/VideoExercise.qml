import QtQuick
import Quorin 1.0

// An exercise segment: the class works in the printed textbook while the timer panel (shown by the lesson screen
// above this view) counts down. A notice says so; "下一环节" goes on to the next segment whenever the teacher wants.
Item {
    id: root
    property var controller

    Image {
        anchors.fill: parent
        source: "image://wall/assets/images/exercise_bg.png"
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    // Centred between margins of 400 on either side.
    Item {
        x: S.w(400)
        y: S.h(168)
        width: parent.width - 2 * S.w(400)
        height: notice.height

        Rectangle {
            id: notice
            objectName: "exerciseNotice"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, noticeRow.implicitWidth + 2 * S.w(36))
            height: S.h(64)
            radius: height / 2
            color: Qt.rgba(0xD9 / 255, 1, 0x10 / 255, 0.14)
            border.width: 1
            border.color: Qt.rgba(0xD9 / 255, 1, 0x10 / 255, 0.35)

            Row {
                id: noticeRow
                anchors.centerIn: parent
                spacing: S.w(14)
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: S.w(30)
                    height: S.w(30)
                    source: "qrc:/assets/images/exercise_notification.png"
                    smooth: true
                    mipmap: true
                }
                Text {
                    objectName: "exerciseNoticeText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "在规定时间内完成教材中的练习"
                    color: "#D9FF10"
                    font.family: "HARMONYOS_REGULAR"
                    font.pixelSize: S.fs(28)
                }
            }
        }
    }

    // The lesson's gradient button, as "返回" on the lesson-finished overlay.
    Rectangle {
        objectName: "exerciseNextButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(50)
        width: S.w(220)
        height: S.h(64)
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FF6F83" }
            GradientStop { position: 1; color: "#FF3854" }
        }
        Text {
            anchors.centerIn: parent
            text: "下一环节"
            color: "white"
            font.family: "HARMONYOS_REGULAR"
            font.pixelSize: S.fs(26)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: root.controller.stepNext("当前课程已结束")
        }
    }
}
