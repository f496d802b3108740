import QtQuick
import Quorin 1.0

// The countdown timer panel over the lesson: minutes and seconds in seven-segment cells, a minute more or less,
// start / pause, reset, and (when the teacher opened it) a close button. The count, its sound and where a drag
// may take the panel are the lesson controller's ExerciseCountdown; this view lays out and forwards input.
// It fills the screen so that it can place the panel anywhere on it.
Item {
    id: root
    property var controller
    readonly property var countdown: controller ? controller.exerciseCountdown : null

    // Centred once the panel has been laid out at the screen's size; until then it is not drawn, so it never
    // shows at the corner.
    property bool placed: false
    function place() {
        if (placed || !countdown || width <= 0 || height <= 0)
            return;
        countdown.centre(Qt.size(width, height), Qt.size(panel.width, panel.height));
        placed = true;
    }
    Component.onCompleted: Qt.callLater(place)
    onWidthChanged: Qt.callLater(place)

    // Where the panel is drawn, in its own coordinates: the body and the alarm clock. The rest of its box (above the
    // body left of the clock, right of the body below it) is transparent, and presses there reach what lies below.
    QtObject {
        id: drawn
        function contains(point: point): bool {
            const inBody = point.x >= body.x && point.x < body.x + body.width
                           && point.y >= body.y && point.y < body.y + body.height;
            const inClock = point.x >= clock.x && point.x < clock.x + clock.width
                            && point.y >= clock.y && point.y < clock.y + clock.height;
            return inBody || inClock;
        }
    }

    // Presses on the panel go no further: taps on it are not taps on the lesson.
    MouseArea {
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
        enabled: root.placed
        containmentMask: drawn
        cursorShape: Qt.ArrowCursor
    }

    Item {
        id: panel
        objectName: "timerPanel"
        width: S.w(890)
        height: S.h(639)
        x: root.countdown ? root.countdown.panelOffset.x : 0
        y: root.countdown ? root.countdown.panelOffset.y : 0
        visible: root.placed
        containmentMask: drawn

        DragHandler {
            id: drag
            target: null
            property vector2d last: Qt.vector2d(0, 0)
            onActiveChanged: last = Qt.vector2d(0, 0)
            onTranslationChanged: {
                if (!active || !root.countdown)
                    return;
                root.countdown.dragBy(translation.x - last.x, translation.y - last.y, Qt.size(root.width, root.height),
                                      Qt.size(panel.width, panel.height));
                last = translation;
            }
        }

        Rectangle {
            id: body
            objectName: "timerBody"
            anchors.fill: parent
            anchors.topMargin: S.h(87)
            anchors.rightMargin: S.w(52)
            radius: S.r(10)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)
            gradient: Gradient {
                GradientStop { position: 0; color: "#97B86C" }
                GradientStop { position: 1; color: "#585B5A" }
            }

            Text {
                x: S.w(30)
                y: S.h(30)
                text: "计时器"
                color: "white"
                font.family: "HARMONYOS_REGULAR"
                font.pixelSize: S.fs(40)
            }

            Row {
                id: digitRow
                objectName: "timerDigits"
                y: S.h(150)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: S.w(30)
                readonly property var digits: root.countdown ? root.countdown.digits : ["0", "0", "0", "0"]

                TimerDigit { objectName: "timerCell0"; digit: digitRow.digits[0] }
                TimerDigit { objectName: "timerCell1"; digit: digitRow.digits[1] }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ":"
                    color: "#D9FF10"
                    font.family: "DIGITA"
                    font.pixelSize: S.fs(126)
                }
                TimerDigit { objectName: "timerCell2"; digit: digitRow.digits[2] }
                TimerDigit { objectName: "timerCell3"; digit: digitRow.digits[3] }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: S.h(47)

                TimerButton {
                    objectName: "timerAdd"
                    source: "qrc:/assets/images/time_increase.png"
                    onTapped: root.countdown.addMinute()
                }
                Item { width: S.w(40); height: 1 }
                TimerButton {
                    objectName: "timerSubtract"
                    source: "qrc:/assets/images/time_decrease.png"
                    onTapped: root.countdown.subtractMinute()
                }
                Item { width: S.w(90); height: 1 }
                TimerButton {
                    objectName: "timerPlayPause"
                    source: root.countdown && !root.countdown.isPaused ? "qrc:/assets/images/time_pause.png"
                                                                        : "qrc:/assets/images/time_play.png"
                    onTapped: root.countdown.toggle()
                }
                Item { width: S.w(40); height: 1 }
                TimerButton {
                    objectName: "timerReset"
                    source: "qrc:/assets/images/time_reset.png"
                    onTapped: root.countdown.reset()
                }
            }

            // The tappable area is larger than the cross so a finger finds it.
            Item {
                objectName: "timerClose"
                visible: root.controller ? root.controller.timerClosable : false
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: S.w(32)
                anchors.bottomMargin: S.h(32)
                width: S.w(20) + 2 * S.w(12)
                height: S.h(20) + 2 * S.h(12)
                Image {
                    anchors.fill: parent
                    anchors.leftMargin: S.w(12)
                    anchors.rightMargin: S.w(12)
                    anchors.topMargin: S.h(12)
                    anchors.bottomMargin: S.h(12)
                    source: "qrc:/assets/images/time_close.png"
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                TapHandler {
                    onTapped: root.countdown.close()
                }
            }
        }

        Image {
            id: clock
            objectName: "timerClock"
            anchors.top: parent.top
            anchors.right: parent.right
            width: S.w(235)
            height: S.h(258)
            source: "qrc:/assets/images/alarm_clock.png"
            smooth: true
            mipmap: true
        }
    }
}
