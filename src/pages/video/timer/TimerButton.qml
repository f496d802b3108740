import QtQuick
import Quorin 1.0

// A round 62 × 62 button of the timer panel.
Image {
    id: button
    signal tapped()
    width: S.w(62)
    height: S.w(62)
    smooth: true
    mipmap: true
    TapHandler {
        onTapped: button.tapped()
    }
}
