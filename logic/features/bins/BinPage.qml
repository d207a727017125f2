import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The page of one shared bin: its title bar, the grid of its clips with selection and, once a
// clip is chosen, the player pager beside it (wide windows) or alone (narrow ones); in full
// screen the pager alone. Administrators edit the bin and remove selected clips.
Page {
    id: page

    property string projectId
    property string binId
    // On the page of one clip of the bin (narrow windows): back returns to the bin's grid.
    property string clipId: ""
    // The bin's state holder, which the route makes once for the page.
    property QtObject pageHolder: null
    property Screens screens: AppRoot.screens
    property BinPageModel model: screens.binPage(page, pageHolder)
    property ZenMode zenMode: screens.zenMode()

    readonly property bool wide: model.isWide(width)
    readonly property string shown: model.state
    readonly property bool playingWide: shown === "playing" && wide

    // The grid's selection (every reader may select; live updates wait while it exists).
    GridSelection {
        id: selectionController
        objectName: "binGridSelection"
        rowCount: page.model.clips.count
        onSelectionChanged: page.model.selectionChanged(count)
    }
    readonly property alias gridController: selectionController

    function clearSelection() { selectionController.clear() }
    function showEditSheet() {
        if (page.wide)
            editSheet.open()
        else
            editPage.open()
    }

    objectName: "binPage"
    topPadding: shown === "playingFullscreen" ? 0 : AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    Connections {
        target: page.model
        function onClipsDeleted() { page.clearSelection() }
    }

    header: SelectionAppBar {
        id: titleBar
        objectName: "binTitleBar"
        visible: page.shown !== "playingFullscreen"
        height: visible ? 56 : 0
        title: page.shown !== "initial" ? page.model.binName : ""
        subtitle: page.shown !== "initial" ? page.model.binDescription : ""
        selectedCount: selectionController.count
        onCloseRequested: page.model.leave(page.clipId !== "")
        actions: [
            ToolButton {
                objectName: "binEditButton"
                visible: page.shown !== "initial" && page.model.admin
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue3c9" // edit
                Accessible.name: "Edit bin"
                onClicked: page.showEditSheet()
            },
            Item { width: page.playingWide ? page.width / 2 : 0; height: 1 }
        ]
        selectionActions: [
            ToolButton {
                objectName: "binDeleteButton"
                visible: page.model.admin
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue92b" // delete forever
                Accessible.name: S.button_delete
                ToolTip.text: S.button_delete
                ToolTip.visible: hovered
                ToolTip.delay: KestraneTheme.tooltipDelay
                onClicked: deleteConfirmation.ask(selectionController.selection)
            },
            Item { width: page.playingWide ? page.width / 2 : 0; height: 1 }
        ]
    }

    // loaded: the grid; playing: the grid and the pager (wide) or the pager (narrow).
    Item {
        id: body
        anchors.fill: parent
        anchors.margins: page.shown === "playingFullscreen" ? 0 : 16
        visible: page.shown !== "initial"

        ClipList {
            id: grid
            objectName: "binClipList"
            visible: page.shown === "loaded" || (page.shown === "playing" && page.wide)
            width: page.shown === "playing" ? (body.width - 16) / 2 : body.width
            height: body.height
            model: page.model
            zenMode: page.zenMode
            controller: selectionController
            onOpened: row => page.model.openClip(row, page.wide)
        }

        PlayerPageView {
            id: pager
            objectName: "binPager"
            visible: page.shown === "playing" || page.shown === "playingFullscreen"
            x: page.shown === "playing" && page.wide ? grid.width + 16 : 0
            width: body.width - x
            height: body.height
            pageModel: page.model
            fullScreen: page.shown === "playingFullscreen"
        }
    }

    DeleteClipsConfirmation {
        id: deleteConfirmation
        onConfirmed: rows => page.model.deleteClips(rows)
    }

    // The editor: a side sheet from the right on wide windows, a full-screen dialog otherwise.
    Drawer {
        id: editSheet
        objectName: "binEditSheet"
        edge: Qt.RightEdge
        modal: true
        width: page.model.editorSheetWidth(page.width)
        height: page.height
        Material.elevation: 16
        background: Rectangle { color: KestraneTheme.surface }
        Loader {
            anchors.fill: parent
            active: editSheet.visible
            sourceComponent: BinEditDialog {
                screens: page.screens
                pageModel: page.model
                onCloseRequested: editSheet.close()
                onBinDeleted: { editSheet.close(); page.model.leave() }
            }
        }
        ToolButton {
            objectName: "binEditSheetClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 5
            anchors.rightMargin: 5
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue5cd"
            Accessible.name: S.button_close
            onClicked: editSheet.close()
        }
    }
    Popup {
        id: editPage
        objectName: "binEditPage"
        parent: Overlay.overlay
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        modal: true
        background: Rectangle { color: KestraneTheme.background }
        Page {
            anchors.fill: parent
            background: null
            header: ToolBar {
                Material.background: KestraneTheme.surface
                height: 56
                RowLayout {
                    anchors.fill: parent
                    ToolButton {
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        text: "\ue5cd"
                        Accessible.name: S.button_close
                        onClicked: editPage.close()
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { text: page.model.binName; font.pixelSize: 18; font.weight: Font.Medium }
                        Label {
                            visible: page.model.binDescription !== ""
                            text: page.model.binDescription
                            font.pixelSize: 12
                            opacity: 0.8
                        }
                    }
                }
            }
            Loader {
                anchors.fill: parent
                active: editPage.visible
                sourceComponent: BinEditDialog {
                    screens: page.screens
                    pageModel: page.model
                    onCloseRequested: editPage.close()
                    onBinDeleted: { editPage.close(); page.model.leave() }
                }
            }
        }
    }
}
