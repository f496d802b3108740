import QtQuick
import Qt5Compat.GraphicalEffects
import Quorin 1.0

// The tool ring (while toolVisible) and the catalog panel (while catalogVisible) of the lesson's tool overlay, laid
// above the countdown panel. Where neither shows, pointers pass through to what lies below.
Item {
    id: root
    objectName: "toolPanels"
    property var controller
    property ToolOverlay tools

    // The catalog's laid-out height places it on the screen from its first opening.
    Binding {
        target: root.tools
        property: "panelHeight"
        value: catalogBox.height
        when: root.tools !== null
    }

    Loader {
        active: root.controller && root.tools ? root.controller.toolVisible : false
        sourceComponent: ToolRing {
            controller: root.controller
            tools: root.tools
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
                root.tools.dragCatalog(translation.x - last.x, translation.y - last.y);
                last = Qt.point(translation.x, translation.y);
            }
        }
        // Swallows what no button of the panel takes, so that a tap on it does not reach the lesson below.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
        }
        // The system's arrow over the panel, also where the board below hides it.
        HoverHandler {
            cursorShape: Qt.ArrowCursor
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
