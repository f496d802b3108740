import QtQuick
import Quorin 1.0

// The slide view: in slide mode a video segment is shown as its slide picture, scrollable when
// it is taller than the screen, with the slide-mode title animation and the lesson logo. Two
// fingers moving sideways step through the lesson; taps belong to the lesson screen.
Item {
    id: root
    property var controller

    Component.onDestruction: tracker.clear()

    PointerTracker {
        id: tracker
        swipe: TwoFingerSwipe {
            target: root.controller
        }
    }

    Image {
        anchors.fill: parent
        source: "image://wall/assets/images/ppt_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    TouchForwardArea {
        objectName: "slideTouchArea"
        anchors.fill: parent
        onPointerDown: (id, x, y) => tracker.pointerDown(id, x, y)
        onPointerMove: (id, x, y) => tracker.pointerMove(id, x, y)
        onPointerUp: (id, x, y) => tracker.pointerUp(id)
        onPointerCancel: id => tracker.pointerCancel(id)

        Flickable {
            id: slideArea
            objectName: "slideArea"
            anchors.fill: parent
            anchors.leftMargin: S.w(50)
            anchors.rightMargin: S.w(50)
            anchors.topMargin: S.h(170)
            anchors.bottomMargin: S.h(10)
            clip: true
            contentWidth: width
            contentHeight: slide.height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds

            Image {
                id: slide
                objectName: "slideImage"
                width: slideArea.width
                height: implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0
                // The slide fetched ahead onto the disk, when it is there: slide mode works through a network drop.
                source: root.controller ? root.controller.mediaSource(root.controller.imageUrl) : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                smooth: true
                mipmap: true
            }
        }
    }

    VideoGifWidget {
        objectName: "titleIconPpt"
        visible: root.controller ? root.controller.showTitleIconPpt && root.controller.titleIconPpt !== "" : false
        x: S.w(40)
        y: S.h(70)
        width: S.w(290)
        height: S.w(100)
        name: root.controller ? root.controller.titleIconPpt : ""
    }

    Image {
        objectName: "slideLogo"
        anchors.right: parent.right
        anchors.rightMargin: S.w(60)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(20)
        width: S.w(215)
        height: S.h(122)
        source: "qrc:/assets/images/lesson_logo.png"
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: Image.AlignRight
        smooth: true
        mipmap: true
    }
}
