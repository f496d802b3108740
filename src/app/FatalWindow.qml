import QtQuick
import QtQuick.Controls
import Quorin 1.0

ApplicationWindow {
    id: win
    visible: true
    width: 640
    height: 300
    title: "Quorin双师"
    color: "#26312F"
    required property string fatalMessage

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 28
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: win.fatalMessage
            color: "white"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: S.regular
            font.pixelSize: 18
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 164; height: 42; radius: 21
            color: S.accent
            Text { anchors.centerIn: parent; text: "退出"; color: "white"; font.family: S.regular; font.pixelSize: 18 }
            MouseArea { anchors.fill: parent; onClicked: Qt.quit() }
        }
    }
}
