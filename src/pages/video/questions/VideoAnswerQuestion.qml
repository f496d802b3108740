import QtQuick
import QtQuick.Shapes
import Quorin 1.0
import Quorin.Solution 1.0

// The question screen of an activity segment: the students on the left with the one whose turn it is framed, the
// countdown ring, the counter, the question and its options on the right, the letter tabs on the right edge, the
// result mark over the question and the ranking over everything. The activity (QuestionActivity) decides; this
// view lays out, animates and forwards taps and the two-finger swipe.
Item {
    id: root
    property var controller
    readonly property QuestionActivity activity: controller ? controller.questionActivity : null
    readonly property bool quizShown: activity !== null && activity.notice === ""
    property int screenNumber: 0
    readonly property color accent: "#43F6D5"

    Component.onCompleted: {
        if (activity)
            screenNumber = activity.screenStarted();
        Qt.callLater(scrollToIndex);
    }
    Component.onDestruction: {
        tracker.clear();
        if (activity)
            activity.screenClosed(screenNumber);
    }
    onWidthChanged: Qt.callLater(scrollToIndex)
    onHeightChanged: Qt.callLater(scrollToIndex)

    function scrollToIndex() {
        if (!activity || !controller || studentList.count === 0)
            return;
        var maxOffset = Math.max(0, studentList.contentHeight - studentList.height);
        var target = activity.scrollTarget(controller.memberIndex, studentList.count, S.h(170), maxOffset);
        if (Math.abs(studentList.contentY - target) <= 1)
            return;
        scrollAnimation.to = target;
        scrollAnimation.restart();
    }

    Connections {
        target: root.controller
        function onMemberIndexChanged() { Qt.callLater(root.scrollToIndex) }
    }

    PointerTracker {
        id: tracker
        swipe: TwoFingerSwipe {
            target: root.controller
        }
    }

    Image {
        anchors.fill: parent
        source: "image://wall/assets/images/answer_bg.png"
        fillMode: Image.Stretch
    }

    TouchForwardArea {
        objectName: "questionTouchArea"
        anchors.fill: parent
        onPointerDown: (id, x, y) => tracker.pointerDown(id, x, y)
        onPointerMove: (id, x, y) => tracker.pointerMove(id, x, y)
        onPointerUp: (id, x, y) => tracker.pointerUp(id)
        onPointerCancel: id => tracker.pointerCancel(id)

        // The students.
        Rectangle {
            id: studentColumn
            width: S.w(322)
            height: parent.height
            color: Qt.rgba(1, 1, 1, 0.1)
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Qt.rgba(1, 1, 1, 0.3)
            }
            ListView {
                id: studentList
                objectName: "studentList"
                anchors.fill: parent
                anchors.rightMargin: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.controller ? root.controller.members : []
                delegate: StudentRow {
                    required property int index
                    required property var modelData
                    width: studentList.width
                    height: S.h(170)
                    number: index + 1
                    name: modelData && modelData.name !== undefined ? String(modelData.name) : ""
                    // Nobody's turn while there is no quiz.
                    current: root.quizShown && root.controller !== null && index === root.controller.memberIndex
                    status: root.activity && index < root.activity.statuses.length ? root.activity.statuses[index] : 0
                    label: root.activity ? root.activity.statusLabel(status, current) : ""
                    onTapped: console.log("点击了 " + index)
                }
                NumberAnimation {
                    id: scrollAnimation
                    target: studentList
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.InOutQuad
                }
            }
        }

        // No quiz to run: no students, or no questions.
        Text {
            objectName: "questionNotice"
            visible: !root.quizShown
            x: studentColumn.width
            width: parent.width - studentColumn.width
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.activity ? root.activity.notice : ""
            color: "white"
            font.family: S.bold
            font.pixelSize: S.fs(56)
        }

        // The question.
        Item {
            id: questionArea
            visible: root.quizShown
            x: studentColumn.width + S.w(150)
            width: parent.width - x
            height: parent.height

            Item {
                id: ring
                objectName: "countdownRing"
                y: S.h(70)
                width: S.w(80)
                height: S.w(80)
                readonly property real ratio: root.activity ? root.activity.countdownRatio : 0
                readonly property color tone: root.activity && !root.activity.countdownLow ? root.accent : "red"
                Shape {
                    anchors.fill: parent
                    layer.enabled: true
                    layer.samples: 4
                    ShapePath {
                        strokeColor: Qt.rgba(1, 1, 1, 0.24)
                        strokeWidth: S.w(6)
                        fillColor: "transparent"
                        PathAngleArc {
                            centerX: ring.width / 2
                            centerY: ring.height / 2
                            radiusX: (ring.width - S.w(6)) / 2
                            radiusY: radiusX
                            startAngle: 0
                            sweepAngle: 360
                        }
                    }
                    ShapePath {
                        strokeColor: ring.tone
                        strokeWidth: S.w(6)
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        PathAngleArc {
                            centerX: ring.width / 2
                            centerY: ring.height / 2
                            radiusX: (ring.width - S.w(6)) / 2
                            radiusY: radiusX
                            startAngle: -90
                            sweepAngle: 360 * ring.ratio
                        }
                    }
                }
                Text {
                    objectName: "countdownNumber"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: root.controller ? String(root.controller.countdown) : ""
                    color: ring.tone
                    font.family: S.bold
                    font.weight: Font.Bold
                    font.pixelSize: S.fs(32)
                }
            }

            Row {
                id: counter
                objectName: "questionCounter"
                anchors.top: ring.bottom
                anchors.topMargin: S.h(10)
                Text {
                    anchors.baseline: total.baseline
                    textFormat: Text.PlainText
                    text: root.controller ? String(root.controller.questionIndex + 1) : ""
                    color: root.accent
                    font.family: S.bold
                    font.weight: Font.Bold
                    font.pixelSize: S.fs(60)
                }
                Text {
                    id: total
                    textFormat: Text.PlainText
                    text: "/" + (root.controller ? root.controller.questionCount : 0)
                    color: Qt.rgba(1, 1, 1, 0.5)
                    font.family: S.regular
                    font.pixelSize: S.fs(32)
                }
            }

            // The caption above, the options below. Caption and options are laid out on the design surface and
            // drawn at the window's scale, pictures and tables included. Every option stays in view: when both do
            // not fit, the caption gives up room first, shrinking down to three fifths of its size and then
            // scrolling on its own; only options that fill the area by themselves scroll too. A cue shows
            // whichever part has more above or below.
            Item {
                id: stage
                objectName: "questionStage"
                anchors.top: counter.bottom
                anchors.topMargin: S.h(20)
                anchors.bottom: parent.bottom
                width: questionArea.width - S.w(200)
                // What the options need, and the least room the caption keeps however many options there are.
                readonly property real optionsNeed: optionsColumn.height + S.h(40)
                readonly property real captionRoom: Math.max(height * 0.3, height - optionsNeed)

                Flickable {
                    id: captionScroll
                    objectName: "captionArea"
                    width: parent.width
                    height: Math.min(captionView.implicitHeight, stage.captionRoom)
                    clip: true
                    contentWidth: width
                    contentHeight: captionView.implicitHeight
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    SolutionHtmlWidget {
                        id: captionView
                        objectName: "questionCaption"
                        width: captionScroll.width
                        height: implicitHeight
                        content: root.activity ? root.activity.caption : ""
                        color: "white"
                        fontSize: 56
                        lineHeight: 1.6
                        fontFamily: S.regular
                        designWidthFactor: 1
                        zoom: S.fsf
                        minZoom: S.fsf * 0.6
                        fitHeight: stage.captionRoom
                    }
                }
                ScrollCue {
                    objectName: "captionMoreBelow"
                    flickable: captionScroll
                    atBottom: true
                }
                ScrollCue {
                    objectName: "captionMoreAbove"
                    flickable: captionScroll
                    atBottom: false
                }

                Flickable {
                    id: optionsScroll
                    objectName: "optionsArea"
                    y: captionScroll.height
                    width: parent.width
                    height: stage.height - captionScroll.height
                    clip: true
                    contentWidth: width
                    contentHeight: optionsColumn.height + S.h(40)
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: optionsColumn
                        width: optionsScroll.width
                        Repeater {
                            model: root.activity ? root.activity.optionLines : []
                            delegate: Item {
                                id: optionSlot
                                required property var modelData
                                width: optionsColumn.width
                                height: line.implicitHeight + S.h(30)
                                SolutionHtmlWidget {
                                    id: line
                                    objectName: "optionLine"
                                    y: S.h(15)
                                    width: parent.width
                                    height: implicitHeight
                                    content: optionSlot.modelData
                                    color: "white"
                                    fontSize: 56
                                    lineHeight: 1.1
                                    fontFamily: S.regular
                                    designWidthFactor: 1
                                    zoom: S.fsf
                                }
                            }
                        }
                    }
                }
                ScrollCue {
                    objectName: "optionsMoreBelow"
                    flickable: optionsScroll
                    atBottom: true
                }
                ScrollCue {
                    objectName: "optionsMoreAbove"
                    flickable: optionsScroll
                    atBottom: false
                }

                // Each question starts at its top.
                Connections {
                    target: root.activity
                    function onCurrentQuestionChanged() {
                        captionScroll.contentY = 0;
                        optionsScroll.contentY = 0;
                    }
                }
            }

            // Result mark, centred over the area that leaves 200 pixels free at the bottom.
            Image {
                id: mark
                objectName: "resultMark"
                property real progress: 0
                x: (questionArea.width - width) / 2
                y: (questionArea.height - 200 - height) / 2
                width: S.w(806)
                height: S.h(340)
                // The feedback last given, kept while the mark fades out (the activity is back at 0 by then, which
                // would otherwise flash "wrong" after a right answer). A turn whose time ran out is not a wrong
                // answer: it has a look of its own.
                property int kind: 2
                source: kind === 1 ? "qrc:/assets/images/answer_result_right.png"
                                   : kind === 3 ? "qrc:/assets/images/answer_result_timeout.png"
                                                : "qrc:/assets/images/answer_result_wrong.png"
                opacity: root.activity && root.activity.showResultMark ? 1 : 0
                visible: opacity > 0
                rotation: 360 * progress
                scale: progress
                Behavior on opacity {
                    NumberAnimation { duration: 200 }
                }
                NumberAnimation {
                    id: spin
                    target: mark
                    property: "progress"
                    from: 0
                    to: 1
                    duration: 500
                    easing.type: Easing.OutBack
                }
                Connections {
                    target: root.activity
                    function onMarkSerialChanged() { spin.restart() }
                    function onRightOrWrongChanged() {
                        if (root.activity.rightOrWrong !== 0)
                            mark.kind = root.activity.rightOrWrong;
                    }
                }
                Component.onCompleted: if (root.activity && root.activity.rightOrWrong !== 0) kind = root.activity.rightOrWrong
            }
        }

        // Letter tabs on the right edge, 20 above the bottom, at most 300 high.
        ListView {
            id: letterColumn
            objectName: "letterTabs"
            visible: root.quizShown
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: S.w(150)
            height: Math.min(contentHeight, S.h(300))
            spacing: S.h(10)
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: root.activity ? root.activity.optionLetters : []
            delegate: Item {
                id: letterTab
                required property var modelData
                required property int index
                objectName: "letterTab_" + modelData
                // Its taps answer; they are no page taps.
                readonly property bool ownsTaps: true
                width: letterColumn.width
                height: S.h(64)
                // Curved on the left only: the right half of the rounding is under the screen's edge. Light glass
                // over a dark veil: white at 30 % alone left the white letter at 4.2 : 1 over the wave.
                Rectangle {
                    width: parent.width + radius
                    height: parent.height
                    radius: S.r(32)
                    color: Qt.rgba(0, 0, 0, 0.25)
                }
                Rectangle {
                    width: parent.width + radius
                    height: parent.height
                    radius: S.r(32)
                    color: Qt.rgba(1, 1, 1, 0.2)
                }
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: letterTab.modelData
                    color: "white"
                    font.family: S.bold
                    font.weight: Font.Bold
                    font.pixelSize: S.fs(40)
                }
                TapHandler {
                    onTapped: root.activity.tapOption(letterTab.index)
                }
            }
        }
    }

    // The ranking, over everything, while the activity is over.
    Loader {
        anchors.fill: parent
        active: root.controller ? root.controller.showAnswerResult : false
        sourceComponent: AnswerQuestionResult {
            controller: root.controller
        }
    }
}
