import QtQuick
import Qt5Compat.GraphicalEffects
import Quorin 1.0

// The lesson catalog panel: sections and their segments, the current one highlighted and scrolled to, and the
// previous / next / close buttons. The rules are CourseCatalog's.
Item {
    id: panel
    objectName: "courseList"
    property var controller

    CourseCatalog {
        id: catalog
        controller: panel.controller
        onRowsChanged: Qt.callLater(panel.scrollToSelected)
    }
    Component.onCompleted: Qt.callLater(panel.scrollToSelected)

    function scrollToSelected() {
        if (catalog.scrollOffset < 0 || list.count === 0)
            return;
        const maxY = Math.max(0, list.contentHeight - list.height);
        scroll.to = Math.min(S.h(catalog.scrollOffset), maxY);
        scroll.restart();
    }

    // The background: dark grey-green, lighter at the top-left corner, darker at the bottom-right.
    Rectangle {
        id: backgroundShape
        anchors.fill: parent
        radius: S.r(12)
        visible: false
    }
    LinearGradient {
        objectName: "courseListBackground"
        anchors.fill: parent
        source: backgroundShape
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: "#3E4A48" }
            GradientStop { position: 1; color: "#2C3331" }
        }
    }

    ListView {
        id: list
        objectName: "courseRows"
        x: 0
        y: S.h(30)
        width: parent.width
        height: divider.y - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: catalog.rows
        // Scrolling the list is using the panel: it is not put away under the teacher's finger.
        onContentYChanged: if (moving) catalog.inUse()
        NumberAnimation {
            id: scroll
            target: list
            property: "contentY"
            duration: 300
            easing.type: Easing.InOutQuad
        }
        delegate: Loader {
            id: rowLoader
            required property var modelData
            required property int index
            width: ListView.view.width
            height: modelData.header ? S.h(60) : S.h(50)
            sourceComponent: modelData.header ? headerRow : segmentRow
            Component {
                id: headerRow
                Item {
                    Text {
                        x: S.w(24)
                        width: parent.width - S.w(48)
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowLoader.modelData.name || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.family: S.regular
                        font.weight: Font.Medium
                        font.pixelSize: S.fs(20)
                    }
                }
            }
            Component {
                id: segmentRow
                CatalogSegmentRow {
                    objectName: "catalogRow" + rowLoader.index
                    entry: rowLoader.modelData
                    onTapped: catalog.tapRow(rowLoader.index)
                }
            }
        }
    }

    Rectangle {
        id: divider
        x: 0
        y: buttons.y - S.h(20) - height
        width: parent.width
        height: Math.max(1, S.h(1))
        color: Qt.rgba(1, 1, 1, 0.1)
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: S.w(28)
        y: parent.height - S.h(20) - height
        spacing: S.w(38)
        Repeater {
            model: [
                { name: "catalogPrevious", icon: "list_previous_video" },
                { name: "catalogNext", icon: "list_next_video" },
                { name: "catalogClose", icon: "list_close_video" }
            ]
            Image {
                id: catalogButton
                required property var modelData
                required property int index
                objectName: modelData.name
                width: S.w(44)
                height: S.h(40)
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/images/" + modelData.icon + ".png"
                TapHandler {
                    onTapped: catalogButton.index === 0 ? catalog.previous()
                              : catalogButton.index === 1 ? catalog.next() : catalog.close()
                }
            }
        }
    }
}
