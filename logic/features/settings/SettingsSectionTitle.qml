import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The title of a section of the settings list.
Label {
    property string title: ""
    leftPadding: 16
    topPadding: 12
    bottomPadding: 4
    text: title
    visible: title !== ""
    font.pixelSize: 13
    font.weight: Font.Medium
    color: Material.hintTextColor
}
