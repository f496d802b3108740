import QtQuick
import Qt5Compat.GraphicalEffects
import Quorin 1.0

// The tool ring: a 440 × 440 area centred on the controller's toolPosition (kept on the screen), with its
// background, the eight function buttons, the more sub-ring's buttons while "更多功能" is chosen, the progress ring
// and the play / pause button in the middle. Sizes are logical pixels. Every choice goes to the ToolOverlay.
Item {
    id: ring
    objectName: "toolRing"
    property var controller
    property ToolOverlay tools
    readonly property point origin: tools.ringOrigin(controller ? controller.toolPosition : Qt.point(0, 0))
    x: origin.x
    y: origin.y
    width: 440
    height: 440

    OuterFunctionRingBackgroundPainter {
        objectName: "toolRingBackground"
        x: -overflow
        y: -overflow
        width: 440 + 2 * overflow
        height: 440 + 2 * overflow
        selectedFunctionIndex: ring.tools.selectedFunctionIndex
        selectedColorIndex: ring.tools.selectedColorIndex
        // The system's arrow over the ring, also where the board below hides it.
        HoverHandler {
            cursorShape: Qt.ArrowCursor
        }
        // Taps no button took, in the ring area's coordinates.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: eventPoint => {
                const p = eventPoint.position;
                ring.tools.tapRing(p.x - parent.overflow, p.y - parent.overflow);
            }
        }
        DragHandler {
            target: null
            property point last: Qt.point(0, 0)
            onActiveChanged: last = Qt.point(0, 0)
            onTranslationChanged: {
                ring.tools.dragRing(translation.x - last.x, translation.y - last.y);
                last = Qt.point(translation.x, translation.y);
            }
        }
    }

    Repeater {
        model: 8
        RingFunctionButton {
            required property int index
            readonly property real angle: [270, 315, 0, 45, 90, 135, 180, 225][index] * Math.PI / 180
            objectName: "ringFunction" + index
            x: 220 + 105 * Math.cos(angle) - 30
            y: 220 + 105 * Math.sin(angle) - 30
            width: 64
            height: 64
            icon: index === 1 ? ring.tools.brushIcon
                              : ["assets/images/clear.png", "", "assets/images/next_video.png",
                                 "assets/images/lesson_list.png", "assets/images/more_function.png",
                                 "assets/images/speed.png", "assets/images/previous_video.png",
                                 "assets/images/eraser.png"][index]
            label: index === 1 ? ring.tools.brushLabel
                               : ["清屏", "", "下一个", "学习模块", "更多功能", "计时", "上一个", "橡皮"][index]
            onTapped: ring.tools.selectFunction(index)
        }
    }

    Repeater {
        model: ring.tools.selectedFunctionIndex === 4 ? 4 : 0
        RingFunctionButton {
            required property int index
            readonly property real angle: (60 + 20 * index) * Math.PI / 180
            objectName: "ringMore" + index
            x: 220 + 185 * Math.cos(angle) - 20
            y: 220 + 185 * Math.sin(angle) - 20
            width: 54
            height: 54
            iconSize: 22
            labelSize: 16
            icon: index === 0 ? "assets/images/back.png"
                  : index === 3 ? (ring.tools.isVideoMode ? "assets/images/video_function.png"
                                                          : "assets/images/ppt_function.png")
                  : ""
            text: index === 1 ? (ring.controller && ring.controller.isHD ? "高清" : "标清")
                  : index === 2 ? ring.tools.speedText(ring.controller ? ring.controller.speed : 1)
                  : ""
            label: ["返回", "清晰度", "倍速", ring.tools.isVideoMode ? "视频" : "PPT"][index]
            onTapped: ring.tools.selectMoreFunction(index)
        }
    }

    ProgressPainter {
        x: 220 - 32
        y: 220 - 32
        width: 64
        height: 64
        color: "#2EF1E8"
        progress: {
            if (!ring.controller)
                return 0;
            const d = Math.floor(ring.controller.duration / 1000);
            return d > 0 ? Math.floor(ring.controller.position / 1000) / d : 0;
        }
    }

    Item {
        objectName: "ringCentre"
        x: 220 - 30
        y: 220 - 30
        width: 60
        height: 60
        Rectangle {
            id: centreDisc
            anchors.fill: parent
            radius: 30
            visible: false
        }
        // From the top-left to the bottom-right.
        LinearGradient {
            anchors.fill: parent
            source: centreDisc
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: "#5C6F6F" }
                GradientStop { position: 1; color: "#585B5A" }
            }
        }
        Image {
            anchors.centerIn: parent
            width: S.w(40)
            height: S.h(40)
            fillMode: Image.PreserveAspectFit
            source: ring.controller && ring.controller.isPlaying ? "qrc:/assets/images/tool_pause.png"
                                                                  : "qrc:/assets/images/tool_play.png"
        }
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: ring.tools.tapCentre()
        }
    }
}
