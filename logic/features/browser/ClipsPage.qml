import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The clips of one shooting day or one scene: the bar with the title, the filter and sort menus
// (and, while clips are selected, the delete button), and the grid. In a wide landscape window
// the clip detail pager stands beside the grid; in the player's full screen the pager is alone,
// with a back control at the top left that leaves full screen. Without a title (the home page's
// one-day layout) the page has no bar of its own.
Page {
    id: clipsPage

    property Screens screens: AppRoot.screens
    property string scene: ""
    // The day's date text (an empty text too is a day); unset on a page of no day.
    property var date: undefined
    property var cameras: []
    property ClipsPageModel model: screens.clipsPage(clipsPage, scene, date, cameras)
    property ZenMode zenMode: screens.zenMode()
    readonly property bool fullScreen: model.fullScreen
    readonly property string pageTitle: scene !== "" ? S.scene_title(scene) : model.dayTitle
    readonly property bool barShown: !fullScreen && model.titled
    readonly property bool wide: Math.min(Window.width, Window.height) > 600
                                 && Window.width > Window.height

    objectName: "clipsPage"
    background: Rectangle { color: KestraneTheme.background }

    header: SelectionAppBar {
        visible: clipsPage.barShown
        height: visible ? 56 : 0
        title: clipsPage.pageTitle
        selectedCount: clipsPage.model.selectedCount
        onCloseRequested: clipsPage.screens.popPage()
        actions: [
            FilterClipsMenuButton { model: clipsPage.model },
            SortClipsMenuButton {
                visible: clipsPage.model.loaded
                sceneInfoOffered: clipsPage.model.sceneOrderingOffered
                onChosen: (order) => clipsPage.model.sort(order)
            },
            Item { width: clipsPage.wide ? clipsPage.width / 2 : 0; height: 1 }
        ]
        selectionActions: [
            ToolButton {
                objectName: "deleteClipsButton"
                visible: clipsPage.model.canSelect
                enabled: !clipsPage.model.deleting
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue92b"
                Accessible.name: S.button_delete
                ToolTip.text: S.button_delete
                ToolTip.visible: hovered
                ToolTip.delay: KestraneTheme.tooltipDelay
                onClicked: confirmation.open()
            },
            Item { width: clipsPage.wide ? clipsPage.width / 2 : 0; height: 1 }
        ]
    }

    Connections {
        target: clipsPage.model
        // Every clip of the project is gone: nothing is left to show here.
        function onProjectHasNoClips() {
            if (clipsPage.barShown)
                clipsPage.screens.popPage()
        }
        function onClipsDeleted(count) { notice.show(S.clips_deleted(count)) }
        function onDeleteFailed(error) { notice.show(error) }
    }

    AdaptivePadding {
        anchors.fill: parent
        leftPadding: clipsPage.fullScreen ? 0 : -1
        rightPadding: clipsPage.fullScreen ? 0 : -1
        topPadding: clipsPage.fullScreen ? 0 : -1

        Item {
            anchors.fill: parent

            // The empty view: the filter hides every clip.
            ColumnLayout {
                objectName: "clipsNoClips"
                visible: clipsPage.model.noClips
                anchors.fill: parent
                anchors.margins: 70
                spacing: 0
                Label {
                    Layout.fillHeight: true
                    Layout.alignment: Qt.AlignHCenter
                    font.family: "Material Icons"
                    font.pixelSize: 70
                    verticalAlignment: Text.AlignVCenter
                    text: "\ue88f"
                    color: Qt.rgba(0x40 / 255, 0xc4 / 255, 0xff / 255, 50 / 255)
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 22
                    text: "Filters are hiding available clips"
                }
                Item { Layout.preferredHeight: 24 }
                Button {
                    objectName: "clipsShowAll"
                    Layout.alignment: Qt.AlignHCenter
                    highlighted: true
                    text: "Show all"
                    onClicked: clipsPage.model.showAll()
                }
            }

            // The grid, and in the wide layout the clip detail's place beside it.
            RowLayout {
                visible: clipsPage.model.loaded && !clipsPage.model.noClips
                anchors.fill: parent
                spacing: 0

                ClipsList {
                    id: clipsList
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    visible: !clipsPage.fullScreen
                    model: clipsPage.model
                    zenMode: clipsPage.zenMode
                    onClipTapped: (row) => clipsPage.model.openClip(row, clipsPage.wide)
                }
                Item {
                    objectName: "clipDetailPlace"
                    visible: clipsPage.wide || clipsPage.fullScreen
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    Layout.topMargin: clipsPage.fullScreen ? 0 : 12

                    // The pager over the clips of the state, from the first; a click on a card
                    // moves it. It is made between frames, so that the grid's first cards do not
                    // wait for it.
                    Loader {
                        id: detail
                        anchors.fill: parent
                        active: parent.visible
                        asynchronous: true
                        sourceComponent: ClipDetailPage {
                            screens: clipsPage.screens
                            background: null
                        }
                        onLoaded: clipsPage.model.attachPager(item.model)
                    }

                    ToolButton {
                        objectName: "clipsFullScreenBack"
                        visible: clipsPage.fullScreen
                        x: 0
                        y: 0
                        z: 2
                        padding: 16
                        font.family: "Material Icons"
                        font.pixelSize: 24
                        text: "\ue5cb" // chevron left, the desktop's (macOS) form
                        Accessible.name: "Back"
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        onClicked: clipsPage.model.toggleFullScreen()
                    }
                }
            }
        }
    }

    // The first frame that the window shows with cards in the grid goes into the log.
    property bool cardsDrawn: false
    Connections {
        target: !clipsPage.cardsDrawn && clipsList.grid.currentItem !== null
                && clipsList.grid.currentItem.card !== null
                ? clipsPage.Window.window : null
        function onFrameSwapped() {
            clipsPage.cardsDrawn = true
            clipsPage.model.cardsDrawn()
        }
    }

    Connections {
        target: clipsPage.model
        function onPagerJump(row) {
            if (detail.item)
                detail.item.jumpTo(row)
        }
    }

    Dialog {
        id: confirmation
        objectName: "deleteClipsDialog"
        anchors.centerIn: parent
        modal: true
        title: S.clips_delete(clipsPage.model.selectedCount)
        Label { text: S.clip_delete_can_not_be_undone }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteClipsCancel"
                text: S.button_cancel_material
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "deleteClipsConfirm"
                text: S.button_delete
                flat: true
                Material.foreground: KestraneTheme.error
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: clipsPage.model.deleteSelected()
    }

    // A short notice at the bottom of the window.
    Popup {
        id: notice
        objectName: "clipsNotice"
        property string text
        function show(message) { text = message; open(); hideTimer.restart() }
        x: (clipsPage.width - width) / 2
        y: clipsPage.height - height - 24
        padding: 14
        closePolicy: Popup.NoAutoClose
        background: Rectangle { color: "#323232"; radius: 4 }
        contentItem: Label { objectName: "clipsNoticeText"; text: notice.text; color: "white" }
        Timer { id: hideTimer; interval: 4000; onTriggered: notice.close() }
    }
}
