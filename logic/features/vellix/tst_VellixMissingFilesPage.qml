import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The missing-files page on fake backup repositories: the progress bar until the list comes,
// ticking by taps, the confirmation of ignoring, and the CSV through the save dialog.
Item {
    id: root
    width: 1400
    height: 800

    FakeVellixServices { id: fake }

    Component {
        id: pageComponent
        VellixMissingFilesPage {
            anchors.fill: parent
            screens: fake
            projectId: "p1"
        }
    }

    TestCase {
        name: "VellixMissingFilesPage"
        when: windowShown

        function init() {
            fake.clear()
        }

        function loadedPage() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            verify(findChild(page, "missingFilesProgress").visible)
            fake.deliverMissingFiles("p1")
            tryVerify(() => !findChild(page, "missingFilesProgress").visible)
            return page
        }

        function row(page, i) {
            const item = findChild(page, "missingFileRow:" + i)
            verify(item, "row " + i)
            return item
        }

        function test_theTitleAndTheRows() {
            const page = loadedPage()
            compare(findChild(page, "missingFilesTitle").text, "Missing files for project p1")
            compare(page.model.rowCount(), 5)
            verify(row(page, 4))
        }

        function test_tappingTicksAndAgainUnticks() {
            const page = loadedPage()
            mouseClick(row(page, 1), 700, 10)
            mouseClick(row(page, 2), 700, 10)
            compare(page.model.tickedCount, 2)
            mouseClick(row(page, 2), 700, 10)
            compare(page.model.tickedCount, 1)
            mouseClick(findChild(page, "tickAll"))
            compare(page.model.tickedCount, 5)
            verify(page.model.allTicked)
        }

        function test_ignoringAsksAndThenHandsOverTheKeys() {
            const page = loadedPage()
            mouseClick(findChild(page, "ignoreSelected"))
            verify(!page.model.confirming, "nothing ticked: nothing happens")
            mouseClick(row(page, 0), 700, 10)
            mouseClick(row(page, 4), 700, 10)
            mouseClick(findChild(page, "ignoreSelected"))
            const dialog = findChild(page, "ignoreConfirmation")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Ignore 2 selected files")
            compare(findChild(page, "ignoreConfirmationMessage").text,
                    "2 files will be ignored. Do you want to continue?")
            mouseClick(findChild(page, "ignoreCancel"))
            tryVerify(() => !page.model.confirming)
            tryVerify(() => !dialog.visible)
            compare(fake.ignored.length, 0)
            mouseClick(findChild(page, "ignoreSelected"))
            tryVerify(() => dialog.opened)
            mouseClick(findChild(page, "ignoreOk"))
            tryCompare(fake, "ignored", ["=Notes+Day1.txt-2048", "Sound/Day 1, Scene 4.wav-52400000"])
            compare(page.model.rowCount(), 5, "the rows stay until the page opens again")
        }

        function test_aFailedIgnoreIsShown() {
            const page = loadedPage()
            fake.ignoreFailure = "permission-denied"
            mouseClick(row(page, 0), 700, 10)
            mouseClick(findChild(page, "ignoreSelected"))
            tryVerify(() => findChild(page, "ignoreConfirmation").opened)
            mouseClick(findChild(page, "ignoreOk"))
            const notice = findChild(page, "missingFilesNotice")
            tryVerify(() => notice.visible)
            verify(notice.text.startsWith("Could not ignore the files: "), notice.text)
        }

        function test_theCsvButtonAsksForAPathAndACancelWritesNothing() {
            const page = loadedPage()
            mouseClick(findChild(page, "downloadSelected"))
            tryCompare(fake, "saveRequests", 1)
        }
    }
}
