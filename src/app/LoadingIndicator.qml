import QtQuick
import Quorin 1.0

// The overlay loading indicator shared by every page. It is read from the back of a classroom: the animated picture
// scaled up from its 53 × 38, and under it what is loading (the lesson's name when the one who raised it gave it).
Item {
    id: root
    visible: Loading.visible
    z: 10

    Rectangle {
        objectName: "loadingCard"
        anchors.centerIn: parent
        width: Math.min(root.width - S.w(120), Math.max(S.w(560), caption.implicitWidth + S.w(80)))
        height: column.height + S.h(48) * 2
        radius: S.r(24)
        color: Qt.rgba(0, 0, 0, 0.78)

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - S.w(80)
            spacing: S.h(24)

            AnimatedImage {
                objectName: "loadingPicture"
                anchors.horizontalCenter: parent.horizontalCenter
                // 53 × 38 scaled to fit its box.
                width: S.r(212)
                height: S.r(152)
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/images/gif/loading.gif"
                playing: root.visible
            }
            Text {
                objectName: "loadingTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "正在打开课程"
                color: Qt.rgba(1, 1, 1, 0.8)
                font.family: S.regular
                font.pixelSize: S.fsText(28)
            }
            Text {
                id: caption
                objectName: "loadingCaption"
                visible: text.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: Loading.caption
                color: "white"
                font.family: S.bold
                font.weight: Font.Bold
                font.pixelSize: S.fsText(40)
            }
        }
    }
}
