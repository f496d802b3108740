import QtQuick
import Quorin 1.0

// The lesson's tool overlay and its drawing board, over the segment views and under the countdown panel: the board
// (only while open) and the pen / eraser picture that marks where the pointer draws or erases. The ring and the
// catalog panel are ToolPanels, which the lesson screen lays above the countdown panel, so that a ring opened over
// the panel is not hidden under it. Where the board is closed, pointers pass through to the lesson.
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
    }
    Component.onDestruction: overlay.dispose()

    Loader {
        id: board
        anchors.fill: parent
        active: overlay.isBoardOpen
        sourceComponent: DrawingBoardLayer {
            tools: overlay
            showsCursor: cursor.visible
        }
    }

    CustomCursorOverlay {
        id: cursor
        objectName: "boardCursor"
        visible: overlay.isBoardOpen && root.controller !== null && root.controller.drawMode !== 2
                 && board.item !== null && board.item.canvas.pointerInside
        isBrush: overlay.selectedColorIndex !== -1
        eraserSize: overlay.drawing.eraser ? overlay.drawing.strokeWidth : 50
        // The canvas reports in its own coordinates; it sits 40 in from the left.
        position: Qt.point(overlay.cursorPosition.x + 40, overlay.cursorPosition.y)
    }
}
