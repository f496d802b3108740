import QtQuick
import Quorin 1.0
import "../../components"

// A full-screen message over the lesson with two buttons side by side, the second one in the
// red gradient: the lesson-finished overlay and the load-failure way out. A button without text is
// left out; an overlay that does not block lets touches through to what lies beneath.
Rectangle {
    id: root
    property string message
    property string firstText
    property string secondText
    property bool blocking: true
    signal firstClicked()
    signal secondClicked()

    color: Qt.rgba(0, 0, 0, 0.7)

    // Nothing under the overlay reacts while it is shown.
    MouseArea {
        anchors.fill: parent
        enabled: root.visible && root.blocking
    }

    Column {
        anchors.centerIn: parent
        spacing: S.h(60)

        Text {
            objectName: "overlayMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            // A long reason from the service wraps rather than running off the screen.
            width: Math.min(implicitWidth, root.width - S.w(240))
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: root.message
            color: "white"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(48)
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: S.w(60)

            Rectangle {
                objectName: "overlayFirstButton"
                visible: root.firstText !== ""
                width: S.w(220)
                height: S.h(64)
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.2)
                border.color: Qt.rgba(1, 1, 1, 0.6)
                border.width: 1
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.firstText
                    color: "white"
                    font.family: S.regular
                    font.pixelSize: S.fs(26)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.firstClicked()
                }
            }
            GradientButton {
                objectName: "overlaySecondButton"
                visible: root.secondText !== ""
                width: S.w(220)
                height: S.h(64)
                radius: height / 2
                text: root.secondText
                fontSize: 26
                onClicked: root.secondClicked()
            }
        }
    }
}
