import QtQuick
import QtQuick.Controls
import Kestrane

// The sort menu: "Sort by" as a heading, then "Scene info" (only when offered), "Clip name" and
// "Timecode". A choice reports the ordering (0 scene info, 1 clip name, 2 timecode).
ToolButton {
    id: button

    property bool sceneInfoOffered: true

    signal chosen(int order)

    objectName: "sortClipsMenuButton"
    font.family: "Material Icons"
    font.pixelSize: 24
    text: "\ue164"
    Accessible.name: S.sort_by
    ToolTip.text: S.sort_by
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: KestraneTheme.tooltipDelay
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "sortClipsMenu"
        y: button.height
        MenuItem { text: S.sort_by; enabled: false; height: 48 }
        MenuItem {
            objectName: "sortBySceneInfo"
            text: S.sort_by_scene_info
            visible: button.sceneInfoOffered
            height: visible ? 48 : 0
            onTriggered: button.chosen(0)
        }
        MenuItem {
            objectName: "sortByClipName"
            text: S.sort_by_clip_name
            height: 48
            onTriggered: button.chosen(1)
        }
        MenuItem {
            objectName: "sortByTimecode"
            text: S.sort_by_timecode
            height: 48
            onTriggered: button.chosen(2)
        }
    }
}
