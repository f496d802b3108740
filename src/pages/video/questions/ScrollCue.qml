import QtQuick
import QtQuick.Shapes
import Quorin 1.0

// Shown at the bottom (or top) right of a scrolling area of the question screen while some of its content lies
// beyond that edge: a chevron on a dark pill. A tap or click on it scrolls most of a page that way, so a teacher with
// one mouse need not drag.
Item {
    id: cue
    property Flickable flickable
    property bool atBottom: true
    readonly property bool more: flickable !== null
                                 && (atBottom ? flickable.contentY + flickable.height < flickable.contentHeight - 1
                                              : flickable.contentY > 1)
    readonly property color tone: "#43F6D5"

    visible: more
    width: S.w(96)
    height: S.h(48)
    x: flickable ? flickable.x + flickable.width - width : 0
    y: !flickable ? 0 : atBottom ? flickable.y + flickable.height - height - S.h(6) : flickable.y + S.h(6)
    z: 2

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.6)
        border.width: Math.max(1, S.w(2))
        border.color: cue.tone
    }
    Shape {
        anchors.centerIn: parent
        width: S.w(30)
        height: S.h(16)
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: cue.tone
            strokeWidth: Math.max(2, S.h(5))
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 0
            startY: cue.atBottom ? 0 : S.h(16)
            PathLine { x: S.w(15); y: cue.atBottom ? S.h(16) : 0 }
            PathLine { x: S.w(30); y: cue.atBottom ? 0 : S.h(16) }
        }
    }
    TapHandler {
        onTapped: {
            if (!cue.flickable)
                return;
            const f = cue.flickable;
            const step = f.height * 0.8 * (cue.atBottom ? 1 : -1);
            scroll.to = Math.max(0, Math.min(f.contentHeight - f.height, f.contentY + step));
            scroll.restart();
        }
    }
    NumberAnimation {
        id: scroll
        target: cue.flickable
        property: "contentY"
        duration: 300
        easing.type: Easing.InOutQuad
    }
}
