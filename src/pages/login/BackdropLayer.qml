import QtQuick

// One photograph layer of the sign-in background. A run zooms it from 1.0 to 1.5 over 20 s
// and fades it out over the last quarter; the timeline says when a run starts and resets.
Image {
    id: root
    anchors.fill: parent
    fillMode: Image.PreserveAspectCrop
    smooth: true
    cache: true
    // The first picture is decoded at once so the screen never opens on an empty layer; each
    // later one is decoded off the UI thread while its layer lies hidden beneath the other
    // (a 1920 × 1080 PNG decoded on the UI thread holds up the frames of every swap).
    property bool loadedOnce: false
    asynchronous: loadedOnce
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
