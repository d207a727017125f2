import QtQuick
import QtQuick.Controls
import Kestrane

// The button that opens the navigation drawer. Its tip shows beside it in the app bar, not below
// it over the tabs: a page closed by the back control at this place leaves the pointer resting
// here, and a tip over the tabs would take the clicks meant for them.
ToolButton {
    id: button
    objectName: "homeMenuButton"
    font.family: "Material Icons"
    font.pixelSize: 24
    text: "\ue5d2"
    Accessible.name: "Navigation menu"

    ToolTip {
        objectName: "homeMenuTip"
        parent: button
        x: button.width + 4
        y: (button.height - height) / 2
        text: "Navigation menu"
        visible: button.hovered
        delay: KestraneTheme.tooltipDelay
    }
}
