import QtQuick
import QtTest
import Kestrane
import KestraneTesting

// The bin page over a fake bin: a mouse drag over the cards selects them and holds back the live
// updates, the selection bar with its count and delete control, the delete confirmation (cancel
// keeps the selection, confirming removes exactly the selected clips and clears it), and a
// reader who is no administrator selects without a delete control; in the pager a clip shown for
// the first time plays, and one paused, paged away from and back to stays paused, only the page
// shown holding a video output; the pager makes a controller only for the clip it is shown on:
// none while it is hidden, one without width. Back from the page of one clip returns to the
// bin's grid; the pencil on one's own comment edits it; the placeholder picture and the editor's
// thumbnail resolve object-storage addresses like the cards.
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: fakeComponent
        FakeBinPageServices {}
    }
    Component {
        id: pageComponent
        BinPage {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "BinPage"
        when: windowShown

        property var fake
        property var page

        function init() {
            fake = createTemporaryObject(fakeComponent, root)
            fake.loadClips(12)
            page = pageComponent.createObject(root, { screens: fake })
            verify(page)
            tryCompare(page, "shown", "loaded")
            tryVerify(() => findChild(page, "binClipCard:c11") !== null)
            waitForRendering(page)
        }
        // The page goes before the services it reads.
        function cleanup() {
            page.destroy()
            page = null
            wait(0)
        }

        function card(i) {
            const c = findChild(page, "binClipCard:c" + i)
            verify(c, "card " + i)
            return c
        }
        function centre(item) {
            return item.mapToItem(page, item.width / 2, item.height / 2)
        }
        function drag(from, to) {
            const a = centre(card(from))
            const b = centre(card(to))
            mousePress(page, a.x, a.y)
            mouseMove(page, a.x + 20, a.y, 10)
            mouseMove(page, (a.x + b.x) / 2, (a.y + b.y) / 2, 10)
            mouseMove(page, b.x, b.y, 10)
            mouseRelease(page, b.x, b.y)
        }
        function selectionBar() { return findChild(page, "selecting") }

        function test_theBarShowsTheBinsNameAndDescription() {
            compare(findChild(page, "selectionAppBarTitle").text, "Selects day 1")
            compare(findChild(page, "selectionAppBarSubtitle").text,
                    "The circled takes of the first day")
            verify(findChild(page, "binEditButton").visible)
        }

        function test_aMouseDragSelectsTheCardsPassedAndHoldsBackUpdates() {
            drag(0, 2)
            compare(page.gridController.selection, [0, 1, 2])
            verify(card(1).selected)
            verify(!card(3).selected)
            tryCompare(selectionBar(), "visible", true)
            compare(findChild(page, "selectionCount").text, "3 clips selected..")
            verify(findChild(page, "binDeleteButton").visible)
            verify(fake.paused)
            // A click while selecting toggles; it opens nothing.
            const c = centre(card(5))
            mouseClick(page, c.x, c.y)
            compare(page.gridController.selection, [0, 1, 2, 5])
            compare(fake.calls, [])
        }

        function test_shiftClickSelectsTheRangeFromTheLastClickedCard() {
            const first = centre(card(2))
            mouseClick(page, first.x, first.y, Qt.LeftButton, Qt.ControlModifier)
            const last = centre(card(7))
            mouseClick(page, last.x, last.y, Qt.LeftButton, Qt.ShiftModifier)
            compare(page.gridController.count, 6)
        }

        function test_cancellingTheConfirmationKeepsTheSelection() {
            drag(3, 4)
            tryCompare(selectionBar(), "visible", true)
            mouseClick(findChild(page, "binDeleteButton"))
            const dialog = findChild(page, "deleteClipsConfirmation")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Delete 2 clips?")
            mouseClick(findChild(dialog.footer, "deleteClipsCancel"))
            tryCompare(dialog, "opened", false)
            compare(page.gridController.selection, [3, 4])
            compare(fake.calls, [])
            verify(fake.paused)
        }

        function test_confirmingRemovesTheSelectedClipsAndClearsTheSelection() {
            const c = centre(card(6))
            mouseClick(page, c.x, c.y, Qt.LeftButton, Qt.ControlModifier)
            drag(0, 1)
            compare(page.gridController.selection, [6, 0, 1])
            mouseClick(findChild(page, "binDeleteButton"))
            const dialog = findChild(page, "deleteClipsConfirmation")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Delete 3 clips?")
            mouseClick(findChild(dialog.footer, "deleteClipsConfirm"))
            tryCompare(page.gridController, "count", 0)
            compare(fake.calls, ["delete p1 b1 c6,c0,c1"])
            verify(!fake.paused)
            tryCompare(findChild(page, "not-selecting"), "visible", true)
        }

        function player(id) { return findChild(page, "binPlayer:" + id) }
        function shownWithController(id) {
            tryVerify(() => player(id) !== null && player(id).controller !== null, 5000,
                      "the player of " + id)
            return player(id).controller
        }
        // What the clip's controller was asked after its last pause.
        function callsAfterLastPause(id) {
            const calls = fake.playerCalls(id)
            return calls.slice(calls.lastIndexOf("pause") + 1)
        }

        function test_aPausedClipPagedAwayAndBackStaysPaused() {
            page.model.openClip(0, true)
            tryCompare(page, "shown", "playing")
            const first = shownWithController("c0")
            verify(first.playing)
            verify(first.videoOutput !== null)
            // The user pauses the clip, pages on and comes back.
            player("c0").controller.pause()
            const pager = findChild(page, "binPager")
            pager.currentIndex = 1
            const second = shownWithController("c1")
            verify(second.playing, "a clip shown for the first time plays")
            // Only the page shown holds a video output (and so a player).
            tryCompare(first, "videoOutput", null)
            verify(second.videoOutput !== null)
            pager.currentIndex = 0
            const again = shownWithController("c0")
            waitForRendering(page)
            compare(callsAfterLastPause("c0"), [])
            verify(!again.playing)
            verify(again.videoOutput !== null)
            tryCompare(second, "videoOutput", null)
            // The clip paged away from was paused.
            compare(fake.playerCalls("c1").slice(-1), ["pause"])
        }

        function test_noControllerBeforeThePagerIsShown() {
            // The grid alone: the hidden pager plays nothing.
            waitForRendering(page)
            compare(fake.controllerCount(), 0)
            page.model.openClip(5, true)
            tryCompare(page, "shown", "playing")
            shownWithController("c5")
            compare(findChild(page, "binPager").currentIndex, 5)
            compare(fake.controllerCount(), 1)
        }

        function test_aPagerWithoutWidthMakesOnlyTheChosenPage() {
            page.width = 0
            page.model.openClip(3, true)
            tryCompare(page, "shown", "playing")
            waitForRendering(root)
            // The chosen clip's page alone, not every page of the bin.
            compare(fake.controllerCount(), 1)
            verify(fake.playerCalls("c3").length > 0)
            // Given its width, it shows the chosen clip alone.
            page.width = root.width
            shownWithController("c3")
            compare(findChild(page, "binPager").currentIndex, 3)
            compare(fake.controllerCount(), 1)
        }

        // A new page over the fake's services, once the page of init is gone.
        function remakePage(properties) {
            page.destroy()
            page = null
            tryVerify(() => findChild(root, "binPage") === null, 20000)
            const made = pageComponent.createObject(root, Object.assign({ screens: fake }, properties))
            verify(made)
            page = made
            tryCompare(page, "shown", "loaded")
            return made
        }

        function test_backFromAClipsPageReturnsToTheBinsGrid() {
            remakePage({ clipId: "c3" })
            mouseClick(findChild(findChild(page, "binTitleBar"), "clipsBackButton"))
            compare(fake.calls, ["go:/projects/p1/bins/b1"])
        }

        function test_backFromTheGridGoesHome() {
            mouseClick(findChild(findChild(page, "binTitleBar"), "clipsBackButton"))
            compare(fake.calls, ["go:/"])
        }

        function test_objectStorageThumbnailsGoThroughTheCardsResolver() {
            fake.setThumbnails("gs://bucket/thumbs/c0.jpg")
            remakePage({})
            const expected = ClipThumbnails.source("gs://bucket/thumbs/c0.jpg").toString()
            verify(expected.startsWith("image://clipthumbnails/"), expected)
            page.model.openClip(0, true)
            tryCompare(page, "shown", "playing")
            tryVerify(() => findChild(page, "binPlayerPlaceholder") !== null, 20000)
            compare(findChild(page, "binPlayerPlaceholder").source.toString(), expected)
            page.showEditSheet()
            tryVerify(() => findChild(page, "binEditThumbnail") !== null, 20000)
            compare(findChild(page, "binEditThumbnail").source.toString(), expected)
        }

        function test_thePencilOnOnesOwnCommentEditsIt() {
            page.model.openClip(0, true)
            tryCompare(page, "shown", "playing")
            const pager = findChild(page, "binPager")
            tryVerify(() => pager.currentItem !== null && findChild(pager.currentItem, "commentEntry") !== null, 20000)
            fake.setComments([{ id: "k1", userId: "u1", text: "Soft focus" },
                              { id: "k2", userId: "u2", text: "Boom in shot" }])
            const shown = pager.currentItem
            tryVerify(() => findChild(shown, "comment:k1") !== null, 20000)
            verify(!findChild(findChild(shown, "comment:k2"), "commentEditButton").visible)
            const pencil = findChild(findChild(shown, "comment:k1"), "commentEditButton")
            verify(pencil.visible)
            // The comments are below the player: the page scrolls them into the window.
            const box = findChild(shown, "playBox:c0")
            box.contentY = Math.max(0, box.contentHeight - box.height)
            tryVerify(() => pencil.mapToItem(root, 0, pencil.height).y <= root.height, 20000)
            mouseClick(pencil)
            const field = findChild(shown, "commentField")
            tryCompare(field, "text", "Soft focus", 20000)
            verify(field.activeFocus)
            field.text = "Soft focus on the left"
            mouseClick(findChild(shown, "commentSendButton"))
            tryVerify(() => fake.commentCalls().length === 1, 20000)
            compare(fake.commentCalls(), ["update k1 Soft focus on the left"])
        }

        function test_aReaderSelectsWithoutADeleteControl() {
            fake.admin = false
            tryCompare(findChild(page, "binEditButton"), "visible", false)
            drag(0, 1)
            compare(page.gridController.count, 2)
            tryCompare(selectionBar(), "visible", true)
            verify(!findChild(page, "binDeleteButton").visible)
            verify(fake.paused)
        }
    }
}
