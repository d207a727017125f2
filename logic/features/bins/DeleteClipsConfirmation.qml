import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// Asks before clips are removed from the bin: "Delete n clips?", "This can not be undone!".
Dialog {
    id: dialog

    property var rows: []
    signal confirmed(var rows)

    function ask(selected) {
        rows = selected
        open()
    }

    objectName: "deleteClipsConfirmation"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: S.clips_delete(rows.length)

    Label { text: S.clip_delete_can_not_be_undone }

    footer: DialogButtonBox {
        Button {
            objectName: "deleteClipsCancel"
            text: S.button_cancel_material
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "deleteClipsConfirm"
            text: S.button_delete
            flat: true
            Material.foreground: KestraneTheme.error
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: confirmed(rows)
}
