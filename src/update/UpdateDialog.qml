import QtQuick
import Quorin 1.0
import "../components"

// The update prompt's look: a frosted box with the version, its release note and the update
// button. What a tap does, when the close mark shows and when the button is live are decided by
// the C++ UpdateDialog. Sizes are plain logical pixels, not design units.
Item {
    id: root
    objectName: "updateDialog"
    anchors.fill: parent

    property var dialog
    property Item backdrop

    readonly property bool ready: dialog ? dialog.ready : false

    // Back and Escape never close the prompt.
    focus: true
    Keys.onPressed: event => event.accepted = true

    // The barrier dims the page and takes every tap without closing anything.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea { anchors.fill: parent }
    }

    FrostedPanel {
        id: box
        objectName: "updateDialogBox"
        anchors.centerIn: parent
        width: 400
        height: column.y + column.height + 30
        backdrop: root.backdrop
        // FrostedPanel takes its sigma in design units; this one is in logical pixels.
        sigma: 10 / S.wf
        radius: 20
        // The page behind is seen through the dimmed barrier, folded into this one layer over the blur. A white
        // frosting (white at 30 % over the barrier) would leave the box at 62 % grey over the schedule's white
        // cards, under white text (2.7 : 1); this darker glass keeps it between 18 % and 36 % grey whatever lies
        // behind, so the title and the note stay above 6.5 : 1.
        fillColor: Qt.rgba(56 / 255, 56 / 255, 56 / 255, 0.82)
        borderWidth: 0

        // Taps on the box are not taps on the barrier.
        MouseArea { anchors.fill: parent }

        Image {
            id: picture
            objectName: "updateDialogPicture"
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            width: 197
            height: 137
            source: "qrc:/assets/images/version/version_bg.png"
            fillMode: Image.PreserveAspectCrop
            smooth: true
            mipmap: true
        }

        Image {
            objectName: "updateDialogClose"
            anchors.top: parent.top
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            width: 20
            height: 20
            source: "qrc:/assets/images/version/version_close.png"
            smooth: true
            mipmap: true
            visible: root.dialog ? root.dialog.closeVisible : false
            MouseArea {
                anchors.fill: parent
                anchors.margins: -10
                onClicked: root.dialog.closeTapped()
            }
        }

        Column {
            id: column
            x: 0
            y: 30
            width: parent.width

            Text {
                objectName: "updateDialogTitle"
                x: 30
                text: "发现新版本"
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: 22
            }
            Item { width: 1; height: 10 }
            FrostedPanel {
                id: version
                objectName: "updateDialogVersion"
                x: 30
                width: 80
                height: 20
                backdrop: root.backdrop
                sigma: 5 / S.wf
                radius: 5
                // White at 10 % over the box's own look (see the box's fill), in one layer: at most 42 % grey.
                fillColor: Qt.rgba(80 / 255, 80 / 255, 80 / 255, 0.838)
                borderWidth: 0
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    text: root.dialog ? root.dialog.version : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    // Opaque: white at 70 % over the chip would fall to about 3.5 : 1.
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
            // The note starts below the corner picture: over the cloud its lines could not be read.
            Item {
                width: 1
                height: Math.max(16, picture.y + picture.height + 10 - (column.y + version.y + version.height))
            }
            Text {
                objectName: "updateDialogNote"
                x: 30
                width: parent.width - 60
                text: root.dialog ? root.dialog.remindWord : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                // Above the 12 of the design: the note is what the teacher reads to decide.
                font.pixelSize: 14
                lineHeight: 1.2
            }
            Item { width: 1; height: 24 }
            // The whole row answers a tap, not only the button.
            Item {
                objectName: "updateDialogButtonRow"
                width: parent.width
                height: 42
                Rectangle {
                    objectName: "updateDialogButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 164
                    height: 42
                    radius: 21
                    // A grey that keeps the white label at 5 : 1 (the common mid grey gives 3.9 : 1).
                    color: "#707070"
                    // A gradient switched on by a binding to a Gradient declared beside it is never
                    // drawn (Qt 6.4): the live look is a layer of its own.
                    Rectangle {
                        objectName: "updateDialogButtonLive"
                        anchors.fill: parent
                        radius: parent.radius
                        visible: root.ready
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#FF6F83" }
                            GradientStop { position: 1; color: "#FF3854" }
                        }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "立即更新"
                        color: "white"
                        font.pixelSize: 20
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.dialog.buttonTapped()
                }
            }
        }
    }
}
