import QtQuick
import Quorin 1.0

// The overlay loading indicator shared by every page.
Item {
    id: root
    visible: Loading.visible
    z: 10

    Rectangle {
        anchors.centerIn: parent
        width: 120
        height: 96
        radius: 14
        color: "#B3000000"

        AnimatedImage {
            anchors.centerIn: parent
            width: 53
            height: 38
            source: "qrc:/assets/images/gif/loading.gif"
            playing: root.visible
        }
    }
}
