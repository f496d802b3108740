import QtQuick

Item {
    property var routeId
}
