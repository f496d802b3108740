import QtQuick
import Quorin 1.0

// One input of the sign-in form: leading icon, hint, outline that turns red with focus.
// The text lives in the controller's text object; the field follows it both ways.
Rectangle {
    id: root
    property var textController
    property var focusNode
    property string hint
    property string iconName
    property bool hidden: false
    property int maximumLength: 32767
    property int inputHints: Qt.ImhNone
    readonly property alias input: input
    signal submitted()
    // The keyboard mark at the field's end was tapped: the page's own keys are wanted.
    signal keysRequested()

    implicitHeight: S.h(20) * 2 + Math.max(input.contentHeight, S.h(17))
    radius: S.r(14)
    color: Qt.rgba(0, 0, 0, 0x1A / 255)
    border.width: input.activeFocus ? Math.max(1, S.w(2)) : Math.max(1, S.w(1))
    border.color: input.activeFocus ? S.accent : Qt.rgba(1, 1, 1, 0x30 / 255)

    // A press anywhere on the field (icon, insets) puts the cursor in it.
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onPressed: input.forceActiveFocus()
    }

    Image {
        id: icon
        x: S.w(20)
        anchors.verticalCenter: parent.verticalCenter
        width: S.w(12)
        height: S.h(17)
        source: "qrc:/assets/images/" + root.iconName + ".png"
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(48, 68)
        smooth: true
    }

    TextInput {
        id: input
        objectName: root.objectName + "Input"
        anchors.left: icon.right
        anchors.leftMargin: S.w(12)
        anchors.right: keysButton.left
        anchors.rightMargin: S.w(10)
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height - S.h(20) * 2
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        color: "white"
        selectionColor: S.accent
        selectedTextColor: "white"
        font.family: S.regular
        font.pixelSize: S.fsText(18)
        maximumLength: root.maximumLength
        echoMode: root.hidden ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        passwordMaskDelay: 0
        inputMethodHints: root.inputHints
        selectByMouse: true
        text: root.textController ? root.textController.text : ""
        onTextChanged: if (root.textController && root.textController.text !== text) root.textController.text = text
        onActiveFocusChanged: if (root.focusNode) root.focusNode.hasFocus = activeFocus
        onAccepted: root.submitted()

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0 && input.preeditText.length === 0
            textFormat: Text.PlainText
            text: root.hint
            // Lighter than typed text, yet 4.5 : 1 on the field (white at 0x70 gave 2.4 : 1).
            color: Qt.rgba(1, 1, 1, 0xC8 / 255)
            font.family: S.regular
            font.pixelSize: S.fsText(16)
            elide: Text.ElideRight
        }
    }

    // A small keyboard drawn in white at the field's end; its tap area reaches the field's edges.
    Item {
        id: keysButton
        objectName: root.objectName + "Keys"
        anchors.right: parent.right
        anchors.rightMargin: S.w(16)
        anchors.verticalCenter: parent.verticalCenter
        width: S.r(30)
        height: S.r(20)
        Rectangle {
            anchors.fill: parent
            radius: S.r(3)
            color: "transparent"
            border.width: Math.max(1, S.r(2))
            border.color: Qt.rgba(1, 1, 1, 0.85)
        }
        Grid {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -S.r(2)
            columns: 4
            spacing: S.r(2)
            Repeater {
                model: 8
                Rectangle { width: S.r(4); height: S.r(3); color: Qt.rgba(1, 1, 1, 0.85) }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: S.r(3)
            width: parent.width * 0.5
            height: S.r(2)
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        TapHandler {
            margin: S.r(14)
            onTapped: {
                input.forceActiveFocus();
                root.keysRequested();
            }
        }
    }

    Connections {
        target: root.focusNode
        function onFocusRequested() { input.forceActiveFocus() }
    }
}
