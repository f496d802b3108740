import QtQuick
import Quorin 1.0

// A decoration of the ranking: slides in over 600 ms from one own size away, then sways without end (turned by
// v × 0.4 rad about its pivot and lowered by v × 30, v running −0.05 … 0.05 and back, 1 s each way).
Item {
    id: deco
    property url source
    // Where it slides in from, as a multiple of its own size: (-1, 0) the left, (1, 0) the right, (0, 1) below.
    property point from: Qt.point(0, 1)
    // The sway's pivot, from the picture's centre.
    property point pivot: Qt.point(0, 0)
    property int swayCurve: Easing.InOutQuad
    property real slide: 1
    property real sway: 0

    Image {
        id: picture
        width: deco.width
        height: deco.height
        source: deco.source
        x: deco.from.x * deco.width * deco.slide
        y: deco.from.y * deco.height * deco.slide + deco.sway * 30
        transform: Rotation {
            origin.x: picture.width / 2 + deco.pivot.x
            origin.y: picture.height / 2 + deco.pivot.y
            angle: deco.sway * 0.4 * 180 / Math.PI
        }
    }

    SequentialAnimation {
        running: true
        NumberAnimation {
            target: deco
            property: "slide"
            from: 1
            to: 0
            duration: 600
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
        SequentialAnimation {
            loops: Animation.Infinite
            NumberAnimation { target: deco; property: "sway"; from: -0.05; to: 0.05; duration: 1000; easing.type: deco.swayCurve }
            NumberAnimation { target: deco; property: "sway"; from: 0.05; to: -0.05; duration: 1000; easing.type: deco.swayCurve }
        }
    }
}
