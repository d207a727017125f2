import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The signed-in user's projects as cards: choosing one makes it the current project, the "+"
// button opens the project creation, and each card's menu archives, restores, leaves or deletes
// its project (archive, delete and leave after typing the project's name).
Page {
    id: page

    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    // A list model handed over by Screens arrives in QML as a plain value on Qt 6.4, which a
    // property of the model's own type refuses: held as var.
    property var model: screens.projectsPage(page)
    readonly property ProjectConfirmation confirmation: model.confirmation
    readonly property real sidePadding: Math.min(width / 70, 24)

    objectName: "projectsPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    header: ToolBar {
        Material.background: KestraneTheme.surface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "projectsBack"
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue5c4"
                onClicked: page.model.close()
            }
            Label {
                Layout.fillWidth: true
                text: S.navigationProjects
                font.pixelSize: 20
                font.weight: Font.Medium
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.leftMargin: page.sidePadding
        anchors.rightMargin: page.sidePadding
        anchors.topMargin: page.sidePadding / 2

        BusyIndicator {
            objectName: "projectsProgress"
            anchors.centerIn: parent
            visible: page.model.body === ProjectsPageModel.Progress
            running: visible
        }

        ListView {
            id: list
            objectName: "projectsList"
            anchors.fill: parent
            visible: page.model.body === ProjectsPageModel.List
            model: page.model
            spacing: 24
            cacheBuffer: 300
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
            header: Item { height: 12; width: 1 }
            footer: Item { height: 96; width: 1 }

            delegate: ProjectWidget {
                required property int index
                required property string projectId
                required property string name
                required property string client
                required property bool archived
                required property string dateText
                required property var menu

                x: (list.width - width) / 2
                width: Math.min(list.width, 700)
                projectName: name
                projectClient: client
                projectArchived: archived
                date: dateText
                menuEntries: menu
                onSelected: page.model.select(index)
                onChosen: (choice) => page.model.choose(index, choice)
            }
        }
    }

    RoundButton {
        objectName: "addProjectButton"
        visible: page.model.showAddButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        background: Rectangle {
            radius: width / 2
            color: parent.down ? Qt.darker(KestraneTheme.accent, 1.2) : KestraneTheme.accent
        }
        Material.foreground: KestraneTheme.onPrimary
        font.family: "Material Icons"
        font.pixelSize: 24
        text: "\ue145"
        onClicked: page.model.addProject()
    }

    // The typed-name confirmation.
    Dialog {
        id: askDialog
        objectName: "confirmDialog"
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 420)
        modal: true
        background: Rectangle { color: "#2c2c2c"; radius: 4 }
        header: Label {
            padding: 24
            bottomPadding: 0
            text: askDialog.title
            font.pixelSize: 18
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        visible: page.confirmation.stage === ProjectConfirmation.Asking
        title: page.confirmation.title
        onAboutToShow: {
            answer.text = ""
            answer.forceActiveFocus()
        }
        onRejected: page.confirmation.cancel()
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        ColumnLayout {
            width: parent.width
            spacing: 12
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: page.confirmation.message
            }
            TextField {
                id: answer
                objectName: "confirmAnswer"
                Layout.fillWidth: true
                placeholderText: page.confirmation.hint
                onAccepted: page.confirmation.submit(text)
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "confirmCancel"
                flat: true
                text: S.button_cancel_material
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmAccept"
                flat: true
                text: page.confirmation.button
                onClicked: page.confirmation.submit(answer.text)
            }
        }
    }

    // The answer was not the project's name.
    Dialog {
        id: retryDialog
        objectName: "retryDialog"
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 420)
        modal: true
        background: Rectangle { color: "#2c2c2c"; radius: 4 }
        header: Label {
            padding: 24
            bottomPadding: 0
            text: retryDialog.title
            font.pixelSize: 18
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        closePolicy: Popup.NoAutoClose
        visible: page.confirmation.stage === ProjectConfirmation.Retry
        title: S.projects_confirmation_required

        Label {
            width: Math.min(page.width - 48, 420) - 48
            wrapMode: Text.Wrap
            text: S.projects_retry_message
        }

        footer: DialogButtonBox {
            Button {
                objectName: "retryCancel"
                flat: true
                text: S.button_cancel_material
                onClicked: page.confirmation.cancel()
            }
            Button {
                objectName: "retryOk"
                flat: true
                text: S.button_ok_material
                onClicked: page.confirmation.retry()
            }
        }
    }
}
