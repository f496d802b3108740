import QtQuick
import Quorin 1.0

// One cell of the countdown display: the lit digits over faint "8"s, so the unlit segments of a seven-segment
// display show behind them. A cell holding more than one digit (100 minutes and more) grows to fit them.
Rectangle {
    id: cell
    property string digit: "0"

    readonly property real margin: S.w(14)
    width: Math.max(S.w(129), lit.implicitWidth + 2 * margin)
    height: S.h(247)
    radius: S.r(15)
    color: Qt.rgba(0, 0, 0, 38 / 255)

    Text {
        anchors.centerIn: parent
        text: "8".repeat(Math.max(1, cell.digit.length))
        color: Qt.rgba(1, 1, 1, 26 / 255)
        font.family: "DIGITA"
        font.pixelSize: S.fs(126)
    }
    Text {
        id: lit
        objectName: "timerDigitText"
        anchors.centerIn: parent
        text: cell.digit
        color: "#D9FF10"
        font.family: "DIGITA"
        font.pixelSize: S.fs(126)
    }
}
