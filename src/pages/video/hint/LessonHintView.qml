import QtQuick
import Quorin 1.0

// The first-lesson hint at the bottom of the picture: where the tools are and how to play. It takes no input, so the
// touch that makes it go is the lesson's own.
Item {
    id: root
    objectName: "lessonHint"
    property LessonHint hint
    visible: opacity > 0
    opacity: hint && hint.shown ? 1 : 0
    enabled: false
    Behavior on opacity { NumberAnimation { duration: 250 } }

    // The picture's 16:9 frame, as the video surface lays it out: on a screen of another shape the hint stays on the
    // picture, not in the black band beside it.
    Item {
        id: picture
        width: Math.min(parent.width, parent.height * 16 / 9)
        height: width * 9 / 16
        anchors.centerIn: parent
    }

    Rectangle {
        id: box
        objectName: "lessonHintBox"
        anchors.horizontalCenter: picture.horizontalCenter
        anchors.bottom: picture.bottom
        anchors.bottomMargin: S.h(64)
        width: row.implicitWidth + S.w(72)
        height: S.h(72)
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.72)
        border.width: Math.max(1, S.w(1))
        border.color: Qt.rgba(1, 1, 1, 0.35)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: S.w(28)
            Text {
                objectName: "lessonHintTools"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "长按屏幕打开工具"
                color: "white"
                font.family: S.regular
                font.pixelSize: S.fs(28)
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: S.r(8)
                height: width
                radius: width / 2
                color: S.accent
            }
            Text {
                objectName: "lessonHintPlay"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "双击播放 / 暂停"
                color: "white"
                font.family: S.regular
                font.pixelSize: S.fs(28)
            }
        }
    }
}
