import QtQuick
import QtQuick.Controls
import Kestrane

// One shooting day: a card with its label at the bottom.
Rectangle {
    id: card

    property string titleText
    property bool checked: false

    radius: 8
    color: Qt.rgba(1, 1, 1, 0.06)
    border.color: Qt.rgba(1, 1, 1, 0.12)

    Label {
        anchors.centerIn: parent
        font.family: "Material Icons"
        font.pixelSize: Math.min(card.width, card.height) / 3
        text: "\ue2c4" // file_download
        opacity: 0.25
    }

    TransferLabel {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: card.titleText
        checked: card.checked
    }
}
