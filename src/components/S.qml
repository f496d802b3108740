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
    // The font size of a text a teacher reads: the design size scaled, but never below 12 px, however small the
    // window (a 16-unit hint would be 11 px at 1366 × 768).
    function fsText(v) { return Math.max(12, v * fsf) }

    // The product's red, and the lighter red a gradient starts from.
    readonly property color accent: "#FF3854"
    readonly property color accentLight: "#FF6F83"
    // Laid over a dialog's blurred backdrop, under its white texts: dark enough that they keep a
    // contrast of at least 4.5 : 1 even over a white page.
    readonly property color dialogShade: Qt.rgba(0, 0, 0, 0.72)
    // The frosted cards that carry white text (sign-in form, profile, schedule): a dark veil over the blurred
    // photograph, then a light frosting. White text keeps 4.5 : 1 over the lightest parts of the photographs,
    // which a white frosting alone lifted to 3 : 1; the card still reads as light glass over the dark pictures.
    readonly property color cardShade: Qt.rgba(0, 0, 0, 0.35)
    readonly property color cardFill: Qt.rgba(1, 1, 1, 0x30 / 255)
    // The product's red as text on a white or pale card: the red itself gives only 3.4 : 1 there.
    readonly property color accentOnLight: "#D91F3C"
    // Font families (built by tools/fonts): body text, headings, the digital clock face.
    readonly property string regular: "HARMONYOS_REGULAR"
    readonly property string bold: "HARMONYOS_BOLD"
    readonly property string sansBold: "HarmonyOS Sans Bold"
    readonly property string digits: "DIGITA"
}
