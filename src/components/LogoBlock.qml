import QtQuick
import Quorin 1.0

// The product logo in the top right corner of the sign-in and home screens.
Image {
    anchors.top: parent.top
    anchors.topMargin: S.h(62)
    anchors.right: parent.right
    anchors.rightMargin: S.w(110)
    width: S.w(251)
    height: S.h(69)
    source: "qrc:/assets/images/quorin_logo.png"
    fillMode: Image.PreserveAspectFit
    horizontalAlignment: Image.AlignRight
    smooth: true
    // Decoded at the size it is shown, so it needs no mipmaps: the software renderer's first
    // mipmap generation compiles its blitting shaders, over 100 ms of the screen's first frame.
    sourceSize: Qt.size(width, height)
}
