import QtQuick
import Quorin 1.0

// Home screen (being built).
Item {
    objectName: "homePage"
    property var routeId
    Rectangle { anchors.fill: parent; color: "#26312F" }
}
