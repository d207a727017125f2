import QtQuick
import Kestrane

// Wraps one part of a screen and drives the zen mode from the pointer inside it, without taking
// any input for itself: its handlers only watch (passive grabs), so the content gets every press
// and drag as if the region were not there.
//   - after the first frame: the timer starts;
//   - a mouse entering or moving inside: the labels show; leaving: they hide;
//   - a press, and every update of a vertical drag: the labels show until 2 s after the last one.
Item {
    id: region

    default property alias content: holder.data
    property ZenMode zenMode: AppRoot.screens.zenMode()

    // The distance a pressed pointer moves up or down before it counts as a vertical drag.
    readonly property real dragSlop: 18

    Item {
        id: holder
        anchors.fill: parent
    }

    Item {
        id: watcher
        anchors.fill: parent
        z: 1

        HoverHandler {
            id: hover
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad | PointerDevice.Stylus
            onHoveredChanged: {
                if (!region.zenMode)
                    return
                if (hovered)
                    region.zenMode.disable()
                else
                    region.zenMode.enable()
            }
            onPointChanged: {
                if (hovered && region.zenMode)
                    region.zenMode.disable()
            }
        }

        PointHandler {
            id: press
            acceptedButtons: Qt.AllButtons
            property bool dragging: false
            onActiveChanged: {
                dragging = false
                if (active && region.zenMode)
                    region.zenMode.disableWithTimer()
            }
            onPointChanged: {
                if (!active || !region.zenMode)
                    return
                if (!dragging)
                    dragging = Math.abs(point.position.y - point.pressPosition.y) > region.dragSlop
                if (dragging)
                    region.zenMode.disableWithTimer()
            }
        }
    }

    // Once, right after the first frame.
    Connections {
        id: firstFrame
        target: region.Window.window
        function onFrameSwapped() {
            firstFrame.enabled = false
            if (region.zenMode)
                region.zenMode.disableWithTimer()
        }
    }
}
