import QtQuick
import Quorin 1.0
import "../../components"

// Keys of the sign-in page's own, for a classroom screen without a keyboard: a number pad for the mobile number and
// letters and digits for the password (the only characters a password may hold). Every key is a tap or a click; the
// keys take no focus, so the field keeps its cursor. Windows' own touch keyboard comes only for a finger on the
// field, never for a mouse click.
FrostedPanel {
    id: root
    objectName: "signInKeys"
    // The text field the keys type into, "phone" or "password".
    property string mode: "phone"
    property TextInput phoneInput
    property TextInput passwordInput
    property bool upper: false
    readonly property TextInput target: mode === "phone" ? phoneInput : passwordInput
    readonly property real keyHeight: S.h(76)
    readonly property real gap: S.w(12)
    signal submit()
    signal closed()

    shadeColor: S.cardShade
    fillColor: S.cardFill
    width: (mode === "phone" ? 3 : 10) * keyWidth + (mode === "phone" ? 2 : 9) * gap + S.w(32) * 2
    height: keys.height + S.h(32) * 2
    readonly property real keyWidth: mode === "phone" ? S.w(120) : S.w(80)

    function type(character) {
        if (!target)
            return;
        target.forceActiveFocus();
        if (target.selectedText.length > 0)
            target.remove(target.selectionStart, target.selectionEnd);
        target.insert(target.cursorPosition, character);
    }
    function erase() {
        if (!target)
            return;
        target.forceActiveFocus();
        if (target.selectedText.length > 0)
            target.remove(target.selectionStart, target.selectionEnd);
        else if (target.cursorPosition > 0)
            target.remove(target.cursorPosition - 1, target.cursorPosition);
    }

    component Key: Rectangle {
        id: key
        property string label
        property string output: label
        property real units: 1
        signal pressedKey()
        objectName: "signInKey_" + label
        width: root.keyWidth * units + root.gap * (units - 1)
        height: root.keyHeight
        radius: S.r(14)
        color: tap.pressed ? Qt.rgba(1, 1, 1, 0.36) : Qt.rgba(1, 1, 1, 0.1)
        border.width: Math.max(1, S.w(1))
        border.color: Qt.rgba(1, 1, 1, 0.3)
        Text {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: key.label
            color: "white"
            font.family: S.regular
            font.pixelSize: S.fsText(key.label.length > 1 ? 24 : 32)
        }
        TapHandler {
            id: tap
            onTapped: key.pressedKey()
        }
    }

    Column {
        id: keys
        x: S.w(32)
        y: S.h(32)
        spacing: root.gap

        // The number pad: 1–9, then erase, 0 and on to the password.
        Grid {
            visible: root.mode === "phone"
            columns: 3
            spacing: root.gap
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9"]
                delegate: Key {
                    required property string modelData
                    label: modelData
                    onPressedKey: root.type(label)
                }
            }
            Key {
                label: "删除"
                onPressedKey: root.erase()
            }
            Key {
                label: "0"
                onPressedKey: root.type("0")
            }
            Key {
                label: "下一项"
                onPressedKey: {
                    root.mode = "password";
                    root.upper = false;
                    if (root.passwordInput)
                        root.passwordInput.forceActiveFocus();
                }
            }
        }

        // Letters and digits.
        Repeater {
            model: root.mode === "password" ? ["1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"] : []
            delegate: Row {
                id: keyRow
                required property string modelData
                required property int index
                spacing: root.gap
                // The shorter rows stand back half a key, as on a keyboard.
                leftPadding: index >= 2 ? (root.keyWidth + root.gap) / 2 : 0
                Key {
                    visible: keyRow.index === 3
                    label: root.upper ? "小写" : "大写"
                    units: 1
                    color: root.upper ? Qt.rgba(1, 1, 1, 0.32) : Qt.rgba(1, 1, 1, 0.1)
                    onPressedKey: root.upper = !root.upper
                }
                Repeater {
                    model: keyRow.modelData.split("")
                    delegate: Key {
                        required property string modelData
                        label: root.upper ? modelData.toUpperCase() : modelData
                        onPressedKey: root.type(label)
                    }
                }
                Key {
                    visible: keyRow.index === 3
                    label: "删除"
                    units: 1
                    onPressedKey: root.erase()
                }
            }
        }
        Row {
            spacing: root.gap
            Key {
                label: "收起"
                units: root.mode === "phone" ? 1 : 2
                onPressedKey: root.closed()
            }
            Key {
                visible: root.mode === "password"
                label: "上一项"
                units: 2
                onPressedKey: {
                    root.mode = "phone";
                    if (root.phoneInput)
                        root.phoneInput.forceActiveFocus();
                }
            }
            Rectangle {
                objectName: "signInKey_登录"
                visible: root.mode === "password"
                width: root.keyWidth * 6 + root.gap * 5
                height: root.keyHeight
                radius: S.r(14)
                // The product's red a shade deeper: the white label keeps 4.5 : 1 on it.
                color: S.accentOnLight
                Text {
                    anchors.centerIn: parent
                    text: "登录"
                    color: "white"
                    font.family: S.bold
                    font.weight: Font.Bold
                    font.pixelSize: S.fsText(28)
                }
                TapHandler {
                    onTapped: root.submit()
                }
            }
        }
    }
}
