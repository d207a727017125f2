// The frame in which a player fills its space: a black box with the player centred in it.
import QtQuick

Rectangle {
    id: root

    default property alias player: safeArea.data

    color: "black"

    Item {
        id: safeArea
        // The desktop has no system overlays: the safe area is the whole box.
        anchors.fill: parent
    }
}
