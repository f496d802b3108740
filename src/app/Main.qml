import QtQuick
import Quorin 1.0
import "../components"

// The root view: every page sits in the stack, dialogs above the pages, then the loading
// indicator and the toasts. The C++ side shows the window once its options are applied.
Window {
    id: window
    visible: false
    width: 1920
    height: 1080
    title: "Quorin双师"
    color: "#1E2B2A"

    Item {
        id: safeArea
        // The desktop has no system insets; the frame is kept so every page is laid out
        // inside the same area on any platform.
        anchors.fill: parent

        Item {
            id: pagesLayer
            anchors.fill: parent

            PageStack {
                id: pages
                objectName: "pages"
                anchors.fill: parent
                duration: 250
            }
        }

        Item {
            id: dialogLayer
            objectName: "dialogLayer"
            anchors.fill: parent
            property var items: ({})
        }

        LoadingIndicator {
            anchors.fill: parent
        }

        Item {
            id: toastLayer
            objectName: "toastLayer"
            width: parent.width
            y: 100
            height: 0
            Repeater {
                model: Toasts
                delegate: ToastItem {
                    width: toastLayer.width
                }
            }
        }

        // The application's brightness: a black veil over everything, taking no input.
        Rectangle {
            objectName: "brightnessLayer"
            anchors.fill: parent
            color: "black"
            opacity: AppBrightness.dimOpacity
            visible: opacity > 0
            enabled: false
        }
    }

    Connections {
        target: Navigator
        function onRouteShown(id, view, isDialog, dialog, replaceAll) {
            if (replaceAll) {
                for (var key in dialogLayer.items)
                    dialogLayer.items[key].destroy();
                dialogLayer.items = {};
            }
            if (isDialog) {
                var component = Qt.createComponent(view);
                if (component.status !== Component.Ready) {
                    console.warn("dialog view failed:", component.errorString());
                    return;
                }
                dialogLayer.items[id] = component.createObject(dialogLayer, { dialog: dialog, backdrop: pagesLayer });
                return;
            }
            if (replaceAll && pages.depth > 0)
                pages.replace(view, { routeId: id });
            else
                pages.push(view, { routeId: id });
        }
        function onRouteHidden(id, isDialog) {
            if (isDialog) {
                var item = dialogLayer.items[id];
                if (item) {
                    item.destroy();
                    delete dialogLayer.items[id];
                }
                return;
            }
            if (pages.currentItem && pages.currentItem.routeId === id && pages.depth > 1)
                pages.pop();
        }
    }
}
