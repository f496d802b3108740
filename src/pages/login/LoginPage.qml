import QtQuick
import QtQuick.Shapes
import Quorin 1.0
import "../../components"

// The sign-in screen: zooming, cross-fading photographs, the logo, the frosted form panel and
// the big clock. The timeline and the sign-in flow are in LoginScreen, the form state in the
// registered LoginController; this file lays out and animates.
Item {
    id: page
    objectName: "loginPage"
    property var routeId
    property var controller: null

    LoginScreen { id: screen }
    readonly property var backdrop: screen.backdrop

    Component.onCompleted: {
        controller = Registry.put("LoginController");
        backdrop._setupAnimationListeners();
    }
    Component.onDestruction: {
        // A newer sign-in screen may already have put its own controller; leave that one be.
        if (controller && Registry.find("LoginController") === controller)
            Registry.remove("LoginController");
    }

    // The two photograph layers; the one named by topLayer lies above the other.
    Item {
        id: layers
        anchors.fill: parent
        clip: true

        BackdropLayer {
            id: layerA
            objectName: "layerA"
            z: page.backdrop.topLayer === "foreground" ? 1 : 0
            // Beneath an opaque layer it would only cost fill: drawn while the top one fades.
            visible: z === 1 || layerB.opacity < 1
            firstOnScreen: true
            picture: "image://wall/" + page.backdrop.bgImages[page.backdrop.bgIndex]
            held: page.backdrop.foregroundHeld
            scaleOf: page.backdrop.scaleAt
            opacityOf: page.backdrop.opacityAt
        }
        BackdropLayer {
            id: layerB
            objectName: "layerB"
            z: page.backdrop.topLayer === "background" ? 1 : 0
            visible: z === 1 || layerA.opacity < 1
            picture: "image://wall/" + page.backdrop.bgImages[page.backdrop.backBgIndex]
            held: page.backdrop.backgroundHeld
            scaleOf: page.backdrop.scaleAt
            opacityOf: page.backdrop.opacityAt
        }
        Connections {
            target: page.backdrop
            function onForegroundStarted() { layerA.run() }
            function onForegroundReset() { layerA.reset() }
            function onBackgroundStarted() { layerB.run() }
            function onBackgroundReset() { layerB.reset() }
        }
    }

    LogoBlock {
        objectName: "loginLogo"
    }

    FrostedPanel {
        id: panel
        objectName: "loginPanel"
        backdrop: layers
        shadeColor: S.cardShade
        fillColor: S.cardFill
        // The photographs behind it zoom by half over 20 s and cross-fade over 5 s.
        refreshInterval: 100
        x: S.w(110)
        y: S.h(150)
        width: S.w(400)
        height: parent.height - S.h(150) - S.h(150)

        Column {
            id: form
            x: S.w(56)
            y: S.h(78)
            width: panel.width - S.w(56) * 2

            LoginField {
                id: phoneField
                objectName: "phoneField"
                width: parent.width
                textController: page.controller ? page.controller.phoneController : null
                focusNode: page.controller ? page.controller.phoneFocusNode : null
                hint: "请输入手机号"
                iconName: "phone_icon"
                maximumLength: 11
                inputHints: Qt.ImhDialableCharactersOnly | Qt.ImhNoPredictiveText
                onSubmitted: page.controller.phoneSubmitted()
                onKeysRequested: keys.openFor("phone")
            }
            Item { width: 1; height: S.h(20) }
            LoginField {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                textController: page.controller ? page.controller.passwordController : null
                focusNode: page.controller ? page.controller.passwordFocusNode : null
                hint: "请输入密码"
                iconName: "clock_icon"
                hidden: true
                inputHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                            | Qt.ImhNoAutoUppercase | Qt.ImhPreferLatin
                onSubmitted: screen.loginPassword()
                onKeysRequested: keys.openFor("password")
            }
            Item { width: 1; height: S.h(40) }
            Rectangle {
                id: signInButton
                objectName: "signInButton"
                readonly property bool ready: page.controller !== null && page.controller.isPhoneValid
                                              && page.controller.isPasswordValid
                // A sign-in on its way: the button says so and takes no second tap (the flow ignores one).
                readonly property bool working: screen.busy
                x: S.w(10)
                width: parent.width - S.w(10) * 2
                height: label.implicitHeight + S.h(17) * 2
                radius: S.r(30)
                color: ready ? S.accent : Qt.rgba(S.accent.r, S.accent.g, S.accent.b, 0x50 / 255)
                Item {
                    id: spinner
                    objectName: "signInSpinner"
                    visible: signInButton.working
                    anchors.right: label.left
                    anchors.rightMargin: S.w(12)
                    anchors.verticalCenter: parent.verticalCenter
                    width: label.font.pixelSize
                    height: width
                    Shape {
                        anchors.fill: parent
                        layer.enabled: true
                        layer.samples: 4
                        ShapePath {
                            strokeColor: Qt.rgba(1, 1, 1, 0.35)
                            strokeWidth: Math.max(2, spinner.width / 8)
                            fillColor: "transparent"
                            PathAngleArc {
                                centerX: spinner.width / 2
                                centerY: spinner.height / 2
                                radiusX: spinner.width / 2 - Math.max(2, spinner.width / 8) / 2
                                radiusY: radiusX
                                sweepAngle: 360
                            }
                        }
                        ShapePath {
                            strokeColor: "white"
                            strokeWidth: Math.max(2, spinner.width / 8)
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            PathAngleArc {
                                centerX: spinner.width / 2
                                centerY: spinner.height / 2
                                radiusX: spinner.width / 2 - Math.max(2, spinner.width / 8) / 2
                                radiusY: radiusX
                                startAngle: -90
                                sweepAngle: 120
                            }
                        }
                    }
                    RotationAnimator on rotation {
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                        running: spinner.visible
                    }
                }
                Text {
                    id: label
                    objectName: "signInLabel"
                    anchors.centerIn: parent
                    text: signInButton.working ? "正在登录" : "登录"
                    color: "white"
                    font.family: S.bold
                    font.weight: Font.Bold
                    font.pixelSize: S.fs(20)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: screen.signInTapped()
                }
            }
        }

        AuthorizationFooter {
            objectName: "loginFooter"
            authorizationName: "loginAuthorization"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: form.width
            site: page.controller ? page.controller.authorizedSite : ""
        }
    }

    // The page's own keys, beside the form (the fields stay in view), opened by the keyboard mark of a field.
    SignInKeys {
        id: keys
        visible: false
        backdrop: layers
        refreshInterval: 100
        x: panel.x + panel.width + S.w(40)
        y: panel.y + S.h(78)
        phoneInput: phoneField.input
        passwordInput: passwordField.input
        function openFor(field) {
            mode = field;
            upper = false;
            visible = true;
        }
        onClosed: visible = false
        // Enter in the password field: the same flow, whatever the button's look says.
        onSubmit: screen.loginPassword()
    }

    Column {
        objectName: "loginClock"
        anchors.right: parent.right
        anchors.rightMargin: S.w(110)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(151)
        Text {
            anchors.right: parent.right
            textFormat: Text.PlainText
            text: page.backdrop.clockTime
            color: "white"
            font.family: S.regular
            font.pixelSize: S.fs(114)
        }
        Text {
            anchors.right: parent.right
            textFormat: Text.PlainText
            text: page.backdrop.clockDate
            color: "white"
            font.family: S.regular
            font.pixelSize: S.fs(49)
        }
    }
}
