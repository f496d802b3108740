import QtQuick
import Qt5Compat.GraphicalEffects
import Quorin 1.0
import "../../components"

// The home screen's left panel: avatar, name, campus, masked phone number, sign-out button,
// footer and authorisation line.
FrostedPanel {
    id: root
    shadeColor: S.cardShade
    fillColor: S.cardFill
    property var controller
    readonly property var profile: controller ? controller.profile : ({})

    function field(key) {
        const v = profile ? profile[key] : undefined;
        return v === undefined || v === null || typeof v === "object" ? "" : String(v);
    }

    Column {
        id: top
        y: S.h(56)
        width: parent.width
        spacing: S.h(18)

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: S.r(134)
            height: S.r(134)
            Image {
                id: avatar
                anchors.fill: parent
                source: "qrc:/assets/images/user_head.png"
                fillMode: Image.PreserveAspectCrop
                smooth: true
                mipmap: true
                visible: false
            }
            Rectangle { id: circle; anchors.fill: parent; radius: width / 2; visible: false }
            OpacityMask { anchors.fill: parent; source: avatar; maskSource: circle }
        }
        Text {
            objectName: "profileName"
            width: parent.width - S.w(40)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.field("name")
            color: "white"
            font.family: S.bold
            font.weight: Font.Bold
            font.pixelSize: S.fs(32)
            elide: Text.ElideRight
        }
        Item { width: 1; height: S.h(6) }
        InfoLine {
            objectName: "profileSite"
            iconName: "school_location_icon"
            text: "校区：" + root.field("site")
        }
        InfoLine {
            objectName: "profileMobile"
            iconName: "phone_icon"
            text: "手机号：" + (root.controller ? root.controller.maskedMobile : "")
        }
    }

    AuthorizationFooter {
        id: bottom
        authorizationName: "homeAuthorization"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: S.h(30)
        width: parent.width
        site: root.controller ? root.controller.authorizedSite : ""
    }

    // The sign-out button, centred in the space between the lines above and the footer.
    Image {
        objectName: "signOutButton"
        readonly property real spaceTop: top.y + top.height
        x: (parent.width - width) / 2
        y: spaceTop + (bottom.y - spaceTop - height) / 2
        width: S.r(54)
        height: S.r(54)
        source: "qrc:/assets/images/login_out_icon.png"
        smooth: true
        mipmap: true
        MouseArea {
            anchors.fill: parent
            anchors.margins: -S.r(10)
            onClicked: root.controller.confirmLogout()
        }
    }

    component InfoLine: Row {
        property string iconName
        property alias text: label.text
        x: S.w(50)
        width: parent.width - S.w(100)
        spacing: S.w(10)
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: S.r(20)
            height: S.r(20)
            source: "qrc:/assets/images/" + parent.iconName + ".png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
        Text {
            id: label
            textFormat: Text.PlainText
            width: parent.width - S.r(20) - parent.spacing
            color: "white"
            font.family: S.regular
            font.pixelSize: S.fs(20)
            elide: Text.ElideRight
        }
    }
}
