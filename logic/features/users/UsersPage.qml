import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The members of the project: wide rows above 800 logical pixels (at most 900 wide), cards below;
// each with its permission chips, the invitation sent again and the removal after a confirmation.
// "+" opens the invitation dialog. The state holder's notices appear as snack bars.
Item {
    id: page

    // The models of this page (tests hand in their own).
    property Screens screens: AppRoot.screens
    // The members' state holder that the page's route made.
    property QtObject pageHolder: null
    // A list model handed over by Screens arrives in QML as a plain value on Qt 6.4, which a
    // property of the model's own type refuses: held as var.
    property var model: screens.usersPage(page, pageHolder)
    readonly property bool wide: model.wideLayout(width)
    readonly property real sideMargin: model.sideMargin(width)

    objectName: "usersPage"

    ListView {
        id: list
        objectName: "usersList"
        anchors.fill: parent
        anchors.leftMargin: page.sideMargin
        anchors.rightMargin: page.sideMargin
        visible: page.model.loaded
        model: page.model
        spacing: page.wide ? 8 : 1
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}
        header: Item { height: page.wide ? 8 : 0; width: 1 }
        footer: Item { height: 88; width: 1 }

        delegate: Loader {
            id: entry
            required property int index
            required property string userId
            required property string name
            required property string email
            required property string avatar
            required property var permissions

            width: list.width
            sourceComponent: page.wide ? wideRow : narrowCard

            Component {
                id: wideRow
                UserWidget {
                    name: entry.name
                    email: entry.email
                    avatar: entry.avatar
                    chips: page.model.chips
                    held: entry.permissions
                    onPermissionToggled: (p, value) => page.model.setPermission(entry.index, p, value)
                    onReInvite: page.model.reInvite(entry.index)
                    onRemove: page.model.remove(entry.index)
                }
            }
            Component {
                id: narrowCard
                UserWidgetSmall {
                    name: entry.name
                    email: entry.email
                    avatar: entry.avatar
                    chips: page.model.chips
                    held: entry.permissions
                    onPermissionToggled: (p, value) => page.model.setPermission(entry.index, p, value)
                    onReInvite: page.model.reInvite(entry.index)
                    onRemove: page.model.remove(entry.index)
                }
            }
        }
    }

    RoundButton {
        objectName: "addUserButton"
        visible: page.model.loaded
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
        Accessible.name: "add"
        onClicked: page.model.invite()
    }

    // The removal's confirmation, marked as destructive.
    Dialog {
        id: confirm
        objectName: "removeDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 420)
        modal: true
        visible: page.model.confirmingRemoval
        title: page.model.removalTitle
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onRejected: page.model.cancelRemoval()
        onClosed: page.model.cancelRemoval()

        Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: "The user will be removed from the project."
        }
        footer: DialogButtonBox {
            Button {
                objectName: "removeCancel"
                text: S.button_cancel_material
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "removeConfirm"
                text: "Remove"
                flat: true
                Material.foreground: KestraneTheme.error
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: page.model.confirmRemoval()
            }
        }
    }
}
