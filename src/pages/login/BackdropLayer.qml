import QtQuick

// One photograph layer of the sign-in background. A run zooms it from 1.0 to 1.5 over 20 s
// and fades it out over the last quarter; the timeline says when a run starts and resets.
Image {
    id: root
    anchors.fill: parent
    fillMode: Image.PreserveAspectCrop
    smooth: true
    // Six pictures take turns; one let go is not wanted again for a minute.
    cache: false
    // The picture this layer shows on its next or current run, and whether it is held now: a
    // layer lying idle beneath the other lets its picture go (8 MB as a texture) and takes it
    // up again, decoded off the UI thread, a few seconds before its run begins.
    property url picture
    property bool held: true
    source: held ? picture : ""
    // The layer on screen at start decodes its first picture at once, so the screen never opens
    // on an empty layer; every other load happens off the UI thread (a 1920 × 1080 PNG decoded
    // on the UI thread holds up the frames of every swap).
    property bool firstOnScreen: false
    property bool loadedOnce: false
    asynchronous: loadedOnce || !firstOnScreen
    onStatusChanged: if (status === Image.Ready) loadedOnce = true

    // The run's position, 0..1; scale and opacity follow from it through the given curves.
    property real t: 0
    property var scaleOf
    property var opacityOf
    scale: scaleOf ? scaleOf(t) : 1
    opacity: opacityOf ? opacityOf(t) : 1

    function run() { driver.restart() }
    function reset() { driver.stop(); t = 0 }

    NumberAnimation {
        id: driver
        target: root
        property: "t"
        from: 0
        to: 1
        duration: 20000
    }
}
