import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// The lock of a project that requires a second factor: the requirement explained, with the
// second-factor settings embedded so that the user can verify the address and enrol a phone
// number on the spot. Its state holder lives as long as the lock screen.
Item {
    id: lock

    // Handed on by the page that shows the lock; the settings' state holder lives as long as the
    // lock.
    required property Screens screens

    objectName: "enforceMfa"

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroller.width - 64)
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - implicitHeight) / 2)
            spacing: 0

            Label {
                Layout.alignment: Qt.AlignHCenter
                font.family: "Material Icons"
                font.pixelSize: 128
                color: "white"
                text: "\ue0dc"
            }
            Item { Layout.preferredHeight: 32 }
            Label {
                objectName: "enforceMfaTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 22
                font.weight: Font.Medium
                text: "This project requires Multi-Factor Authentication"
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 14
                text: "Please verify your email address and add your phone number to your account."
            }
            Item { Layout.preferredHeight: 16 }
            MfaSettingsWidget {
                objectName: "enforceMfaSettings"
                Layout.fillWidth: true
                Layout.preferredHeight: 300
                Layout.maximumHeight: 300
                model: lock.screens.mfaSettings(lock)
            }
        }
    }
}
