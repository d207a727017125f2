import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The consent page against a fake of the user's record and of the user-document writer.
Item {
    id: root
    width: 900
    height: 900

    FakeServices { id: fake }

    Component {
        id: pageComponent
        OnBoardingPage {
            anchors.fill: parent
            screens: fake
        }
    }

    TestCase {
        name: "OnBoardingPage"
        when: windowShown

        function init() {
            fake.clear()
            fake.hasConsents = false
            fake.crashReports = null
            fake.analytics = null
            fake.newsletter = null
            fake.failWrites = false
            fake.uid = "user-1"
        }

        function makePage() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            return page
        }

        function box(page, row) {
            return findChild(page, row + ":box")
        }

        function isoUtc(text) {
            return /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z$/.test(text)
        }

        function test_aUserWithBothConsentsStoresFreshConsentsAndTheChoices() {
            fake.hasConsents = true
            fake.crashReports = true
            fake.analytics = false
            const page = makePage()
            const done = findChild(page, "onBoardingDone")
            verify(done.visible)
            verify(!findChild(page, "onBoardingNeedsTerms").visible)
            compare(box(page, "termsRow").checkState, Qt.Checked)
            compare(box(page, "crashReportsRow").checkState, Qt.Checked)
            compare(box(page, "analyticsRow").checkState, Qt.Unchecked)
            compare(box(page, "newsletterRow").checkState, Qt.PartiallyChecked)

            mouseClick(done)
            compare(fake.writes.length, 1)
            const write = fake.writes[0]
            compare(write.uid, "user-1")
            const fields = write.fields
            compare(fields.privacy.documentVersion, "2019-03-01")
            compare(fields.terms.documentVersion, "2019-08-14")
            verify(isoUtc(fields.privacy.dateOfConsent), fields.privacy.dateOfConsent)
            verify(isoUtc(fields.terms.dateOfConsent), fields.terms.dateOfConsent)
            verify(fields.terms.dateOfConsent >= fields.privacy.dateOfConsent)
            compare(fields.crashReports, true)
            compare(fields.analytics, false)
            verify(fields.hasOwnProperty("newsletter"))
            verify(fields.newsletter == null, "an unset choice is stored as null")
            compare(fake.events, ["go:/"])
        }

        function test_aNewUserMustAcceptTheTermsFirst() {
            const page = makePage()
            const warning = findChild(page, "onBoardingNeedsTerms")
            const done = findChild(page, "onBoardingDone")
            verify(warning.visible)
            verify(!done.visible)
            compare(warning.ToolTip.text, "You need to accept the terms first")
            compare(box(page, "termsRow").checkState, Qt.Unchecked)

            mouseClick(warning)
            compare(fake.writes.length, 0)
            compare(fake.events, [])

            mouseClick(box(page, "termsRow"))
            compare(box(page, "termsRow").checkState, Qt.Checked)
            verify(done.visible)
            verify(!warning.visible)
            mouseClick(done)
            compare(fake.writes.length, 1)
            const fields = fake.writes[0].fields
            for (const key of ["crashReports", "analytics", "newsletter"]) {
                verify(fields.hasOwnProperty(key), key)
                verify(fields[key] == null, key + " is null")
            }
            compare(fake.events, ["go:/"])
        }

        function test_anUndecidedBoxBecomesUncheckedThenToggles() {
            fake.hasConsents = true
            const page = makePage()
            const newsletter = box(page, "newsletterRow")
            compare(newsletter.checkState, Qt.PartiallyChecked)
            mouseClick(newsletter)
            compare(newsletter.checkState, Qt.Unchecked)
            mouseClick(newsletter)
            compare(newsletter.checkState, Qt.Checked)
            mouseClick(findChild(page, "onBoardingDone"))
            compare(fake.writes[0].fields.newsletter, true)
        }

        function test_theRecordIsReadOnceWhenThePageIsMade() {
            fake.hasConsents = true
            fake.analytics = true
            const page = makePage()
            fake.analytics = false
            mouseClick(findChild(page, "onBoardingDone"))
            compare(fake.writes[0].fields.analytics, true)
        }

        function test_aFailedWriteKeepsThePage() {
            fake.hasConsents = true
            fake.failWrites = true
            const page = makePage()
            mouseClick(findChild(page, "onBoardingDone"))
            compare(fake.writes.length, 0)
            compare(fake.events, [])
            verify(findChild(page, "onBoardingDone").visible)
        }

        function test_theLinksOpenTheDocuments_data() {
            return [
                { tag: "terms", fileName: "terms.md", heading: "KESTRANE Terms &amp; Conditions" },
                { tag: "privacy", fileName: "privacy.md", heading: "KESTRANE Privacy Policy" },
            ]
        }

        function test_theLinksOpenTheDocuments(data) {
            const page = makePage()
            const sentence = findChild(page, "termsOfUse")
            verify(sentence.text.indexOf("href=\"terms.md\"") > 0)
            verify(sentence.text.indexOf("href=\"privacy.md\"") > 0)
            sentence.documentRequested(data.fileName)
            const dialog = findChild(page, "policyDialog")
            tryCompare(dialog, "opened", true)
            const text = findChild(dialog.contentItem, "policyText")
            tryVerify(function() { return text.visible })
            verify(text.text.indexOf(data.heading) > 0, "the document's heading is shown")
            mouseClick(findChild(dialog.contentItem, "policyClose"))
            tryCompare(dialog, "visible", false)
        }
    }
}
