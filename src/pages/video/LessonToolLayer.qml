import QtQuick
import Quorin 1.0

// The tool ring (opened by a long press) and the catalog panel that replaces it when the
// press is held. Both follow the controller; the ring's own functions are not here yet, so it
// is drawn as its background and a tap on it closes it.
Item {
    id: root
    property var controller

    OuterFunctionRingBackgroundPainter {
        id: ring
        objectName: "toolRing"
        visible: root.controller ? root.controller.toolVisible : false
        width: 460
        height: 460
        scale: S.w(1)
        x: (root.controller ? root.controller.toolPosition.x : 0) - width / 2
        y: (root.controller ? root.controller.toolPosition.y : 0) - height / 2
        selectedFunctionIndex: -1
        TapHandler {
            onTapped: root.controller.showTool(false)
        }
    }

    Rectangle {
        id: catalog
        objectName: "catalogPanel"
        visible: root.controller ? root.controller.catalogVisible : false
        x: root.controller ? root.controller.catalogPosition.x : 0
        y: root.controller ? root.controller.catalogPosition.y : 0
        width: S.w(400)
        height: Math.min(600, root.height)
        radius: S.r(20)
        color: Qt.rgba(0.08, 0.1, 0.12, 0.92)
        border.color: Qt.rgba(1, 1, 1, 0.15)

        Text {
            id: catalogTitle
            x: S.w(24)
            y: S.h(18)
            text: "课程目录"
            color: "white"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(26)
        }

        ListView {
            anchors.fill: parent
            anchors.topMargin: catalogTitle.y + catalogTitle.height + S.h(12)
            anchors.bottomMargin: S.h(12)
            clip: true
            // Converted only while the panel shows: a long lesson announces its segments one by one as it loads.
            model: catalog.visible && root.controller ? root.controller.segments : []
            currentIndex: root.controller ? root.controller.seekIndex : -1
            delegate: Rectangle {
                required property var modelData
                required property int index
                width: ListView.view.width
                height: S.h(56)
                color: ListView.isCurrentItem ? Qt.rgba(1, 0.22, 0.33, 0.35) : "transparent"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: S.w(24)
                    width: parent.width - S.w(48)
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: (index + 1) + ". " + (modelData && modelData.name ? modelData.name : "")
                    color: "white"
                    font.family: S.regular
                    font.pixelSize: S.fs(22)
                }
                TapHandler {
                    onTapped: root.controller.changeCatalogSubItem(modelData)
                }
            }
        }
    }
}
