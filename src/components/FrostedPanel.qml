import QtQuick
import Quorin 1.0

// A translucent card over a blurred copy of what lies behind it (`backdrop`, an item that
// does not contain this panel). Children go on top of the frosting.
Item {
    id: root
    property Item backdrop
    property real radius: S.r(16)
    property color fillColor: Qt.rgba(1, 1, 1, 0x59 / 255)
    // Laid over the blur under the fill: darkens what shows through (transparent: nothing).
    property color shadeColor: "transparent"
    property color borderColor: Qt.rgba(1, 1, 1, 0x30 / 255)
    property real borderWidth: S.w(1)
    // Gaussian sigma in design units, as the blur is specified.
    property real sigma: 27
    // How often (ms) the frosting is re-made; 0 re-makes it whenever the backdrop changes.
    // Over a backdrop that changes every frame but only slowly (a photograph zooming for
    // 20 s), a few times a second looks the same under a blur this wide and saves the three
    // offscreen passes on every other frame.
    property int refreshInterval: 0
    default property alias content: contentArea.data

    // Where this panel lies on the backdrop; re-read whenever the layout moves it.
    readonly property point origin: {
        void (x + y + width + height + S.wf + S.hf);
        if (!backdrop || !parent)
            return Qt.point(0, 0);
        return parent.mapToItem(backdrop, x, y);
    }

    // The frosting is made at a quarter of the panel's resolution and scaled up: under a blur
    // this wide the detail lost is invisible, and it costs a sixteenth of the full-size work.
    readonly property real reduction: 4
    Item {
        id: lowRes
        width: root.width / root.reduction
        height: root.height / root.reduction
        scale: root.reduction
        transformOrigin: Item.TopLeft

        ShaderEffectSource {
            id: backdropTexture
            anchors.fill: parent
            visible: false
            sourceItem: root.backdrop
            sourceRect: Qt.rect(root.origin.x, root.origin.y, root.width, root.height)
            textureSize: Qt.size(Math.max(1, Math.ceil(lowRes.width)), Math.max(1, Math.ceil(lowRes.height)))
            live: root.refreshInterval <= 0
            // A moved or resized panel is re-frosted at once, not at the next refresh.
            onSourceRectChanged: if (!live) scheduleUpdate()
            onTextureSizeChanged: if (!live) scheduleUpdate()
        }
        // Only the look depends on it, like an animation: not a timer of the program's rules.
        Timer {
            interval: Math.max(1, root.refreshInterval)
            repeat: true
            running: root.refreshInterval > 0 && root.visible
            onTriggered: backdropTexture.scheduleUpdate()
        }
        Frosting {
            anchors.fill: parent
            source: backdropTexture
            textureSize: backdropTexture.textureSize
            deviation: S.w(root.sigma) / root.reduction
            cornerRadius: root.radius / root.reduction
            pixelSize: 1 / root.reduction
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        visible: root.shadeColor.a > 0
        color: root.shadeColor
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fillColor
        border.width: root.borderWidth
        border.color: root.borderColor
    }
    Item {
        id: contentArea
        anchors.fill: parent
    }
}
