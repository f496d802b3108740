import QtQuick
import Quorin 1.0

// Sign-in screen (being built): background and title only for now.
Item {
    id: page
    objectName: "loginPage"
    property var routeId

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/home_bg.png"
        fillMode: Image.PreserveAspectCrop
    }
    Text {
        anchors.centerIn: parent
        text: "Quorin双师"
        color: "white"
        font.family: S.bold
        font.weight: Font.Bold
        font.pixelSize: S.fs(72)
    }
}
