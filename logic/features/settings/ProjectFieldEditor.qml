import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The editor of the project's name or client: written on submit only, as typed; read-only with
// a line under the field for a project that Silverstack keeps.
ColumnLayout {
    id: editor
    property string fieldKey: ""
    property string text: ""
    property string hint: ""
    property bool readOnly: false
    signal submitted(string text)

    spacing: 4
    TextField {
        id: field
        objectName: editor.fieldKey
        Layout.fillWidth: true
        text: editor.text
        placeholderText: editor.hint
        readOnly: editor.readOnly
        onAccepted: if (!editor.readOnly) editor.submitted(text)
    }
    Label {
        objectName: editor.fieldKey + "Silverstack"
        visible: editor.readOnly
        text: S.settings_hasToBeChangedInSilverstack
        opacity: 0.7
    }
    Item { Layout.fillHeight: true }
}
