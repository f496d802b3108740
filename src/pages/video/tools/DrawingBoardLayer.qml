import QtQuick
import Quorin 1.0
import "../../../components"

// The open drawing board over the whole lesson: every pointer on it goes to the board's gestures (taps, long press,
// two-finger swipe), and the canvas inside (40 free at the sides, 47 at the bottom) draws and reports its pointer.
// While the board shows its own pen picture, the system's pointer is hidden over the canvas.
TouchForwardArea {
    id: layer
    objectName: "drawingBoard"
    property ToolOverlay tools
    property bool showsCursor: false
    readonly property alias canvas: canvas

    onPointerDown: (id, x, y) => tools.layerPointerDown(id, x, y)
    onPointerMove: (id, x, y) => tools.layerPointerMove(id, x, y)
    onPointerUp: (id, x, y) => tools.layerPointerUp(id, x, y)
    onPointerCancel: id => tools.layerPointerCancel(id)

    StrokeCanvas {
        id: canvas
        objectName: "strokeCanvas"
        x: 40
        y: 0
        width: Math.max(0, layer.width - 80)
        height: Math.max(0, layer.height - 47)
        controller: layer.tools.drawing
        hideSystemCursor: layer.showsCursor
        onPointerAt: (x, y) => layer.tools.boardPointerAt(x, y)
        onPointerDown: (x, y) => layer.tools.boardPointerDown(x, y)
        onPointerMove: (x, y) => layer.tools.boardPointerMove(x, y)
        onPointerUp: (x, y) => layer.tools.boardPointerUp(x, y)
    }
}
