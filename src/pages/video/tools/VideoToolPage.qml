import QtQuick
import Qt5Compat.GraphicalEffects
import Quorin 1.0

// The lesson's tool overlay, over the segment views and under the countdown panel and the finished overlay. Bottom
// to top: the drawing board (only while open), the pen / eraser cursor, the tool ring (while toolVisible) and the
// catalog panel (while catalogVisible). Where neither shows, pointers pass through to the lesson.
Item {
    id: root
    objectName: "videoToolPage"
    property var controller
    readonly property ToolOverlay tools: overlay

    ToolOverlay {
        id: overlay
        controller: root.controller
        screenWidth: root.width
        screenHeight: root.height
        panelWidth: S.w(400)
        panelHeight: catalogBox.height
    }
    Component.onDestruction: overlay.dispose()

    Loader {
        id: board
        anchors.fill: parent
        active: overlay.isBoardOpen
        sourceComponent: DrawingBoardLayer {
            tools: overlay
        }
    }

    CustomCursorOverlay {
        objectName: "boardCursor"
        visible: overlay.isBoardOpen && root.controller !== null && root.controller.drawMode !== 2
        isBrush: overlay.selectedColorIndex !== -1
        // The canvas reports in its own coordinates; it sits 40 in from the left.
        position: Qt.point(overlay.cursorPosition.x + 40, overlay.cursorPosition.y)
        width: 32
        height: 32
    }

    Loader {
        active: root.controller ? root.controller.toolVisible : false
        sourceComponent: ToolRing {
            controller: root.controller
            tools: overlay
        }
    }

    RectangularGlow {
        anchors.fill: catalogBox
        visible: catalogBox.visible
        glowRadius: S.r(6)
        spread: 0
        color: Qt.rgba(0, 0, 0, 0.5)
        cornerRadius: catalogBox.radius + glowRadius
    }
    // Laid out whether shown or not, so that the panel is placed by its real height from the first opening.
    Rectangle {
        id: catalogBox
        objectName: "catalogPanel"
        visible: root.controller ? root.controller.catalogVisible : false
        x: root.controller ? root.controller.catalogPosition.x : 0
        y: root.controller ? root.controller.catalogPosition.y : 0
        width: S.w(400)
        height: S.h(800)
        radius: S.r(20)
        color: "#424242"
        border.width: S.w(2)
        border.color: Qt.rgba(1, 1, 1, 0.5)

        DragHandler {
            target: null
            property point last: Qt.point(0, 0)
            onActiveChanged: last = Qt.point(0, 0)
            onTranslationChanged: {
                overlay.dragCatalog(translation.x - last.x, translation.y - last.y);
                last = Qt.point(translation.x, translation.y);
            }
        }
        // Swallows what no button of the panel takes, so that a tap on it does not reach the lesson below.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
        }

        Loader {
            anchors.fill: parent
            anchors.margins: parent.border.width
            active: catalogBox.visible
            sourceComponent: VideoCourseListWidget {
                controller: root.controller
            }
        }
    }
}
