import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The aspect ratio with three decimals; a submit writes only a finite number greater than 0.
ColumnLayout {
    id: editor
    required property SettingsPageModel model
    property bool refused: false

    spacing: 4
    TextField {
        objectName: "aspectRatio"
        Layout.fillWidth: true
        text: editor.model.aspectRatioEditText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onAccepted: editor.refused = !editor.model.saveAspectRatio(text)
        onTextEdited: editor.refused = false
    }
    Label {
        objectName: "aspectRatioRefused"
        visible: editor.refused
        text: "Enter a number greater than 0, such as 1.778"
        color: KestraneTheme.error
    }
    Item { Layout.fillHeight: true }
}
