import QtQuick
import Quorin 1.0

// The red gradient button (a dialog's confirm, the update banner's "去更新", the lesson
// overlay's way out). While `lit` is false it shows as a quiet translucent button instead.
Rectangle {
    id: root
    property alias text: label.text
    // Label size on the design surface.
    property real fontSize: 20
    property bool lit: true
    signal clicked()

    color: lit ? "transparent" : Qt.rgba(1, 1, 1, 0.2)
    // A gradient switched on and off by a binding is not drawn reliably (Qt 6.4): the red look is
    // a fill of its own with a fixed gradient, shown while lit.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        visible: root.lit
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: S.accentLight }
            GradientStop { position: 1; color: S.accent }
        }
    }
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: "white"
        font.family: S.regular
        font.pixelSize: S.fsText(root.fontSize)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
