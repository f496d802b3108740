import QtQuick
import Quorin 1.0

// One toast: springs in over the first second, fades out over the last one. It takes no
// input, so taps reach the page below.
Item {
    id: root
    height: body.height
    enabled: false

    // Room kept between the message and the box's edges when the message needs more than the
    // box's own height.
    readonly property real sidePadding: 16
    readonly property real endPadding: 14

    // The toast model's roles.
    required property string message
    required property bool hasBgImage
    required property string background
    required property real boxWidth
    required property real boxHeight
    // Only the newest toast is drawn: a new one replaces this one on the spot they share.
    required property bool shown
    visible: shown

    property real t: 0
    NumberAnimation on t { from: 0; to: 1; duration: 4000; running: true }

    Item {
        id: body
        objectName: "toastBody"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.boxWidth
        // A long message is never cut: it wraps, and the box grows downwards to hold every line.
        height: Math.max(root.boxHeight, messageText.implicitHeight + root.endPadding * 2)
        scale: Curves.elasticOut(Curves.interval(root.t, 0, 0.25), 0.4)
        opacity: 1 - Curves.easeOut(Curves.interval(root.t, 0.75, 1))

        Image {
            anchors.fill: parent
            visible: root.hasBgImage
            source: root.hasBgImage ? root.background : ""
        }
        Rectangle {
            anchors.fill: parent
            visible: !root.hasBgImage
            color: "#80000000"
            radius: S.r(14)
        }
        Text {
            id: messageText
            objectName: "toastMessage"
            anchors.centerIn: parent
            width: parent.width - root.sidePadding * 2
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.message
            color: "white"
            font.family: S.sansBold
            font.weight: Font.Bold
            font.pixelSize: 16
        }
    }
}
