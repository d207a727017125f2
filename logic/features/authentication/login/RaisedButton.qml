import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// A filled button in the primary colour, with a small progress ring in place of its label while
// busy (drawn without the style's shadow layer, which the software renderer leaves out).
Button {
    id: button

    property bool busy: false

    leftPadding: 16
    rightPadding: 16
    font.capitalization: Font.MixedCase

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 36
        radius: 4
        opacity: button.enabled ? 1 : 0.38
        color: button.down ? Qt.darker(KestraneTheme.primary, 1.2)
                           : button.hovered ? Qt.lighter(KestraneTheme.primary, 1.1)
                                            : KestraneTheme.primary
    }

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Label {
            id: label
            anchors.centerIn: parent
            opacity: button.busy ? 0 : 1
            text: button.text
            font: button.font
            color: KestraneTheme.onPrimary
        }
        ProgressRing {
            objectName: button.objectName + "Progress"
            anchors.centerIn: parent
            width: 12
            height: 12
            stroke: 1
            color: KestraneTheme.onPrimary
            visible: button.busy
        }
    }
}
