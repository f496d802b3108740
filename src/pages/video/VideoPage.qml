import QtQuick
import Quorin 1.0

// Lesson screen (being built).
Item {
    objectName: "videoPage"
    property var routeId
    Rectangle { anchors.fill: parent; color: "#1E2B2A" }
}
