import QtQuick

// A Gaussian blur of `source` (a texture provider, usually a hidden ShaderEffectSource), cut to
// a rounded rectangle the size of this item. Passes of one shader compiled with the program:
// nothing is generated or compiled when a screen first shows it.
Item {
    id: root
    property Item source
    // Sigma and the kernel's half-width, both in texels of the source.
    property real deviation: 4
    property real reach: Math.ceil(deviation * 2)
    // In this item's own units, as is the size of one screen pixel (smaller under a scale-up).
    property real cornerRadius: 0
    property real pixelSize: 1
    // The source's texture size: the first pass renders at it.
    property size textureSize: Qt.size(Math.max(1, width), Math.max(1, height))

    ShaderEffect {
        id: across
        anchors.fill: parent
        visible: false
        property Item src: root.source
        property vector2d texelStep: Qt.vector2d(1 / Math.max(1, root.textureSize.width), 0)
        property real deviation: root.deviation
        property real reach: root.reach
        property vector2d itemSize: Qt.vector2d(width, height)
        property real cornerRadius: 0
        property real pixelSize: 1
        fragmentShader: "qrc:/shaders/frosting.frag.qsb"
    }
    ShaderEffectSource {
        id: acrossTexture
        anchors.fill: parent
        visible: false
        hideSource: true
        sourceItem: across
        textureSize: root.textureSize
    }
    ShaderEffect {
        id: down
        anchors.fill: parent
        visible: false
        property Item src: acrossTexture
        property vector2d texelStep: Qt.vector2d(0, 1 / Math.max(1, root.textureSize.height))
        property real deviation: root.deviation
        property real reach: root.reach
        property vector2d itemSize: Qt.vector2d(width, height)
        property real cornerRadius: 0
        property real pixelSize: 1
        fragmentShader: "qrc:/shaders/frosting.frag.qsb"
    }
    // Both passes stay at the source's resolution and are re-made only when the source
    // changes. On screen, every frame, only one look-up per pixel is left: the blurred
    // texture scaled up and cut to the rounded corners (a reach of 0 is a single tap). Run on
    // screen, the second pass cost dozens of look-ups per screen pixel on every frame.
    ShaderEffectSource {
        id: downTexture
        anchors.fill: parent
        visible: false
        hideSource: true
        sourceItem: down
        textureSize: root.textureSize
    }
    ShaderEffect {
        anchors.fill: parent
        property Item src: downTexture
        property vector2d texelStep: Qt.vector2d(0, 0)
        property real deviation: 1
        property real reach: 0
        property vector2d itemSize: Qt.vector2d(width, height)
        property real cornerRadius: root.cornerRadius
        property real pixelSize: root.pixelSize
        fragmentShader: "qrc:/shaders/frosting.frag.qsb"
    }
}
