import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// A heading of the settings list: 16 logical pixels above, the title in bold in the secondary
// colour, 24 below.
Item {
    id: heading
    property string title: ""
    implicitWidth: label.implicitWidth
    implicitHeight: 16 + label.implicitHeight + 24

    Label {
        id: label
        x: 16
        y: 16
        text: heading.title
        font.bold: true
        font.weight: 700
        font.pixelSize: 16
        color: KestraneTheme.accent
    }
}
