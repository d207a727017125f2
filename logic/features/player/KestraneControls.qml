// The player's own controls over the video: the middle buttons, the position display, the
// progress bar, the waveform and full-screen buttons. The logic is KestraneControlsModel's.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

FocusScope {
    id: root

    property alias controller: controls.controller
    property alias fullScreenNotifier: controls.fullScreenNotifier
    property alias timeCode: controls.timeCode
    property alias frameRate: controls.frameRate
    property alias speechSegments: controls.speechSegments
    property alias showTimecode: controls.showTimecode
    // The settings that every player follows: the display's "showTimecode".
    property alias settings: controls.settings
    property alias forceFullScreen: controls.forceFullScreen
    // Switches the player to or from the waveform video; null hides the waveform button.
    property var waveformCallback: null
    readonly property alias model: controls

    // A tap on the display flipped the choice of time code (stored in the settings, when given).
    signal showTimecodeToggled(bool show)

    // The controls take the keyboard when they are first shown, unless someone is typing, and
    // whenever they are tapped; showing them again on a hover leaves it where it is.
    property bool keysTaken: false
    function editingText() {
        const item = root.Window.activeFocusItem
        return item !== null && (item instanceof TextInput || item instanceof TextEdit)
    }
    function takeKeys() {
        keysTaken = true
        root.forceActiveFocus()
    }

    // A key press that reached the controls or was handed to them; true when it was handled.
    function handleKey(key) {
        return controls.handleKeyPress(key)
    }

    KestraneControlsModel {
        id: controls
        onShowTimecodeToggled: show => root.showTimecodeToggled(show)
        onWaveformRequested: if (root.waveformCallback) root.waveformCallback()
        onHiddenChanged: if (!hidden && !root.keysTaken && !root.editingText()) root.takeKeys()
    }

    Keys.onPressed: event => { event.accepted = root.handleKey(event.key) }

    HoverHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
        onHoveredChanged: hovered ? controls.pointerEntered() : controls.pointerExited()
    }
    TapHandler {
        onTapped: {
            controls.tapped()
            root.takeKeys()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: controls.showSpinner
                running: visible
            }

            Row {
                objectName: "middleButtons"
                visible: !controls.showSpinner
                anchors.centerIn: parent
                width: 300
                height: 60
                enabled: !controls.hidden
                opacity: controls.middleOpacity
                Behavior on opacity { NumberAnimation { duration: 300 } }

                MiddleButton {
                    objectName: "skipBackButton"
                    image: controls.playing ? "qrc:/assets/baseline-skip-speech-l.png" : ""
                    glyph: "\ue5c4" // arrow back
                    tip: controls.playing ? "skip to previous speech block" : "skip to previous frame"
                    onClicked: controls.backTapped()
                }
                MiddleButton {
                    objectName: "playButton"
                    glyph: controls.playing ? "\ue034" : "\ue037" // pause / play arrow
                    tip: controls.playing ? "pause" : "play"
                    onClicked: controls.playTapped()
                }
                MiddleButton {
                    objectName: "skipForwardButton"
                    image: controls.playing ? "qrc:/assets/baseline-skip-speech-r.png" : ""
                    glyph: "\ue5c8" // arrow forward
                    tip: controls.playing ? "skip to next speech block" : "skip to next frame"
                    onClicked: controls.forwardTapped()
                }
            }
        }

        RowLayout {
            objectName: "bottomBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            spacing: 0
            enabled: !controls.hidden
            opacity: controls.barOpacity
            Behavior on opacity { NumberAnimation { duration: 300 } }

            Item { Layout.preferredWidth: 16 }

            Label {
                objectName: "positionText"
                Layout.preferredHeight: 48
                Layout.rightMargin: 24
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: "white"
                text: controls.positionText
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controls.positionTapped()
                }
            }

            KestraneVideoProgressBar {
                objectName: "progressBar"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                Layout.rightMargin: 16
                controller: controls.controller
                speechSegments: controls.speechSegments
                onDragStarted: controls.dragStarted()
                onDragEnded: controls.dragEnded()
            }

            Item {
                objectName: "waveformButton"
                visible: root.waveformCallback !== null
                Layout.preferredWidth: 64
                Layout.preferredHeight: 48
                clip: true
                Accessible.name: "toggle waveform"
                Image {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    anchors.topMargin: 14
                    anchors.bottomMargin: 14
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/waveform.png"
                }
                MouseArea {
                    id: waveformArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controls.waveformTapped()
                }
                ToolTip.visible: waveformArea.containsMouse && waveformArea.enabled
                ToolTip.text: "toggle waveform"
            }

            ToolButton {
                objectName: "fullScreenButton"
                visible: controls.showFullScreenButton
                Layout.preferredHeight: 48
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                font.family: "Material Icons"
                font.pixelSize: 24
                text: controls.fullScreenOn ? "\ue5d1" : "\ue5d0" // fullscreen_exit / fullscreen
                onClicked: controls.fullScreenTapped()
            }

            Item { Layout.preferredWidth: 4 }
        }
    }

    component MiddleButton: ToolButton {
        property string image: ""
        property string glyph: ""
        property string tip: ""
        width: 100
        height: 60
        Accessible.name: tip
        font.family: "Material Icons"
        font.pixelSize: 40
        text: image === "" ? glyph : ""
        // Hidden controls are disabled: their tips go with them, though the pointer stays.
        ToolTip.visible: hovered && enabled
        ToolTip.text: tip
        Image {
            visible: parent.image !== ""
            anchors.centerIn: parent
            height: 18
            fillMode: Image.PreserveAspectFit
            source: parent.image
        }
    }
}
