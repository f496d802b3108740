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

    // Chinese may break between any two characters; a word joiner (U+2060) between the characters of a word keeps
    // the line from breaking inside it ("使" at the end of one line, "用" at the start of the next).
    function keepTogether(word) {
        return word.split("").join("\u2060");
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Quorin双师课堂 版权所有"
        color: "white"
        font.family: S.regular
        font.pixelSize: S.fsText(20)
        wrapMode: Text.Wrap
    }
    Text {
        id: authorization
        visible: root.site.length > 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.site.length > 0
              ? root.keepTogether("授权") + root.site + root.keepTogether("使用") + "，" + root.keepTogether("侵权必究")
              : ""
        textFormat: Text.PlainText
        // Fainter than the line above it, but bright on the card that darkens the photograph.
        color: Qt.rgba(1, 1, 1, 0xCC / 255)
        font.family: S.regular
        font.pixelSize: S.fsText(18)
        wrapMode: Text.Wrap
    }
}
