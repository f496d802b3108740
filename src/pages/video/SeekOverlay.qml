import QtQuick
import Quorin 1.0

// Shown while the teacher drags sideways over the video: where the drag would take the video,
// as time and as a bar, and the segment's name.
Rectangle {
    id: root
    property var seek
    property string segmentName
    readonly property color cyan: Qt.rgba(30 / 255, 249 / 255, 1, 1)

    objectName: "seekOverlay"
    color: Qt.rgba(0, 0, 0, 0.3)

    // The texts lie on a dark plate of their own: over the bright parts of a picture (white, cyan) the thin veil
    // above left them at 1.5 : 1.
    Rectangle {
        objectName: "seekPlate"
        anchors.centerIn: lines
        width: lines.width + S.w(48)
        height: lines.height + S.h(32)
        radius: S.r(16)
        color: Qt.rgba(0, 0, 0, 0.7)
    }

    Column {
        id: lines
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(320)
        spacing: S.h(20)

        Text {
            objectName: "seekSegmentName"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.segmentName
            color: root.cyan
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(30)
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: S.w(160)
            height: S.h(8)
            radius: height / 2
            color: "white"
            Rectangle {
                width: parent.width * (root.seek ? root.seek.progress : 0)
                height: parent.height
                radius: height / 2
                color: root.cyan
            }
        }
        Text {
            objectName: "seekTime"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.StyledText
            text: root.seek ? "<b><font color=\"#1EF9FF\">" + root.seek.targetText + "</font></b>"
                              + "<font color=\"#FFFFFF\">/ " + root.seek.durationText + "</font>" : ""
            font.family: S.regular
            font.pixelSize: S.fs(40)
        }
    }
}
