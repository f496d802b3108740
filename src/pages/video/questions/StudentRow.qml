import QtQuick
import Quorin 1.0

// One student of the question screen's list: the current student framed and in the accent colour, the others on a
// faint card with their answer status as icon and coloured label.
Item {
    id: row
    property int number: 0
    property string name: ""
    property bool current: false
    property int status: 0
    property string label: ""
    signal tapped()

    readonly property color accent: "#43F6D5"
    // On the cards' dark glass each label keeps 4.5 : 1: white at 50 % and the red #FF526A did not (2.8 and 1.9 on the
    // light card they had); the red is a lighter one of the same hue.
    readonly property color labelColour: current ? accent
                                         : status === 0 ? Qt.rgba(1, 1, 1, 0.68)
                                         : status === 1 ? "#9FFF0F" : "#FF7A8F"

    objectName: current ? "currentStudentRow" : "studentRow"

    Image {
        visible: row.current
        anchors.right: card.left
        anchors.verticalCenter: card.verticalCenter
        width: S.w(20)
        height: card.height
        source: "qrc:/assets/images/selected_left.png"
        fillMode: Image.PreserveAspectFit
    }
    Image {
        visible: row.current
        anchors.left: card.right
        anchors.verticalCenter: card.verticalCenter
        width: S.w(20)
        height: card.height
        source: "qrc:/assets/images/selected_right.png"
        fillMode: Image.PreserveAspectFit
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: S.w(row.current ? 250 : 220)
        height: S.h(row.current ? 150 : 140)
        radius: S.r(16)
        border.width: row.current ? 2 : 1
        border.color: row.current ? row.accent : Qt.rgba(1, 1, 1, 0.2)
        gradient: row.current ? currentFill : null
        color: row.current ? "transparent" : Qt.rgba(0, 0, 0, 0.3)

        // Dark enough at its top that the name in the accent colour keeps 4.5 : 1.
        Gradient {
            id: currentFill
            GradientStop { position: 0; color: Qt.rgba(0.16, 0.62, 0.54, 0.32) }
            GradientStop { position: 1; color: Qt.rgba(0.04, 0.22, 0.18, 0.55) }
        }

        Rectangle {
            id: badge
            x: S.w(16)
            y: S.h(18)
            width: S.r(44)
            height: width
            radius: width / 2
            gradient: row.current ? badgeFill : null
            color: "white"
            Gradient {
                id: badgeFill
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#2EF1E8" }
                GradientStop { position: 1; color: "#72FFA9" }
            }
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: String(row.number)
                // Dark on the bright badge: white on its cyan gave 1.4 : 1.
                color: row.current ? "#1E2B2A" : "#333333"
                font.family: S.bold
                font.weight: Font.Bold
                font.pixelSize: S.fs(24)
            }
        }
        Text {
            objectName: "studentName"
            anchors.left: badge.right
            anchors.leftMargin: S.w(12)
            anchors.right: parent.right
            anchors.rightMargin: S.w(10)
            anchors.verticalCenter: badge.verticalCenter
            textFormat: Text.PlainText
            text: row.name
            elide: Text.ElideRight
            color: row.current ? row.accent : "white"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(row.current ? 36 : 30)
        }
        Rectangle {
            id: divider
            x: S.w(16)
            width: parent.width - 2 * x
            y: S.h(row.current ? 80 : 76)
            height: 1
            color: row.current ? row.accent : Qt.rgba(1, 1, 1, 0.15)
        }
        Row {
            anchors.top: divider.bottom
            anchors.topMargin: S.h(14)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Image {
                visible: !row.current && row.status !== 0
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                source: row.status === 1 ? "qrc:/assets/images/answer_right.png" : "qrc:/assets/images/answer_wrong.png"
            }
            Text {
                objectName: "studentStatus"
                textFormat: Text.PlainText
                text: row.label
                color: row.labelColour
                font.family: S.regular
                font.pixelSize: S.fs(26)
            }
        }
    }

    TapHandler {
        onTapped: row.tapped()
    }
}
