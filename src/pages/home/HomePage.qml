import QtQuick
import Quorin 1.0
import "../../components"

// The home screen: date and time, the teacher on the left, the week's classes on the right,
// and the update banner. Everything comes from the registered HomeController.
Item {
    id: page
    objectName: "homePage"
    property var routeId
    property var controller: null

    Component.onCompleted: controller = Registry.put("HomeController")
    Component.onDestruction: {
        if (controller && Registry.find("HomeController") === controller)
            Registry.remove("HomeController");
    }

    // The update checks begin once the screen has drawn its first frame.
    Connections {
        id: firstFrame
        target: page.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false;
            Updater.checkUpdate(page);
            Updater.startPeriodicCheck();
        }
    }

    // Everything that stands still while the schedule scrolls — the photograph, the header, the
    // profile card and the schedule card's frosting — is drawn once into one texture and reused
    // every frame. Drawn item by item, the two frosted cards cost more than the photograph
    // itself on each frame of a scroll (software GL fills every blended pixel again).
    // Covered by a lesson (the page stack hides it), the screen lets go of the photograph and of
    // this texture, about three screenfuls of pixels; both are made again when it shows.
    Item {
        id: still
        anchors.fill: parent
        layer.enabled: page.visible

        Image {
            id: background
            objectName: "homeBackground"
            anchors.fill: parent
            source: page.visible && page.controller ? page.controller.bgImageFor(page.controller.bgIndex) : ""
            fillMode: Image.PreserveAspectCrop
            smooth: true
        }

        // Header: date and time on the left (following the clock), logo right.
        Text {
            objectName: "homeDateTime"
            x: S.w(110)
            anchors.verticalCenter: logo.verticalCenter
            textFormat: Text.PlainText
            text: page.controller ? page.controller.headerDate : ""
            color: "white"
            font.family: S.regular
            font.pixelSize: S.fs(30)
        }
        LogoBlock {
            id: logo
            objectName: "homeLogo"
        }

        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: S.w(110)
            anchors.topMargin: S.h(150)
            anchors.rightMargin: S.w(113)
            anchors.bottomMargin: S.h(151)

            ProfilePanel {
                id: profilePanel
                objectName: "profilePanel"
                backdrop: background
                width: S.w(400)
                height: parent.height
                controller: page.controller
            }

            FrostedPanel {
                id: schedulePanel
                objectName: "schedulePanel"
                backdrop: background
                shadeColor: S.cardShade
                fillColor: S.cardFill
                x: profilePanel.width + S.w(71)
                width: parent.width - x
                height: parent.height
            }
        }
    }

    // The list lies over the schedule card, outside the still layer: only it changes on a scroll.
    ListView {
        id: scheduleList
        objectName: "scheduleList"
        x: body.x + schedulePanel.x + S.w(30)
        y: body.y + schedulePanel.y + S.h(10)
        width: schedulePanel.width - S.w(30) * 2
        height: schedulePanel.height - S.h(10)
        clip: true
        visible: page.controller !== null && page.controller.scheduleReady && !page.controller.scheduleFailed
                 && !page.controller.scheduleLoading
        // Bound to the model for as long as the screen lives, not only while it is shown: hidden
        // under a lesson, an unset model would drop the rows and the place the teacher had scrolled to.
        model: page.controller ? page.controller.schedule : null
        boundsBehavior: Flickable.StopAtBounds
        // Rows on whole pixels: at a scaled size the design heights fall between pixels, and the same place could
        // be drawn a fraction of a pixel off after the list was laid out again (its text then looked different).
        pixelAligned: true
        cacheBuffer: S.h(400)
        footer: Item { width: 1; height: S.h(26) }
        delegate: ScheduleRow {
            width: scheduleList.width
            // Stamps overhang the card's lower edge: draw earlier rows above later ones.
            z: -index
            onTapped: page.controller.openLesson(index)
        }
    }

    // The schedule could not be loaded: said in the card, with a way to ask again, so that it does not look like
    // a week without classes.
    Column {
        objectName: "scheduleFailure"
        anchors.centerIn: scheduleList
        spacing: S.h(40)
        visible: page.controller !== null && page.controller.scheduleFailed

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "课程表加载失败"
            color: "white"
            font.family: "HARMONYOS_BOLD"
            font.weight: Font.Bold
            font.pixelSize: S.fs(44)
        }
        Text {
            objectName: "scheduleFailureReason"
            anchors.horizontalCenter: parent.horizontalCenter
            // A refusal's reason is the service's own text.
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, scheduleList.width - S.w(80))
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: page.controller ? page.controller.scheduleFailureReason : ""
            color: Qt.rgba(1, 1, 1, 0.7)
            font.family: "HARMONYOS_REGULAR"
            font.pixelSize: S.fs(28)
        }
        Rectangle {
            objectName: "scheduleRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: S.w(220)
            height: S.h(64)
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#FF6F83" }
                GradientStop { position: 1; color: "#FF3854" }
            }
            Text {
                anchors.centerIn: parent
                text: "重试"
                color: "white"
                font.family: "HARMONYOS_REGULAR"
                font.pixelSize: S.fs(26)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: page.controller.retrySchedule()
            }
        }
    }

    // "index" is on its way: said in the card, so that a slow network does not look like an empty week.
    Column {
        objectName: "scheduleLoading"
        anchors.centerIn: scheduleList
        spacing: S.h(28)
        visible: page.controller !== null && page.controller.scheduleLoading

        AnimatedImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: S.w(80)
            height: S.w(80) * 38 / 53
            source: "qrc:/assets/images/gif/loading.gif"
            playing: parent.visible
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "课程表加载中…"
            color: "white"
            font.family: "HARMONYOS_REGULAR"
            font.pixelSize: S.fs(30)
        }
    }

    ScheduleScroller {
        id: scroller
        objectName: "scheduleScroller"
        model: page.controller ? page.controller.schedule : null
        window: page.Window.window
        // The list knows its rows' real heights and its own range: the class's day heading goes to the top (or as
        // near as the end of the list allows), so the teacher sees which day it is; if the class then lies below
        // the view, it is brought in at the bottom.
        onScrollTo: (designOffset, row, headingRow) => {
            scheduleList.positionViewAtIndex(headingRow, ListView.Beginning);
            scheduleList.positionViewAtIndex(row, ListView.Contain);
        }
    }
    Connections {
        target: page.controller
        function onLessonDaysChanged() { scroller.schedule() }
    }

    // In the top right corner beside the logo, not over it: laid over the logo, its version and progress were
    // printed across the picture.
    UpdateBanner {
        objectName: "updateBanner"
        y: S.h(40)
        x: logo.x - S.w(24) - width
        controller: page.controller
        visible: page.controller !== null && page.controller.hasUpdate
    }
}
