import QtQuick
import Quorin 1.0

// What the lesson shows for a question activity until its own view exists:
// the segment's background and name, so the teacher knows where the lesson stands.
Item {
    id: root
    property var controller
    property url background
    property string caption

    Image {
        anchors.fill: parent
        source: root.background
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    Column {
        anchors.centerIn: parent
        spacing: S.h(24)
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.caption
            color: "white"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(56)
            style: Text.Outline
            styleColor: Qt.rgba(0, 0, 0, 0.35)
        }
        Text {
            objectName: "segmentName"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.controller ? root.controller.currentSegmentName : ""
            color: "white"
            font.family: S.regular
            font.pixelSize: S.fs(32)
            style: Text.Outline
            styleColor: Qt.rgba(0, 0, 0, 0.35)
        }
    }
}
