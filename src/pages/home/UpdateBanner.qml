import QtQuick
import Quorin 1.0
import "../../components"

// The pending self-update: version, download progress and the way to the update dialog.
// The controller decides what a tap does.
Rectangle {
    id: root
    property var controller
    // Complete and verified: a bar at its end is not enough (the check or the move may have failed).
    readonly property bool done: controller !== null && controller !== undefined && controller.isDownloadCompleted
    width: S.w(370) + S.w(24) * 2
    height: content.height + S.h(18) * 2
    radius: S.r(15)
    color: Qt.rgba(0, 0, 0, 0.3)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.6)

    MouseArea {
        anchors.fill: parent
        onClicked: root.controller.bannerTapped(false)
    }

    Column {
        id: content
        x: S.w(24)
        y: S.h(18)
        width: S.w(370)
        spacing: S.h(12)

        Item {
            width: parent.width
            height: Math.max(lines.height, button.height)
            Column {
                id: lines
                spacing: S.h(6)
                Row {
                    spacing: S.w(6)
                    Text {
                        textFormat: Text.PlainText
                        text: "已有更新  版本：" + (root.controller && root.controller.versionInfo.version !== undefined
                                                 ? root.controller.versionInfo.version : "")
                        color: "white"
                        font.family: S.regular
                        font.pixelSize: S.fsText(18)
                    }
                    Text {
                        text: "›"
                        color: "white"
                        font.family: S.bold
                        font.pixelSize: S.fs(20)
                    }
                }
                Text {
                    objectName: "updateBannerStatus"
                    textFormat: Text.PlainText
                    text: !root.controller ? "" : root.done
                          ? "下载已完成"
                          : "已下载" + root.controller.downloadedMb + "/" + root.controller.totalMb + "MB"
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font.family: S.regular
                    font.pixelSize: S.fsText(16)
                }
            }
            GradientButton {
                id: button
                objectName: "updateBannerButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: S.w(100)
                height: S.h(38)
                radius: S.r(19)
                lit: root.done
                text: root.done ? "去更新" : "下载中"
                fontSize: 18
                onClicked: root.controller.bannerTapped(true)
            }
        }

        Rectangle {
            width: S.w(370)
            height: S.h(3)
            color: Qt.rgba(1, 1, 1, 0.3)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, root.controller ? root.controller.progress : 0))
                height: parent.height
                color: S.accent
            }
        }
    }
}
