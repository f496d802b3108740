import QtQuick
import Quorin 1.0

// The copyright line and, once the campus is known, the authorisation line under it (the
// sign-in panel and the home screen's profile card).
Column {
    id: root
    // The authorised campus label; the second line is shown only when it is not empty.
    property string site
    // objectName of the authorisation line, for tests that look for it.
    property alias authorizationName: authorization.objectName
    spacing: S.h(10)

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Quorin双师课堂 版权所有"
        color: "white"
        font.family: S.regular
        font.pixelSize: S.fs(20)
        wrapMode: Text.Wrap
    }
    Text {
        id: authorization
        visible: root.site.length > 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.site.length > 0 ? "授权" + root.site + "使用，侵权必究" : ""
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0xB3 / 255)
        font.family: S.regular
        font.pixelSize: S.fs(18)
        wrapMode: Text.Wrap
    }
}
