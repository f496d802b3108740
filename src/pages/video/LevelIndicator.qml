import QtQuick
import Quorin 1.0

// The volume or brightness level while it is being changed: a small dark pill with the
// level's symbol and its whole percentage. Sizes are logical pixels, not design units.
Rectangle {
    id: root
    property string icon
    property string text

    width: 108
    height: 52
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.53)

    Row {
        anchors.centerIn: parent
        spacing: 6
        LevelIconPainter {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            icon: root.icon
            color: "white"
        }
        Text {
            objectName: "levelText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: root.text
            color: "white"
            font.family: S.regular
            font.pixelSize: 18
        }
    }
}
