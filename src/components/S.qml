pragma Singleton
import QtQuick
import Quorin.Scale 1.0

// Design-surface helpers for bindings: S.w(110), S.h(40), S.fs(26), S.r(16).
// Reading the factors here (not in C++) lets every binding follow window resizes.
QtObject {
    // The factors come from their own small module: the theme is itself part of "Quorin" and cannot import it.
    readonly property real wf: DesignScale.wf
    readonly property real hf: DesignScale.hf
    readonly property real fsf: DesignScale.fsf
    readonly property real rf: DesignScale.rf
    function w(v) { return v * wf }
    function h(v) { return v * hf }
    function fs(v) { return v * fsf }
    function r(v) { return v * rf }

    // The product's red, and the lighter red a gradient starts from.
    readonly property color accent: "#FF3854"
    readonly property color accentLight: "#FF6F83"
    // Laid over a dialog's blurred backdrop, under its white texts: dark enough that they keep a
    // contrast of at least 4.5 : 1 even over a white page.
    readonly property color dialogShade: Qt.rgba(0, 0, 0, 0.72)
    // Font families (built by tools/fonts): body text, headings, the digital clock face.
    readonly property string regular: "HARMONYOS_REGULAR"
    readonly property string bold: "HARMONYOS_BOLD"
    readonly property string sansBold: "HarmonyOS Sans Bold"
    readonly property string digits: "DIGITA"
}
