import QtQuick
import Quorin 1.0

// The ranking that ends an activity: the three fastest first-try answers on a podium (second, first, third), a
// celebration of decorations and a pulsing backdrop, and the button on to the next segment. The order and the
// time text come from the activity.
Item {
    id: result
    objectName: "answerRanking"
    property var controller
    readonly property QuestionActivity activity: controller ? controller.questionActivity : null
    readonly property var records: controller ? controller.awswerList : []
    // Taps on the ranking and its button are its own, no page taps.
    readonly property bool ownsTaps: true

    Component.onCompleted: if (activity) activity.rankingStarted()
    Component.onDestruction: if (activity) activity.rankingClosed()

    function recordAt(i) { return i < records.length ? records[i] : null }

    // Nothing below is reached while the ranking is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.8)
    }

    Image {
        anchors.fill: parent
        source: "image://wall/assets/images/answer_end.png"
        fillMode: Image.Stretch
        SequentialAnimation on opacity {
            loops: Animation.Infinite
            NumberAnimation { from: 0.1; to: 1.0; duration: 2000 }
            NumberAnimation { from: 1.0; to: 0.1; duration: 2000 }
        }
    }

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        y: S.h(62)
        width: S.w(sourceSize.width)
        height: S.h(sourceSize.height)
        source: "qrc:/assets/images/answer_finish.png"
    }

    SwayingDecoration {
        x: S.w(-10)
        y: parent.height - S.h(193) - height
        width: S.w(229)
        height: S.h(419)
        source: "qrc:/assets/images/end_anima_1.png"
        from: Qt.point(-1, 0)
        pivot: Qt.point(0, S.h(419))
        swayCurve: Easing.Linear
    }
    SwayingDecoration {
        x: S.w(317)
        y: parent.height + S.h(10) - height
        width: S.w(156)
        height: S.h(325)
        source: "qrc:/assets/images/end_anima_3.png"
        from: Qt.point(0, 1)
        pivot: Qt.point(S.w(156), 0)
    }
    SwayingDecoration {
        x: parent.width - S.w(317) - width
        y: parent.height + S.h(10) - height
        width: S.w(192)
        height: S.h(181)
        source: "qrc:/assets/images/end_anima_2.png"
        from: Qt.point(0, 1)
        pivot: Qt.point(S.w(192), 0)
    }
    SwayingDecoration {
        x: parent.width - width
        y: parent.height - S.h(297) - height
        width: S.w(271)
        height: S.h(268)
        source: "qrc:/assets/images/end_anima_4.png"
        from: Qt.point(1, 0)
        pivot: Qt.point(S.w(268), 0)
    }

    Row {
        objectName: "podium"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(150)
        Repeater {
            // Left to right: second, first, third place.
            model: [{ rank: 1, picture: "no_2.png", delay: 800 },
                    { rank: 0, picture: "no_1.png", delay: 1000 },
                    { rank: 2, picture: "no_3.png", delay: 600 }]
            delegate: Item {
                id: podiumSlot
                required property var modelData
                width: place.width
                height: place.height
                readonly property var record: result.recordAt(podiumSlot.modelData.rank)
                PodiumPlace {
                    id: place
                    objectName: "podiumPlace" + (podiumSlot.modelData.rank + 1)
                    visible: podiumSlot.record !== null
                    picture: "qrc:/assets/images/" + podiumSlot.modelData.picture
                    delay: podiumSlot.modelData.delay
                    name: podiumSlot.record ? String(podiumSlot.record.answerName) : ""
                    time: podiumSlot.record && result.activity ? result.activity.formatAnswerTime(podiumSlot.record.answerTime) : ""
                }
            }
        }
    }

    Image {
        objectName: "nextCourseButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(50)
        width: S.w(320)
        height: S.h(80)
        source: "qrc:/assets/images/nex_course.png"
        TapHandler {
            onTapped: result.activity.nextCourse()
        }
    }
}
