import QtQuick
import Quorin 1.0

// One button of the tool ring: a picture (or a short text) above its label, centred in its box.
Item {
    id: button
    property string icon: ""
    property string text: ""
    property string label: ""
    property real iconSize: 28
    property real labelSize: 14
    signal tapped()

    Column {
        anchors.centerIn: parent
        spacing: S.h(5)
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: button.icon !== ""
            width: button.iconSize
            height: button.iconSize
            source: button.icon !== "" ? "qrc:/" + button.icon : ""
            fillMode: Image.PreserveAspectCrop
            smooth: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: button.text !== ""
            text: button.text
            color: "white"
            font.family: S.regular
            font.pixelSize: 14
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: S.regular
            font.pixelSize: button.labelSize
        }
    }
    // Takes the press, so that neither the ring area under it nor the lesson sees the tap as well.
    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: button.tapped()
    }
}
