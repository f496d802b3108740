import QtQuick
import Quorin 1.0

// One row of the schedule list: a day heading, or a class card with its gap below.
Item {
    id: row
    signal tapped()
    height: S.h(row.rowHeight)

    // The schedule model's roles.
    required property int index
    required property string kind
    required property string heading
    required property string timeText
    required property string ab
    required property int difficulty
    required property string title
    required property bool running
    required property bool over
    required property real rowHeight

    readonly property bool isDay: row.kind === "day"

    Text {
        objectName: "dayHeading"
        visible: row.isDay
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(14)
        textFormat: Text.PlainText
        text: row.isDay ? row.heading : ""
        color: "white"
        font.family: S.bold
        font.weight: Font.Bold
        font.pixelSize: S.fs(24)
    }

    Rectangle {
        id: card
        objectName: "classCard"
        visible: !row.isDay
        width: parent.width
        height: S.h(80)
        radius: S.r(14)
        color: row.running ? "#FFF8FA" : "white"
        border.width: row.running ? S.r(4) : 0
        border.color: S.accent

        Text {
            id: timeText
            anchors.left: parent.left
            anchors.leftMargin: S.w(30)
            anchors.verticalCenter: parent.verticalCenter
            width: S.w(150)
            textFormat: Text.PlainText
            text: row.isDay ? "" : row.timeText
            color: row.running ? S.accentOnLight : "black"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(22)
        }

        Column {
            id: middle
            anchors.left: timeText.right
            anchors.leftMargin: S.w(10)
            anchors.verticalCenter: parent.verticalCenter
            width: S.w(280)
            spacing: S.h(6)
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: row.isDay ? "" : row.ab
                color: "#333333"
                font.family: S.regular
                font.pixelSize: S.fsText(18)
                elide: Text.ElideRight
            }
            Row {
                objectName: "peppers"
                visible: !row.isDay && row.difficulty > 0
                width: S.w(90)
                height: S.r(15)
                spacing: S.w(3)
                clip: true
                Repeater {
                    model: row.isDay ? 0 : row.difficulty
                    Image {
                        width: S.r(15)
                        height: S.r(15)
                        source: "qrc:/assets/images/red_pepper.png"
                        smooth: true
                        mipmap: true
                    }
                }
            }
        }

        Column {
            anchors.left: middle.right
            anchors.leftMargin: S.w(20)
            anchors.right: arrow.visible ? arrow.left : parent.right
            anchors.rightMargin: S.w(30)
            anchors.verticalCenter: parent.verticalCenter
            spacing: S.h(4)
            Text {
                objectName: "classTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: row.isDay ? "" : row.title
                color: "black"
                font.family: S.regular
                font.pixelSize: S.fs(22)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                visible: !row.isDay && row.over
                text: "课程完成"
                // Faint beside the title, but 4.5 : 1 on the white card (black at 40 % gave 2.8 : 1).
                color: Qt.rgba(0, 0, 0, 0.56)
                font.family: S.regular
                font.pixelSize: S.fsText(16)
            }
        }

        Image {
            id: arrow
            visible: !row.isDay && row.running
            anchors.right: parent.right
            anchors.rightMargin: S.w(30)
            anchors.verticalCenter: parent.verticalCenter
            width: S.r(28)
            height: S.r(28)
            source: "qrc:/assets/images/red_arrow_right.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }

        MouseArea {
            anchors.fill: parent
            enabled: !row.isDay
            onClicked: row.tapped()
        }
    }

    // The "complete" stamp overlaps the card's lower edge.
    Image {
        objectName: "completeStamp"
        visible: !row.isDay && row.over
        x: S.w(670)
        y: card.height + S.h(12) - height
        width: S.w(76)
        height: S.h(60)
        source: "qrc:/assets/images/complete_icon.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
