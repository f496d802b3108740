import QtQuick
import Quorin 1.0

// One place of the ranking's podium: the place picture, the student's name and the answer time, rising from one
// own height below with an elastic end after `delay` ms.
Item {
    id: place
    property url picture
    property string name: ""
    property string time: ""
    property int delay: 0
    property real rise: 1

    width: S.w(260)
    height: S.h(320)
    clip: false

    Item {
        id: body
        width: parent.width
        height: parent.height
        y: place.rise * place.height
        opacity: place.rise < 1 ? 1 : 0

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: place.picture
            width: S.w(200)
            height: S.h(190)
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "podiumName"
            anchors.horizontalCenter: parent.horizontalCenter
            y: S.h(200)
            width: S.w(200)
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: place.name
            color: "white"
            font.family: S.bold
            font.pixelSize: S.fs(36)
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: S.h(260)
            spacing: S.w(6)
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: S.w(17)
                height: S.h(20)
                source: "qrc:/assets/images/answer_alarm.png"
            }
            Text {
                objectName: "podiumTime"
                textFormat: Text.PlainText
                text: place.time
                color: "white"
                font.family: S.regular
                font.pixelSize: S.fs(24)
            }
        }
    }

    SequentialAnimation {
        running: true
        PauseAnimation { duration: place.delay }
        NumberAnimation {
            target: place
            property: "rise"
            from: 1
            to: 0
            duration: 1000
            easing.type: Easing.OutElastic
            easing.amplitude: 1
            easing.period: 0.4
        }
    }
}
