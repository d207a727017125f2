import QtQuick
import QtQuick.Controls

// A rating as five stars, 12 pixels each: the first `stars` filled, the others outlined (0 or
// less gives five outlined stars, 5 or more five filled ones).
Row {
    id: display

    property int stars: 0
    readonly property int filled: Math.max(0, Math.min(5, stars))

    objectName: "starDisplay"

    Repeater {
        model: 5
        Label {
            objectName: index < display.filled ? "starFilled" : "starOutlined"
            text: index < display.filled ? "\ue838" : "\ue83a"
            font.family: "Material Icons"
            font.pixelSize: 12
        }
    }
}
