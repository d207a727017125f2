import QtQuick
import QtQuick.Controls
import Kestrane

// The pager of the bin's player: one page per clip, scrolled horizontally and driven by the
// state's page controller. A page whose clip has no signed address yet shows its thumbnail until
// the address arrives.
//
// A page's player asks for its clip's controller (which plays from then on) once the page is the
// one the shown pager settles on: a hidden pager plays nothing, and a page passed on the way to
// another clip makes no controller. A page is never narrower than a pixel: pages without width
// would all fit into the view at once, and the pager would make every page of the bin.
ListView {
    id: pager

    property BinPageModel pageModel
    property bool fullScreen: false
    readonly property PageController controller: pageModel ? pageModel.pageController : null

    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    highlightRangeMode: ListView.StrictlyEnforceRange
    highlightMoveDuration: 0
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    cacheBuffer: 0
    model: pager.pageModel ? pager.pageModel.clips : null
    currentIndex: controller ? controller.page : 0

    onCurrentIndexChanged: {
        if (count > 0 && pager.pageModel)
            pager.pageModel.setCurrentRow(currentIndex)
    }
    onVisibleChanged: if (controller) controller.attached = visible
    onControllerChanged: {
        if (controller) {
            controller.attached = visible
            positionViewAtIndex(controller.page, ListView.Beginning)
        }
    }
    Component.onDestruction: if (controller) controller.attached = false

    Connections {
        target: pager.controller
        function onJumpRequested(page) {
            pager.currentIndex = page
            pager.positionViewAtIndex(page, ListView.Beginning)
        }
    }

    delegate: Item {
        id: clipPage
        required property int index
        required property string clipId
        required property string name
        required property string description
        required property string thumbnailUrl
        required property string timecode
        required property real frameRate
        required property var speechSegments
        width: Math.max(1, pager.width)
        height: pager.height

        Component {
            id: playerComponent
            Player {
                model: pager.pageModel
                shown: pager.visible && clipPage.ListView.isCurrentItem
                clipId: clipPage.clipId
                thumbnailUrl: clipPage.thumbnailUrl
                timecode: clipPage.timecode
                frameRate: clipPage.frameRate
                speechSegments: clipPage.speechSegments
            }
        }
        Loader {
            objectName: "fullscreenPage"
            anchors.fill: parent
            active: pager.fullScreen
            sourceComponent: FullscreenPlayer {
                Loader {
                    anchors.fill: parent
                    sourceComponent: playerComponent
                }
            }
        }
        Loader {
            objectName: "playBoxPage"
            anchors.fill: parent
            active: !pager.fullScreen
            sourceComponent: PlayBox {
                model: pager.pageModel
                clipId: clipPage.clipId
                name: clipPage.name
                description: clipPage.description
                player: playerComponent
            }
        }
    }
}
