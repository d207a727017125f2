import QtQuick
import QtQuick.Controls
import Kestrane

// The button that opens the navigation drawer.
ToolButton {
    objectName: "homeMenuButton"
    font.family: "Material Icons"
    font.pixelSize: 24
    text: "\ue5d2"
    Accessible.name: "Navigation menu"
    ToolTip.text: "Navigation menu"
    ToolTip.visible: hovered
    ToolTip.delay: KestraneTheme.tooltipDelay
}
