import QtQuick
import QtMultimedia
import QtQuick.Controls
import Kestrane

// One clip's player: the thumbnail until the video has a picture, the video at the project's
// aspect ratio with the player's controls, under the watermark. The clip plays in a loop from
// the moment its controller exists (the state holder starts it then); a player made again for a
// clip paged back to leaves the controller as it was, so that a paused clip stays paused.
// Only the page shown holds a player.
Item {
    id: player

    property BinPageModel model
    // The page is the one shown: the controller is asked for then (and kept).
    property bool shown: true
    property string clipId
    property string thumbnailUrl
    property string timecode
    property real frameRate: 25
    property var speechSegments: []
    property QtObject controller: null
    readonly property real ratio: model && model.aspectRatio > 0 ? model.aspectRatio : 16 / 9

    objectName: "binPlayer:" + clipId
    implicitHeight: width / ratio

    // At the end of the present event, when the pager has settled where it goes.
    function takeController() {
        Qt.callLater(() => {
            if (player.shown && !player.controller && player.model)
                player.controller = player.model.videoController(player.clipId)
        })
    }
    Component.onCompleted: takeController()
    // A page beside the one shown lets go of the video output, and so of its player: the clip
    // keeps where it was and gets a player again when it is shown.
    onShownChanged: {
        if (shown)
            takeController()
        if (controller && controller.videoOutput !== undefined)
            controller.videoOutput = shown ? video : null
    }
    Connections {
        target: player.model
        function onSignedUrlStored(id) {
            if (id === player.clipId)
                player.takeController()
        }
    }
    onControllerChanged: {
        if (!controller)
            return
        if (controller.videoOutput !== undefined && player.shown)
            controller.videoOutput = video
        if (controller.looping !== undefined)
            controller.looping = true
        if (controller.initialised === false && controller.initialise)
            controller.initialise()
    }

    Watermark {
        anchors.fill: parent
        aspectRatio: player.ratio
        text: player.model ? player.model.userEmail : ""
        show: player.model ? player.model.showWatermark : false

        Rectangle {
            anchors.fill: parent
            color: "black"
            visible: player.thumbnailUrl !== ""
                && !(player.controller && player.controller.initialised && player.controller.playing)
            Image {
                objectName: "binPlayerPlaceholder"
                anchors.fill: parent
                // Through the cards' resolver: object-storage addresses load too.
                source: ClipThumbnails.source(player.thumbnailUrl)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
        }
        VideoOutput {
            id: video
            anchors.fill: parent
        }
        KestraneControls {
            anchors.fill: parent
            controller: player.controller
            fullScreenNotifier: player.model ? player.model.fullScreenNotifier : null
            settings: player.model ? player.model.playerSettings : null
            timeCode: player.timecode
            frameRate: player.frameRate
            speechSegments: player.speechSegments
            forceFullScreen: true
        }
    }
}
