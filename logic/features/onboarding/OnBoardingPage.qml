import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrane

// The consent page: accept the terms and the privacy policy, choose crash reports, analytics and
// the newsletter, then "Done" stores them in the user's record.
Page {
    id: page

    // The models of this page and its parts (tests hand in their own).
    property Screens screens: AppRoot.screens
    property OnBoardingModel model: screens.onBoarding(page)

    objectName: "onBoardingPage"
    topPadding: AppRoot.topPadding
    background: Rectangle { color: KestraneTheme.background }

    function openPolicy(fileName) {
        policyDialog.fileName = fileName
        policyDialog.open()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.bottomMargin: doneBar.height
        contentWidth: width
        contentHeight: column.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 32, 500)
            x: (scroller.width - width) / 2
            y: 32
            spacing: 12

            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 12
                text: S.privacy_privacy_settings
                font.pixelSize: 24
                font.weight: Font.DemiBold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 24
                font.family: "Material Icons"
                font.pixelSize: 140
                text: "\ue32a"
                color: KestraneTheme.primary
            }

            ConsentRow {
                objectName: "termsRow"
                Layout.fillWidth: true
                checkState: page.model.termsState
                field: "terms"
                model: page.model
                title: S.privacy_terms_title
                TermsOfUse {
                    Layout.fillWidth: true
                    onDocumentRequested: (fileName) => page.openPolicy(fileName)
                }
            }
            ConsentRow {
                objectName: "crashReportsRow"
                Layout.fillWidth: true
                checkState: page.model.crashReportsState
                field: "crashReports"
                model: page.model
                title: S.privacy_crash_reports_title
                subtitle: S.privacy_crash_reports_text
            }
            ConsentRow {
                objectName: "analyticsRow"
                Layout.fillWidth: true
                checkState: page.model.analyticsState
                field: "analytics"
                model: page.model
                title: S.privacy_analytics_title
                subtitle: S.privacy_analytics_text
            }
            ConsentRow {
                objectName: "newsletterRow"
                Layout.fillWidth: true
                checkState: page.model.newsletterState
                field: "newsletter"
                model: page.model
                title: S.privacy_newsletter_title
                subtitle: S.privacy_newsletter_text
            }
        }
    }

    Item {
        id: doneBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 64

        Button {
            objectName: "onBoardingDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: page.model.termsAccepted
            flat: true
            text: S.button_done
            font.capitalization: Font.MixedCase
            font.weight: Font.DemiBold
            font.pixelSize: 16
            onClicked: page.model.done()
        }
        ToolButton {
            id: warning
            objectName: "onBoardingNeedsTerms"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: !page.model.termsAccepted
            font.family: "Material Icons"
            font.pixelSize: 24
            text: "\ue002"
            Material.foreground: "#FFB74D"
            ToolTip.visible: hovered
            ToolTip.delay: KestraneTheme.tooltipDelay
            ToolTip.text: S.privacy_need_to_accept
            Accessible.name: S.privacy_need_to_accept
            onClicked: page.model.done()
        }
    }

    PolicyDialog {
        id: policyDialog
    }
}
