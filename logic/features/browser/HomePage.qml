import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The browser's home page. What it shows follows the model's decision: the lock screen, the bare
// frame, the offer to create a project, the bins list, the view of a project without clips, the
// clips of the only shooting day, the days grid, or the tabs Days, Scenes and Bins. The key F
// opens the scene search.
Page {
    id: page

    // Set by the route "/demo".
    property bool signUpBadge: false
    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    property HomePageModel model: screens.homePage(page)
    property alias drawer: navigationDrawer
    readonly property ZenMode zenMode: screens ? screens.zenMode() : null
    // The scene search, made with the page.
    property DailiesSearchDelegate searchDelegate: screens.dailiesSearch(page)
    property alias search: searchPage
    readonly property int content: model.content
    readonly property bool tabbed: content === HomePageModel.Tabs
    // The simple frame shows its content alone while full screen is on; the tabs keep their bar.
    readonly property bool barShown: tabbed || content === HomePageModel.Empty || !model.fullScreen

    // Opens the scene search; when it closes the page takes the keys again.
    function openSearch() {
        page.model.tabTapped()
        searchPage.open()
    }

    objectName: "homePage"
    topPadding: AppRoot.topPadding
    focus: true
    background: Rectangle { color: KestraneTheme.background }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F && !searchPage.visible) {
            page.openSearch()
            event.accepted = true
        }
    }
    Component.onCompleted: forceActiveFocus()

    header: Column {
        visible: page.barShown
        height: visible ? implicitHeight : 0

        ToolBar {
            objectName: "homeBar"
            width: parent.width
            height: 56
            Material.background: KestraneTheme.surface

            DrawerButton {
                id: menuButton
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                onClicked: navigationDrawer.open()
            }
            Label {
                objectName: "emptyHomeTitle"
                anchors.centerIn: parent
                visible: page.content === HomePageModel.Empty
                text: "KESTRANE"
                font.pixelSize: 20
                font.weight: Font.Medium
            }
            ProjectNameAndClient {
                anchors.centerIn: parent
                visible: page.content !== HomePageModel.Empty
                height: 56
                width: Math.max(0, parent.width - 2 * (menuButton.width + actions.width + 16))
                model: page.model
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter

                ToolButton {
                    objectName: "homeSearchButton"
                    visible: page.tabbed
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "\ue8b6"
                    Accessible.name: "Search"
                    ToolTip.text: "Search"
                    ToolTip.visible: hovered
                    ToolTip.delay: KestraneTheme.tooltipDelay
                    onClicked: page.openSearch()
                }
                Loader {
                    objectName: "homeSortAction"
                    active: page.content === HomePageModel.OneDay
                    visible: active
                    sourceComponent: oneDaySort
                }
            }
        }

        ZenModeRegion {
            visible: page.tabbed
            width: parent.width
            height: visible ? 48 : 0
            zenMode: page.zenMode

            TabBar {
                id: tabs
                objectName: "homeTabs"
                anchors.fill: parent
                Material.background: KestraneTheme.primary
                // On the primary colour: the chosen tab's label and its indicator in white, the
                // others in white at 70 %.
                Material.accent: "white"
                Material.foreground: Qt.rgba(1, 1, 1, 0.7)
                TabButton {
                    objectName: "daysTab"
                    text: S.homeDays
                    width: implicitWidth
                    onClicked: page.model.tabTapped()
                }
                TabButton {
                    objectName: "scenesTab"
                    text: S.homeScenes
                    width: implicitWidth
                    onClicked: page.model.tabTapped()
                }
                TabButton {
                    objectName: "binsTab"
                    text: S.homeBins
                    width: implicitWidth
                    onClicked: page.model.tabTapped()
                }
            }
        }
    }

    Component {
        id: oneDaySort
        SortClipsMenuButton {
            sceneInfoOffered: false
            onChosen: (order) => page.model.sort(order)
        }
    }

    // The content, padded, inside the zen-mode region.
    Loader {
        id: body
        objectName: "homeBody"
        anchors.fill: parent
        sourceComponent: {
            switch (page.content) {
            case HomePageModel.Lock: return lockView
            case HomePageModel.Empty: return emptyView
            case HomePageModel.NoProject: return noProjectView
            case HomePageModel.NoProjectId: return blankView
            case HomePageModel.BinsOnly: return binsView
            case HomePageModel.NoClips: return noClipsView
            case HomePageModel.OneDay: return oneDayView
            case HomePageModel.Days: return daysView
            case HomePageModel.Tabs: return tabsView
            }
            return blankView
        }
    }

    Component {
        id: lockView
        EnforceMfa { screens: page.screens }
    }
    Component {
        id: emptyView
        EmptyHome {}
    }
    Component {
        id: blankView
        Item { objectName: "homeBlank" }
    }
    Component {
        id: noProjectView
        Item {
            objectName: "homeNoProject"
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 0
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    font.family: "Material Icons"
                    font.pixelSize: 150
                    text: "\ue02c"
                    color: Qt.rgba(0x40 / 255, 0xc4 / 255, 0xff / 255, 50 / 255)
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: S.home_no_current_projects_available
                }
                Item { Layout.preferredHeight: 100 }
                Button {
                    objectName: "homeAddProject"
                    Layout.alignment: Qt.AlignHCenter
                    highlighted: true
                    text: "\u002b  " + S.home_add_project
                    onClicked: page.model.addProject()
                }
                Item { Layout.preferredHeight: 24 }
                OutlinedButton {
                    objectName: "homeShowDemo"
                    Layout.alignment: Qt.AlignHCenter
                    text: S.home_log_out_and_show_demo_project
                    onClicked: page.model.showDemoProject()
                }
            }
        }
    }
    Component {
        id: noClipsView
        Item {
            objectName: "homeNoClips"
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 70
                spacing: 0
                Label {
                    Layout.fillHeight: true
                    Layout.alignment: Qt.AlignHCenter
                    font.family: "Material Icons"
                    font.pixelSize: Math.max(1, Math.min(height, 300))
                    fontSizeMode: Text.Fit
                    verticalAlignment: Text.AlignVCenter
                    text: "\ue02c"
                    color: Qt.rgba(0x40 / 255, 0xc4 / 255, 0xff / 255, 50 / 255)
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 22
                    text: S.home_there_are_no_clips_yet
                }
                Item { Layout.preferredHeight: 18; visible: page.model.admin }
                Button {
                    objectName: "homeOpenDocumentation"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.model.admin
                    flat: true
                    text: S.home_open_documentation
                    onClicked: documentation.open()
                }
            }
        }
    }
    Component {
        id: binsView
        FramedContent {
            BinsPage { anchors.fill: parent; model: page.model.bins }
        }
    }
    Component {
        id: daysView
        FramedContent {
            DatesPage { anchors.fill: parent; model: page.model }
        }
    }
    Component {
        id: oneDayView
        FramedContent {
            ClipsPage {
                objectName: "oneDayClips"
                anchors.fill: parent
                screens: page.screens
                cameras: page.model.oneDayCameras
            }
        }
    }
    Component {
        id: tabsView
        FramedContent {
            StackLayout {
                anchors.fill: parent
                currentIndex: tabs.currentIndex
                DatesPage { model: page.model }
                ScenesPage { model: page.model }
                BinsPage { model: page.model.bins }
            }
        }
    }

    // The content padded by the adaptive padding inside a zen-mode region.
    component FramedContent: ZenModeRegion {
        default property alias framed: padding.content
        zenMode: page.zenMode
        AdaptivePadding {
            id: padding
            anchors.fill: parent
        }
    }

    DailiesSearchPage {
        id: searchPage
        parent: page.contentItem.parent
        anchors.fill: parent
        z: 5
        visible: false
        delegate: page.searchDelegate
        onClosed: page.forceActiveFocus()
    }

    Loader {
        objectName: "homeSignUpBadge"
        anchors.fill: parent
        active: page.signUpBadge
        sourceComponent: SignUp { screens: page.screens }
    }

    DocumentationView {
        id: documentation
        url: page.model.documentationUrl
        onUnavailable: page.model.openDocumentation()
    }

    NavigationDrawer {
        id: navigationDrawer
        screens: page.screens
        height: page.Window.height
    }
}
