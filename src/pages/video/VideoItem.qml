import QtQuick
import Quorin 1.0

// The video surface: the player's picture in a rounded 16:9 frame with the lesson's decorations, and every touch
// on it handed to VideoSurfaceGestures (taps, volume / brightness / seek drags, two-finger swipes).
Item {
    id: root
    property var controller
    // The lesson screen's long press, which sees the same fingers (see VideoSurfaceGestures).
    property LessonPageGestures pageGestures: null
    readonly property bool playing: controller ? controller.isPlaying : false
    // Scale-fade animation progress: 0 at rest (play button at half size, opaque), 1 at the end.
    property real feedbackProgress: 0
    property bool feedbackShown: false
    readonly property real feedbackScale: 0.5 + feedbackProgress
    readonly property real feedbackOpacity: 1 - feedbackProgress

    // The page's video output item (see VideoPage), and where it rests while no surface shows it.
    property Item videoOutput
    property Item videoOutputHome
    // The surface's gestures, for the page's keys: space plays and pauses as a double tap here does.
    readonly property VideoSurfaceGestures surfaceGestures: gestures
    // The page disables a surface while the next segment's view comes in over it: it then shows its picture only.
    readonly property bool leaving: !enabled
    // Slid and faded into its place.
    readonly property bool inPlace: opacity >= 1 && x === 0

    // The picture comes here: at once when no other surface shows it, otherwise once this surface is in place (the
    // surface it replaces keeps the picture on screen until then).
    function takeOutput() {
        if (!videoOutput || videoOutput.parent === outputSlot)
            return;
        videoOutput.parent = outputSlot;
        videoOutput.visible = true;
    }
    onInPlaceChanged: if (inPlace && !leaving) takeOutput()

    Component.onCompleted: {
        if (videoOutput && (videoOutput.parent === videoOutputHome || inPlace))
            takeOutput();
    }
    Component.onDestruction: {
        feedback.stop();
        gestures.dispose();
        if (videoOutput && videoOutput.parent === outputSlot) {
            videoOutput.visible = false;
            videoOutput.parent = videoOutputHome;
        }
    }

    VideoSurfaceGestures {
        id: gestures
        target: root.controller
        pageGestures: root.pageGestures
        width: frame.width
        onFeedbackRequested: {
            root.feedbackShown = true;
            feedback.restart();
        }
    }

    NumberAnimation {
        id: feedback
        target: root
        property: "feedbackProgress"
        from: 0
        to: 1
        duration: 500
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        onFinished: {
            root.feedbackProgress = 0;
            root.feedbackShown = false;
        }
    }

    Item {
        id: frame
        objectName: "videoFrame"
        width: Math.min(parent.width, parent.height * 16 / 9)
        height: width * 9 / 16
        anchors.centerIn: parent
        readonly property real radius: S.r(15)

        // The player's picture: the page's one output item, lent to the surface shown now, so that the
        // picture stays on screen while one surface replaces another.
        Item {
            id: outputSlot
            anchors.fill: parent
        }

        // Everything drawn over the picture. A surface that is leaving shows the picture only.
        Item {
            id: decorations
            anchors.fill: parent
            visible: !root.leaving

            TouchForwardArea {
                id: touches
                objectName: "videoTouchArea"
                anchors.fill: parent
                onPointerDown: (id, x, y) => gestures.pointerDown(id, x, y)
                onPointerMove: (id, x, y) => gestures.pointerMove(id, x, y)
                onPointerUp: (id, x, y) => gestures.pointerUp(id)
                onPointerCancel: id => gestures.pointerCancel(id)
            }

            // The play button and the feedback icon share the corner and the scale-fade animation; the icon is centred
            // on the button, so both grow from the same point.
            Image {
                id: playButton
                objectName: "playButton"
                visible: root.controller ? root.controller.showPlayButton : false
                x: S.w(30)
                y: parent.height - S.h(30) - height
                width: S.w(120)
                height: S.w(120)
                source: "qrc:/assets/images/video_play_center.png"
                scale: root.feedbackScale
                opacity: root.feedbackOpacity
                // Takes the finger, so the tap is not also counted by the surface below.
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: gestures.togglePlayPause()
                }
            }
            Image {
                objectName: "feedbackIcon"
                visible: root.feedbackShown
                anchors.centerIn: playButton
                width: S.w(110)
                height: S.w(110)
                source: root.playing ? "qrc:/assets/images/video_pause_center.png"
                                     : "qrc:/assets/images/video_play_center.png"
                scale: root.feedbackScale
                opacity: root.feedbackOpacity
            }

            LevelIndicator {
                objectName: "volumeIndicator"
                anchors.centerIn: parent
                visible: gestures.levels.volumeShown
                icon: gestures.levels.volumeIcon
                text: gestures.levels.volumeText
            }
            LevelIndicator {
                objectName: "brightnessIndicator"
                anchors.centerIn: parent
                visible: gestures.levels.brightnessShown
                icon: gestures.levels.brightnessIcon
                text: gestures.levels.brightnessText
            }

            Image {
                objectName: "lessonLogo"
                visible: root.controller ? root.controller.showLogo : false
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: S.h(9)
                width: S.w(315)
                height: S.h(142)
                source: "qrc:/assets/images/lesson_logo.png"
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignRight
                smooth: true
                mipmap: true
            }

            VideoGifWidget {
                objectName: "titleIcon"
                visible: root.controller ? root.controller.showTitleIcon && root.controller.titleIcon !== "" : false
                x: S.w(40)
                y: S.h(20)
                width: S.w(256)
                height: S.w(100)
                name: root.controller ? root.controller.titleIcon : ""
            }

            SeekOverlay {
                anchors.fill: parent
                visible: gestures.seek.seeking
                seek: gestures.seek
                segmentName: root.controller ? root.controller.currentSegmentName : ""
            }

            GradientProgressPainter {
                objectName: "videoProgress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: S.h(4)
                radius: S.r(10)
                progress: root.controller ? root.controller.playbackProgress : 0
            }
        }

        // The frame's rounded corners: black outside the radius, over everything in the frame.
        Rectangle {
            readonly property real band: frame.radius
            anchors.fill: parent
            anchors.margins: -band
            radius: frame.radius + band
            color: "transparent"
            border.color: "black"
            border.width: band
        }
    }
}
