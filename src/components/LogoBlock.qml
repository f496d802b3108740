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
    mipmap: true
}
