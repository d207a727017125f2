import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The home page's frame: the tool bar with the drawer button and the current project's name, the
// navigation drawer, a quiet body, and on the demo route the sign-up badge.
Page {
    id: page

    // Set by the route "/demo".
    property bool signUpBadge: false
    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    property HomePageModel model: screens.homePage(page)
    property alias drawer: navigationDrawer

    objectName: "homePage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        height: 56

        ToolButton {
            id: menuButton
            objectName: "homeMenuButton"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5d2"
            Accessible.name: "Navigation menu"
            ToolTip.text: "Navigation menu"
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            onClicked: navigationDrawer.open()
        }

        ColumnLayout {
            readonly property real room: Math.max(0, parent.width - 2 * (menuButton.width + 16))
            anchors.centerIn: parent
            spacing: 0

            Label {
                objectName: "homeTitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.room
                text: page.model.hasProject ? page.model.projectName : "KESTRANE"
                font.pixelSize: 18
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Label {
                objectName: "homeClient"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.room
                visible: page.model.hasProject && page.model.projectClient !== ""
                text: page.model.projectClient
                font.pixelSize: 12
                opacity: 0.7
                elide: Text.ElideRight
            }
        }
    }

    // A project that requires a second factor the user does not use shows the lock screen
    // instead; its state holder goes with it.
    Loader {
        objectName: "homeLock"
        anchors.fill: parent
        active: page.model.locked
        sourceComponent: EnforceMfa { screens: page.screens }
    }

    // The quiet body: the project's name, or the way to pick one.
    ColumnLayout {
        objectName: "homeBody"
        visible: !page.model.locked
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 500)
        spacing: 16

        Label {
            Layout.alignment: Qt.AlignHCenter
            font.family: "Material Icons"
            font.pixelSize: 150
            text: "\ue02c"
            color: Qt.rgba(0x80 / 255, 0xcb / 255, 0xe9 / 255, 50 / 255)
        }
        Label {
            objectName: "homeProjectName"
            Layout.fillWidth: true
            visible: page.model.hasProject
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: page.model.projectName
            font.pixelSize: 22
            opacity: 0.7
        }
        Button {
            objectName: "homePickProject"
            Layout.alignment: Qt.AlignHCenter
            visible: !page.model.hasProject
            flat: true
            text: S.navigationProjects
            icon.source: ""
            font.pixelSize: 15
            contentItem: RowLayout {
                spacing: 12
                Label {
                    font.family: "Material Icons"
                    font.pixelSize: 20
                    text: "\ue8d4"
                    color: KestraneTheme.primary
                }
                Label {
                    text: S.navigationProjects
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: KestraneTheme.primary
                }
            }
            onClicked: page.model.openProjects()
        }
    }

    Loader {
        objectName: "homeSignUpBadge"
        anchors.fill: parent
        active: page.signUpBadge
        sourceComponent: SignUp { screens: page.screens }
    }

    NavigationDrawer {
        id: navigationDrawer
        screens: page.screens
        height: page.Window.height
    }
}
