import QtQuick
import Quorin 1.0
import Quorin.Platform 1.0
import "../../components"
import "exercise"
import "hint"
import "questions"
import "timer"
import "tools"

// The lesson screen: one segment view at a time with an animated switch, the drawing board above it, the countdown
// timer panel above that, the tool ring and the catalog panel above the panel (a ring opened over the panel is not
// hidden under it), and the lesson-finished overlay on top. The lesson itself lives in the
// registered VideoPageController; page taps and the long press go to LessonPageGestures, every key to LessonKeys.
Item {
    id: page
    objectName: "videoPage"
    property var routeId
    property var controller: null
    // The view now shown, which kind it is, and its name (see rebuild()).
    property Item currentView: null
    property int currentKind: -1
    property string currentKey: ""
    // The video surface's gestures while it is the view shown: the keys play and pause through them.
    property VideoSurfaceGestures currentSurface: null
    readonly property bool videoShown: currentKind === LessonNavigation.VideoSurface
    readonly property Item lessonOutput: videoOutput
    readonly property LessonPageGestures lessonGestures: pageGestures

    // Every key of the lesson screen ends here, so none reaches anything behind it.
    focus: true
    Keys.onPressed: event => {
        event.accepted = true;
        keys.keyPressed(event.key, event.modifiers, event.text, event.isAutoRepeat);
    }

    Component.onCompleted: {
        forceActiveFocus();
        Loading.show();
        controller = Registry.put("VideoPageController");
        // The lesson is asked for after a fixed delay, with the arguments handed in here.
        if (controller)
            controller.setRouteArguments(Navigator.argumentsFor(routeId));
        rebuild();
    }
    Component.onDestruction: {
        console.log("Video Page  dispose");
        keys.dispose();
        pageGestures.dispose();
        // Left before the first picture: the indicator this screen raised must not stay over the next one.
        Loading.dismiss();
        if (controller && Registry.find("VideoPageController") === controller)
            Registry.remove("VideoPageController");
        controller = null;
    }

    // Every view is a fresh instance: a new segment starts with fresh gesture and indicator state.
    function componentFor(kind) {
        switch (kind) {
        case LessonNavigation.QuestionView: return questionView;
        case LessonNavigation.ExerciseView: return exerciseView;
        case LessonNavigation.SlideView: return slideView;
        case LessonNavigation.UnsupportedView: return unsupportedView;
        default: return videoView;
        }
    }

    // The view that was shown before the current one: it stays, still and unchanged, beneath the incoming view
    // until that one is in place, so a segment change never shows the black page between the two. A video
    // surface keeps the player's picture until then (the last picture, or the next entry's first once the player
    // has it) and hands it over at the end.
    property Item leavingView: null

    function rebuild() {
        if (!controller)
            return;
        var kind = controller.contentView;
        var key = controller.contentViewKey(Date.now());
        // A switch still under way ends at once: its view takes its place and the one it covered goes.
        if (switchAnimation.running)
            switchAnimation.complete();
        finishSwitch();
        var from = controller.dirext < 0 ? -contentHost.width : contentHost.width;
        // Disabled, the view takes no input and a video surface shows its picture only.
        leavingView = currentView;
        if (leavingView)
            leavingView.enabled = false;
        var view = componentFor(kind).createObject(contentHost, { x: from, opacity: 0, objectName: key, z: 1 });
        currentView = view;
        currentSurface = kind === LessonNavigation.VideoSurface ? view.surfaceGestures : null;
        currentKind = kind;
        currentKey = key;
        switchAnimation.target = currentView;
        switchAnimation.from = from;
        switchAnimation.restart();
    }

    // The incoming view stands in its place (a video surface has taken the picture over as it got there): the view
    // beneath it goes.
    function finishSwitch() {
        if (leavingView) {
            leavingView.destroy();
            leavingView = null;
        }
    }

    Connections {
        target: page.controller
        // One step can change the segment and the view together; the view is rebuilt once for the lot.
        function onContentViewChanged() { Qt.callLater(page.rebuild) }
        function onLoadStateChanged() {
            if (page.controller.loadState === LessonContent.Loaded)
                hint.lessonShown();
        }
    }
    // A dialog over the lesson took the keys; they come back with the lesson on top.
    Connections {
        target: Navigator
        function onTopChanged() {
            if (Navigator.topName === "video")
                page.forceActiveFocus();
        }
    }

    LessonKeys {
        id: keys
        controller: page.controller
        videoSurface: page.currentSurface
        layers: [toolPage.tools]
    }
    LessonHint {
        id: hint
    }

    ParallelAnimation {
        id: switchAnimation
        property Item target: null
        property real from: 0
        onFinished: page.finishSwitch()
        NumberAnimation {
            target: switchAnimation.target
            property: "opacity"
            from: 0
            to: 1
            duration: 800
            easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: switchAnimation.target
            property: "x"
            from: switchAnimation.from
            to: 0
            duration: 800
            easing.type: Easing.InOutQuad
        }
    }

    // While the video output is shown it paints the black background itself (and the picture straight into the
    // window under everything): anything drawn beneath it would cover the picture.
    Rectangle {
        anchors.fill: parent
        color: "black"
        visible: !(videoOutput.underlay && videoOutput.visible)
    }

    // One output for the whole lesson: the player draws into one render context at a time, and a fresh one
    // for every segment would lose the picture (or the entry loading at that moment) while they change hands.
    // The video surface shown borrows it; while no surface shows, it rests here unseen.
    Item {
        id: outputHome
        visible: false
        MpvVideoItem {
            id: videoOutput
            objectName: "lessonVideoOutput"
            anchors.fill: parent
            visible: false
            underlay: true
            player: page.controller ? page.controller.player : null
        }
    }

    LessonPageGestures {
        id: pageGestures
        controller: page.controller
        countTaps: !page.videoShown
        screenWidth: page.width
        screenHeight: page.height
        panelWidth: S.w(400)
        panelHeight: S.h(800)
    }

    TouchForwardArea {
        id: contentArea
        objectName: "lessonContent"
        anchors.fill: parent
        onPointerDown: (id, x, y) => pageGestures.pointerDown(id, x, y, contentArea.ownsTapAt(x, y))
        onPointerMove: (id, x, y) => pageGestures.pointerMove(id, x, y)
        onPointerCancel: id => pageGestures.pointerCancel(id)
        onPointerUp: (id, x, y) => pageGestures.pointerUp(id, x, y)

        Item {
            id: contentHost
            anchors.fill: parent
            clip: true
        }

        // The video entry shown could not be played. Inside the touch area, so that swipes still step, and below
        // the tools and the catalog, which stay usable.
        LessonMessageOverlay {
            objectName: "videoFailedOverlay"
            anchors.fill: parent
            blocking: false
            visible: page.videoShown && page.controller !== null && page.controller.videoRecovery.failed
            message: "视频加载失败"
            secondText: "重试"
            onSecondClicked: page.controller.videoRecovery.retry()
        }
    }

    Component {
        id: videoView
        VideoItem {
            width: contentHost.width
            height: contentHost.height
            controller: page.controller
            pageGestures: page.lessonGestures
            videoOutput: page.lessonOutput
            videoOutputHome: outputHome
        }
    }
    Component {
        id: slideView
        VideoImage {
            width: contentHost.width
            height: contentHost.height
            controller: page.controller
        }
    }
    Component {
        id: exerciseView
        VideoExercise {
            width: contentHost.width
            height: contentHost.height
            controller: page.controller
        }
    }
    Component {
        id: unsupportedView
        UnsupportedSegmentView {
            width: contentHost.width
            height: contentHost.height
            controller: page.controller
        }
    }
    Component {
        id: questionView
        VideoAnswerQuestion {
            width: contentHost.width
            height: contentHost.height
            controller: page.controller
        }
    }

    LessonHintView {
        anchors.fill: parent
        hint: hint
    }

    VideoToolPage {
        id: toolPage
        anchors.fill: parent
        controller: page.controller
    }

    // A fresh panel each time it is shown: placed anew, from the countdown's initial seconds.
    Loader {
        anchors.fill: parent
        active: page.controller ? page.controller.timerVisible && page.controller.exerciseCountdown.isOpen : false
        sourceComponent: ExerciseCountTimeWidget {
            controller: page.controller
        }
    }

    ToolPanels {
        anchors.fill: parent
        controller: page.controller
        tools: toolPage.tools
    }

    // The lesson has been played to its end.
    LessonMessageOverlay {
        objectName: "finishedOverlay"
        anchors.fill: parent
        visible: page.controller ? page.controller.showFinish : false
        message: "本节课已学完~"
        firstText: "重新学习"
        secondText: "返回"
        onFirstClicked: page.controller.restartLesson()
        onSecondClicked: Navigator.pop()
    }

    // The lesson could not be loaded: a way out instead of an endless indicator. A lesson without content offers
    // no reload: it would come back just as empty.
    LessonMessageOverlay {
        objectName: "loadFailedOverlay"
        anchors.fill: parent
        readonly property bool empty: page.controller ? page.controller.loadState === LessonContent.NoContent : false
        visible: page.controller ? page.controller.loadState === LessonContent.LoadFailed || empty : false
        message: empty ? "本课暂无内容" : (page.controller ? page.controller.loadFailureMessage : "")
        firstText: empty ? "" : "重新加载"
        secondText: "返回"
        onFirstClicked: page.controller.reload()
        onSecondClicked: Navigator.pop()
    }

    // The screen blanked by a key (B or "." black, W white): the lesson lies unchanged beneath, its video paused.
    // Any key or tap brings it back.
    Rectangle {
        objectName: "blankScreen"
        anchors.fill: parent
        visible: keys.blank !== LessonKeys.NotBlank
        color: keys.blank === LessonKeys.White ? "white" : "black"
        MouseArea {
            anchors.fill: parent
            onPressed: keys.endBlank()
        }
    }
}
