import QtQuick
import Quorin 1.0

// A segment's row of the catalog panel: the timeline (connectors by the row's place in its section, the marker), the
// name and the duration. The row is exactly as high as the list's scroll counts it.
Item {
    id: row
    property var entry: ({})
    signal tapped()

    readonly property bool selected: row.entry.selected === true
    readonly property color dim: Qt.rgba(0.55, 0.55, 0.55, 1)

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: S.w(20)
        anchors.rightMargin: S.w(20)
        radius: 6
        color: row.entry.current ? Qt.rgba(0, 0, 0, 0.2) : "transparent"

        // The line of text: 12 below the row's top for the selected row, 18 for the others, as tall as the clock.
        Item {
            id: textLine
            objectName: "catalogRowText"
            anchors.left: timeline.right
            anchors.leftMargin: S.w(12)
            anchors.right: parent.right
            anchors.rightMargin: S.w(12)
            y: row.selected ? S.h(12) : S.h(18)
            height: S.w(20)

            Text {
                anchors.left: parent.left
                anchors.right: clock.left
                anchors.rightMargin: S.w(8)
                anchors.verticalCenter: parent.verticalCenter
                text: row.entry.name || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: S.regular
                font.pixelSize: S.fsText(18)
                color: row.selected ? Qt.rgba(30 / 255, 249 / 255, 1, 1)
                       : row.entry.grey ? row.dim : Qt.rgba(1, 1, 1, 0.6)
            }
            Image {
                id: clock
                anchors.right: duration.left
                anchors.rightMargin: S.w(4)
                anchors.verticalCenter: parent.verticalCenter
                width: S.w(20)
                height: S.w(20)
                source: "qrc:/assets/images/video_time.png"
                fillMode: Image.PreserveAspectFit
            }
            Text {
                id: duration
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.entry.duration || "0:00"
                textFormat: Text.PlainText
                font.family: S.regular
                font.pixelSize: S.fsText(16)
                color: row.entry.grey ? row.dim : Qt.rgba(1, 1, 1, 0.5)
            }
        }

        // The timeline: the marker beside the line of text, and a dotted line through the rows of a section, broken
        // at its ends and 2 clear of every marker and row edge.
        Item {
            id: timeline
            x: S.w(16)
            width: S.w(16)
            height: parent.height
            readonly property real markerSize: row.selected ? S.w(16) : S.w(6)
            readonly property real markerTop: textLine.y + (textLine.height - markerSize) / 2
            DashedLinePainter {
                objectName: "connectorAbove"
                visible: row.entry.above === true
                anchors.horizontalCenter: parent.horizontalCenter
                y: S.h(2)
                width: S.w(2)
                height: Math.max(0, timeline.markerTop - S.h(4))
            }
            AnimatedImage {
                visible: row.selected
                anchors.horizontalCenter: parent.horizontalCenter
                y: timeline.markerTop
                width: S.w(16)
                height: S.w(16)
                source: visible ? "qrc:/assets/images/video_play-icon.gif" : ""
                playing: visible
            }
            Rectangle {
                visible: !row.selected
                anchors.horizontalCenter: parent.horizontalCenter
                y: timeline.markerTop
                width: S.w(6)
                height: S.w(6)
                radius: width / 2
                color: row.entry.grey ? row.dim : "white"
            }
            DashedLinePainter {
                objectName: "connectorBelow"
                visible: row.entry.below === true
                anchors.horizontalCenter: parent.horizontalCenter
                y: timeline.markerTop + timeline.markerSize + S.h(2)
                width: S.w(2)
                height: Math.max(0, parent.height - y - S.h(2))
            }
        }
    }
    TapHandler {
        onTapped: row.tapped()
    }
}
