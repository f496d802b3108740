import QtQuick
import Quorin 1.0

// The confirmation dialog's look. Every rule (what a tap does, when it closes) is in the
// C++ CustomDialog; this file draws and animates.
Item {
    id: root
    objectName: "customDialog"
    anchors.fill: parent

    property var dialog
    property Item backdrop

    // The animation driver: 0 -> 1 over 1 s when opening, back to 0 when closing.
    property real t: 0
    readonly property bool reversing: dialog ? dialog.closing : false
    readonly property real dimOpacity: Curves.interval(t, 0, 0.3) * 0.7
    readonly property real panelScale: reversing ? t : Curves.elasticOut(t, 0.8)

    NumberAnimation on t { id: forward; from: 0; to: 1; duration: 1000; running: true }
    NumberAnimation { id: backward; target: root; property: "t"; to: 0 }

    Connections {
        target: root.dialog
        function onClosingChanged() {
            forward.stop();
            backward.duration = root.dialog.reverseDurationMs;
            backward.from = root.t;
            backward.start();
        }
    }

    // Swallow keys so that Escape or back never reach anything that could close us.
    focus: true
    Keys.onPressed: event => event.accepted = true

    Rectangle {
        id: dim
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 100 / 255)
        opacity: root.dimOpacity
        MouseArea {
            anchors.fill: parent
            onClicked: root.dialog.tapOutside()
        }
    }

    Item {
        id: panel
        objectName: "dialogPanel"
        width: S.w(547)
        height: S.h(353)
        anchors.centerIn: parent
        scale: root.panelScale

        // Swallow taps on the panel itself so they do not count as taps outside.
        MouseArea { anchors.fill: parent }

        ShaderEffectSource {
            id: backdropSource
            anchors.fill: parent
            visible: false
            sourceItem: root.backdrop
            sourceRect: root.backdrop ? Qt.rect(panel.x, panel.y, panel.width, panel.height) : Qt.rect(0, 0, 0, 0)
            // Half resolution is invisible under a blur this wide and costs a quarter.
            textureSize: Qt.size(Math.max(1, panel.width / 2), Math.max(1, panel.height / 2))
        }
        Frosting {
            anchors.fill: parent
            source: backdropSource
            textureSize: backdropSource.textureSize
            deviation: 27 / 2
            reach: 32
            cornerRadius: S.r(16)
        }
        // White text needs a dark panel whatever lies behind it: a light frosting (white over the
        // blur) reads as white on white over the schedule's cards. This shade keeps even a white
        // backdrop at 28 % grey (about 9 : 1 for the content) and the cancel button's white pill
        // on it at 42 % (about 5 : 1 for its label).
        Rectangle {
            objectName: "dialogShade"
            anchors.fill: parent
            radius: S.r(16)
            color: S.dialogShade
        }

        Flickable {
            id: contentArea
            x: S.w(10)
            y: S.h(126)
            width: parent.width - x
            height: parent.height - y
            contentHeight: contentText.implicitHeight + buttons.height + S.h(39) + S.h(20)
            clip: true
            Text {
                id: contentText
                objectName: "dialogContent"
                width: contentArea.width - S.w(10)
                textFormat: Text.PlainText
                text: root.dialog ? root.dialog.content : ""
                color: "white"
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: S.regular
                font.pixelSize: S.fs(26)
            }
        }

        Image {
            id: closeMark
            objectName: "dialogClose"
            visible: root.dialog ? !root.dialog.isOnlyConfirm : false
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: S.h(4)
            anchors.rightMargin: S.w(4)
            width: S.w(20)
            height: S.h(20)
            // Drawn white on transparent, as every icon over a dark panel is.
            source: "qrc:/assets/images/close.png"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -S.w(16)
                onClicked: root.dialog.cancel()
            }
        }

        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: S.h(39)
            spacing: S.w(20)

            Rectangle {
                objectName: "dialogCancel"
                visible: root.dialog ? !root.dialog.isOnlyConfirm : false
                width: S.w(164)
                height: S.h(42)
                radius: S.r(30)
                color: Qt.rgba(1, 1, 1, 0.2)
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.dialog ? root.dialog.cancelText : ""
                    color: "white"
                    font.family: S.regular
                    font.pixelSize: S.fs(20)
                }
                MouseArea { anchors.fill: parent; onClicked: root.dialog.cancel() }
            }
            GradientButton {
                objectName: "dialogConfirm"
                width: S.w(164)
                height: S.h(42)
                radius: S.r(30)
                text: root.dialog ? root.dialog.confirmText : ""
                onClicked: root.dialog.confirm()
            }
        }
    }
}
