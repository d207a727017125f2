import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// One of the two policy documents, rendered from its Markdown asset, in a dialog whose top-right
// corner is bevelled.
Popup {
    id: dialog

    property real radius: 30
    property string fileName

    objectName: "policyDialog"
    // A popup takes its style from the window, not from the page: the application's dark one.
    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    Material.foreground: KestraneTheme.onSurface
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 500, 500)
    height: Math.min(parent ? parent.height - 48 : 800, 800)
    modal: true
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.Linear }
            NumberAnimation { property: "scale"; from: 0.8; to: 1; duration: 150; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 75; easing.type: Easing.Linear }
    }

    PolicyDocument {
        id: document
        fileName: dialog.fileName
        linkColor: KestraneTheme.primary
    }

    background: Canvas {
        id: shape
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = KestraneTheme.surface
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(width - dialog.radius, 0)
            ctx.lineTo(width, dialog.radius)
            ctx.lineTo(width, height)
            ctx.lineTo(0, height)
            ctx.closePath()
            ctx.fill()
            ctx.strokeStyle = "#2e2e2e"
            ctx.lineWidth = 1
            ctx.stroke()
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "policyLoading"
                anchors.centerIn: parent
                running: !document.loaded
                visible: running
            }

            Flickable {
                id: textScroller
                anchors.fill: parent
                anchors.margins: 24
                anchors.topMargin: 32
                visible: document.loaded
                contentWidth: width
                contentHeight: markdown.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollIndicator.vertical: ScrollIndicator {}

                Text {
                    id: markdown
                    objectName: "policyText"
                    width: textScroller.width
                    textFormat: Text.RichText
                    wrapMode: Text.WordWrap
                    color: KestraneTheme.onSurface
                    font.pixelSize: 14
                    text: document.html
                    onLinkActivated: (link) => Qt.openUrlExternally(link)
                }
            }
        }

        Button {
            objectName: "policyClose"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            flat: true
            topInset: 0
            bottomInset: 0
            padding: 0
            text: S.button_close
            font.capitalization: Font.AllUppercase
            onClicked: dialog.close()
        }
    }
}
