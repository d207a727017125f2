import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import Kestrane

// One page of the clip detail pager: the player (or the clip's picture), its title and rating,
// and below it the metadata, the comments and the download entry, each for the users allowed to
// see it. With room wider than 1.3 times its height, the player alone fills the page.
Item {
    id: root

    required property ClipDetailPageModel pageModel
    required property int pageIndex
    property Screens screens
    property bool tabletLandscape: false
    // The page's clip, by its name: the page keeps it when a new list moves its row.
    property string clipName
    readonly property ClipDetailModel detail: pageModel.detailOf(clipName, root)
    readonly property bool playerOnly: height > 0 && width / height >= 1.3
        && !Qt.inputMethod.visible
    // Players of pages beyond the nearest few are released.
    readonly property bool keepsPlayer: pageModel.currentPage >= 0
        && pageModel.keepsPlayer(pageIndex)

    objectName: "clipDetail"
    clip: true

    // Whether the window has shown a frame since the page was made.
    property bool drawn: false
    Connections {
        target: root.drawn ? null : root.Window.window
        function onFrameSwapped() { root.drawn = true }
    }

    // A key for this page's player when its controls do not hold the keyboard: true when the
    // player took it.
    function playerKey(key) {
        const face = playerLoader.item ? playerLoader.item.controls : null
        return face !== null && !face.activeFocus && face.handleKey(key)
    }

    // The player area, moved between the full page and the card; one instance, so that a change
    // of layout keeps the player.
    Watermark {
        id: playerArea
        objectName: "playerArea"
        parent: root.playerOnly ? fullHolder : cardHolder
        anchors.fill: parent
        text: root.detail.watermarkText
        show: root.detail.watermarkShown
        aspectRatio: root.detail.hasPlayer ? root.detail.aspectRatio : root.detail.projectAspectRatio

        FullscreenPlayer {
            anchors.fill: parent

            ClipImage {
                id: picture
                objectName: "clipDetailPicture"
                anchors.fill: parent
                visible: !root.detail.hasPlayer || (root.detail.pictureUntilFirstFrame
                    && !(playerLoader.item && playerLoader.item.showsFrame))
                url: root.detail.still !== "" ? root.detail.still : root.detail.thumb
            }

            Label {
                objectName: "videoNotAvailable"
                visible: root.detail.videoNotAvailable
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.verticalCenter
                anchors.topMargin: 8
                text: S.video_not_available
                color: "white"
                style: Text.Raised
                styleColor: "#80000000"
            }

            // A new source makes a new player: the delegate of its address. The player comes
            // after the page's first frame, not within it.
            Repeater {
                id: playerLoader
                readonly property Item item: count > 0 ? itemAt(0) : null
                model: root.detail.hasPlayer && root.keepsPlayer && root.drawn
                       ? [root.detail.source.toString()] : []
                delegate: Item {
                    id: playerItem
                    readonly property bool showsFrame: controller.frameShown
                    readonly property Item controls: face
                    anchors.fill: parent

                    // The player comes from the pager's pool and goes back to it with the page.
                    MediaPlayerController {
                        id: controller
                        pool: root.pageModel.playerPool
                        source: modelData
                        videoOutput: output
                    }
                    // The log proxy of a graded clip is drawn through the grade stage.
                    VideoOutput {
                        id: output
                        readonly property bool frameShown: controller.frameShown
                        anchors.fill: parent
                        layer.enabled: root.detail.gradesApplied
                        layer.effect: GradeStage {
                            lutId: root.detail.gradeLutId
                            size: root.detail.gradeLutSize
                            slope: root.detail.gradeSlope
                            offset: root.detail.gradeOffset
                            power: root.detail.gradePower
                            saturation: root.detail.gradeSaturation
                            domainMin: root.detail.gradeDomainMin
                            domainMax: root.detail.gradeDomainMax
                        }
                    }
                    KestraneControls {
                        id: face
                        objectName: "clipControls"
                        anchors.fill: parent
                        controller: controller
                        fullScreenNotifier: root.pageModel.fullScreenNotifier
                        settings: root.pageModel.playerSettings
                        timeCode: root.detail.timecode
                        frameRate: root.detail.fps
                        speechSegments: root.detail.speechSegments
                        waveformCallback: root.detail.waveformAvailable ? root.detail.toggleWaveform : null
                    }
                    Component.onCompleted: root.detail.attachController(controller)
                }
            }
        }
    }

    Item {
        id: fullHolder
        anchors.fill: parent
        visible: root.playerOnly
    }

    ScrollView {
        id: scroller
        objectName: "clipDetailList"
        anchors.fill: parent
        visible: !root.playerOnly
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            readonly property real side: Math.min(root.width / 70, 24)
            width: scroller.availableWidth - (root.tabletLandscape ? side : 2 * side)
            x: root.tabletLandscape ? side : side
            spacing: 0

            Item { implicitHeight: root.tabletLandscape ? 0 : parent.side / 2 }

            Pane {
                objectName: "clipCard"
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.rightMargin: 4
                Layout.topMargin: root.tabletLandscape ? 0 : 6
                Layout.bottomMargin: 12
                padding: 0
                // The card's shadow is drawn, not rendered through a layer: a layer is a texture
                // of the whole card, made again at every change of its size while the page
                // settles.
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: 1
                        anchors.bottomMargin: -2
                        radius: 3
                        color: Qt.rgba(0, 0, 0, 0.45)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 2
                        color: KestraneTheme.surface
                    }
                }

                ColumnLayout {
                    width: parent.width
                    spacing: 0

                    Item {
                        id: cardHolder
                        Layout.fillWidth: true
                        // At most half the page high, so that the sections below show.
                        Layout.preferredHeight: Math.min(
                            width / Math.max(0.1, playerArea.aspectRatio), root.height / 2)
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 8
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                objectName: "clipTitle"
                                Layout.fillWidth: true
                                text: root.detail.title
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "clipSubtitle"
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: root.detail.subtitle
                                font.pixelSize: 13
                                opacity: 0.7
                                elide: Text.ElideRight
                            }
                        }

                        Item {
                            objectName: "ratingArea"
                            visible: root.detail.showMetadata
                            implicitWidth: stars.implicitWidth + 16
                            implicitHeight: 48
                            StarDisplay {
                                id: stars
                                anchors.centerIn: parent
                                stars: root.detail.rating
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: root.detail.canRate
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: ratingSheet.open()
                            }
                        }
                    }
                }
            }

            ExpandableSection {
                objectName: "metadataTile"
                Layout.fillWidth: true
                visible: root.detail.showMetadata
                title: S.metadata
                open: root.pageModel.metadataOpen
                onToggled: open => root.pageModel.metadataOpen = open

                ClipMetadata {
                    width: parent.width
                    rows: root.detail.metadataRows
                }
            }

            Comments {
                Layout.fillWidth: true
                visible: root.detail.showComments
                detail: root.detail
                pageModel: root.pageModel
            }

            ItemDelegate {
                objectName: "downloadClip"
                Layout.fillWidth: true
                visible: root.detail.showDownload
                enabled: root.detail.downloadAvailable && !root.detail.downloading
                text: S.downloadClip
                onClicked: root.detail.download()
                Label {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue2c4" // download
                }
            }

            Item { implicitHeight: 24 }
        }
    }

    // The rating sheet: five whole stars and, over a rating, the button that clears it.
    Drawer {
        id: ratingSheet
        objectName: "ratingSheet"
        edge: Qt.BottomEdge
        width: root.Window.width
        height: 130
        Material.background: KestraneTheme.surface

        Column {
            anchors.centerIn: parent
            spacing: 20
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    model: 5
                    ToolButton {
                        required property int index
                        objectName: "rateStar" + (index + 1)
                        width: 40
                        height: 40
                        padding: 0
                        font.family: "Material Icons"
                        font.pixelSize: 40
                        text: index < root.detail.rating ? "\ue838" : "\ue83a"
                        onClicked: {
                            root.detail.updateRating(index + 1)
                            ratingSheet.close()
                        }
                    }
                }
            }
            ToolButton {
                objectName: "clearRating"
                visible: root.detail.rating > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                padding: 0
                font.family: "Material Icons"
                font.pixelSize: 24
                text: "\ue15d" // remove circle outline
                ToolTip.text: S.clearRating
                ToolTip.visible: hovered
                onClicked: {
                    root.detail.updateRating(0)
                    ratingSheet.close()
                }
            }
        }
    }
}
