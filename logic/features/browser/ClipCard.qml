import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// A clip's picture card: the preview picture, the label with the title and, when selected, the
// check mark. Dimmed cards are half transparent; a selected card shrinks by 8 pixels on every
// side. The top-right corner is cut with radius 10, the bottom-left one with radius 4.
Item {
    id: card

    property string title
    property string previewUrl
    // A Material Icons glyph after the title; empty for none.
    property string trailingIcon
    property color trailingIconColor: Material.foreground
    property bool dimmed: false
    property bool alwaysShowLabel: false
    property bool selected: false
    property ZenMode zenMode: AppRoot.screens.zenMode()
    // The colour behind the card, which the cut corners show.
    property color backdrop: KestraneTheme.background

    // A tap on the card; nothing happens when nobody listens.
    signal tapped()

    objectName: "clipCard"
    implicitWidth: 240
    implicitHeight: 135

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: card.tapped()
    }

    Item {
        id: dimmer
        objectName: "clipCardBody"
        anchors.fill: parent
        anchors.margins: 4
        opacity: card.dimmed ? 0.5 : 1
        Behavior on opacity { NumberAnimation { duration: 300 } }

        Item {
            id: inset
            objectName: "clipCardInset"
            property real amount: card.selected ? 8 : 0
            Behavior on amount { NumberAnimation { duration: 200 } }
            x: amount
            y: amount
            width: parent.width - 2 * amount
            height: parent.height - 2 * amount
            clip: true

            ClipImage {
                anchors.fill: parent
                anchors.margins: 0.5
                url: card.previewUrl
                // The card's size, not the inset's, which shrinks while the card is selected.
                pictureSize: Qt.size(dimmer.width, dimmer.height)
            }

            ClipLabel {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                maximumWidth: parent.width
                title: card.title
                alwaysShown: card.alwaysShowLabel
                trailingIcon: card.trailingIcon
                trailingIconColor: card.trailingIconColor
                zenMode: card.zenMode
            }

            SelectedWidget {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: card.selected
            }

            BevelCorner {
                anchors.top: parent.top
                anchors.right: parent.right
                size: 10
                color: card.backdrop
                corner: Qt.TopRightCorner
            }
            BevelCorner {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                size: 4
                color: card.backdrop
                corner: Qt.BottomLeftCorner
            }
        }
    }
}
