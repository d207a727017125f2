import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The clips page over a fake browser: a drag over the cards and shift-click select, the list is
// frozen while a selection exists, the selection bar, deletion, and the empty view.
Item {
    id: root
    // Narrow enough that a click opens the clip detail page (no pager beside the grid).
    width: 900
    height: 600

    Component {
        id: fakeComponent
        FakeBrowser {}
    }
    // A day whose clips carry no date text, and the home page's one-day layout (no day, no scene).
    Component {
        id: emptyDayComponent
        ClipsPage {
            width: root.width
            height: root.height
            date: ""
            cameras: ["A"]
        }
    }
    Component {
        id: noDayComponent
        ClipsPage {
            width: root.width
            height: root.height
            cameras: ["A"]
        }
    }
    Component {
        id: pageComponent
        ClipsPage {
            width: root.width
            height: root.height
            date: "20230315"
            cameras: ["A", "B"]
        }
    }

    TestCase {
        name: "ClipsPage"
        when: windowShown

        property var fake
        property var page

        function init() {
            fake = createTemporaryObject(fakeComponent, root)
            fake.fullScreen = false
            fake.loadClips(12)
            page = createTemporaryObject(pageComponent, root, { screens: fake })
            verify(page)
            waitForRendering(page)
        }

        // The cards are made between frames.
        function card(row) {
            tryVerify(() => findChild(page, "ClipCard-" + row) !== null, 5000, "card " + row)
            return findChild(page, "ClipCard-" + row)
        }
        function centre(item) {
            return item.mapToItem(page, item.width / 2, item.height / 2)
        }
        function titles(count) {
            const out = []
            for (let i = 0; i < count; ++i)
                out.push(card(i).title)
            return out
        }

        // A grid that opens makes the cards on screen first: no cell beyond the screen has its
        // card while a cell on screen has none; then every cell has its card.
        function test_theCardsOnScreenAreMadeBeforeThoseBeyondIt() {
            const many = createTemporaryObject(fakeComponent, root)
            many.loadClips(300)
            const p = createTemporaryObject(pageComponent, root, { screens: many })
            const grid = findChild(p, "clipsGrid")
            const cells = () => {
                const out = []
                const children = grid.contentItem.children
                for (let i = 0; i < children.length; ++i) {
                    if (children[i].onScreen !== undefined)
                        out.push(children[i])
                }
                return out
            }
            let early = 0
            const check = (cell) => {
                if (cell.card !== null && !cell.onScreen
                        && cells().some(c => c.onScreen && c.card === null))
                    ++early
            }
            const watched = []
            grid.contentItem.childrenChanged.connect(() => {
                for (const cell of cells()) {
                    if (watched.indexOf(cell) >= 0)
                        continue
                    watched.push(cell)
                    check(cell)
                    cell.cardChanged.connect(() => check(cell))
                }
            })
            tryVerify(() => cells().length > 0 && cells().every(c => c.card !== null), 5000,
                      "every cell's card")
            compare(early, 0, "cards beyond the screen made while one on it was missing")
            verify(cells().some(c => !c.onScreen), "no cell beyond the screen")
        }

        function test_theBarTitleIsTheDay() {
            compare(findChild(page, "selectionAppBarTitle").text, "Wed, Mar 15")
            verify(findChild(page, "not-selecting").visible)
        }

        // The filter menu's entries read the same in every language, also after a change of it.
        function test_theFilterMenusTextsAreTheSameInGerman() {
            const shown = () => [findChild(page, "filterUncircled").text,
                                 findChild(page, "filterCamera-A").text,
                                 findChild(page, "filterClipsMenuButton").ToolTip.text]
            const english = ["Uncircled", "Camera A", "Show"]
            compare(shown(), english)
            try {
                S.load("de")
                compare(shown(), english)
            } finally {
                S.load("en")
            }
        }

        // The day's date text as it is (here empty), with the back control; the one-day layout of
        // the home page has no bar of its own.
        function test_aDayWithAnEmptyDateTextHasItsBarAndBack() {
            const day = createTemporaryObject(emptyDayComponent, root, { screens: fake })
            verify(day)
            tryCompare(findChild(day, "not-selecting"), "visible", true)
            compare(findChild(day, "selectionAppBarTitle").text, "")
            const back = findChild(day, "clipsBackButton")
            verify(back.visible)
            fake.clear()
            mouseClick(back)
            compare(fake.events, ["pop"])

            const none = createTemporaryObject(noDayComponent, root, { screens: fake })
            verify(none)
            verify(!findChild(none, "not-selecting").visible)
        }

        function test_aMouseDragSelectsTheCardsPassed() {
            const from = centre(card(0))
            const to = centre(card(2))
            mousePress(page, from.x, from.y)
            mouseMove(page, from.x + 20, from.y, 10)
            mouseMove(page, (from.x + to.x) / 2, from.y, 10)
            mouseMove(page, to.x, to.y, 10)
            mouseRelease(page, to.x, to.y)
            compare(page.model.selection, [0, 1, 2])
            tryCompare(findChild(page, "selecting"), "visible", true)
            compare(findChild(page, "selectionCount").text, "3 clips selected..")
            verify(card(1).selected)
            verify(card(5).dimmed)
            verify(!card(1).dimmed)
        }

        function test_shiftClickSelectsARangeAndAClickTogglesWhileSelecting() {
            const first = centre(card(1))
            mouseClick(page, first.x, first.y, Qt.LeftButton, Qt.ControlModifier)
            compare(page.model.selection, [1])
            const last = centre(card(6))
            mouseClick(page, last.x, last.y, Qt.LeftButton, Qt.ShiftModifier)
            compare(page.model.selectedCount, 6)
            const middle = centre(card(3))
            mouseClick(page, middle.x, middle.y)
            compare(page.model.selectedCount, 5)
            verify(!card(3).selected)
            compare(fake.events.filter(e => e.startsWith("detail:")).length, 0)
        }

        function test_aClickWithoutASelectionOpensTheClip() {
            const c = centre(card(4))
            mouseClick(page, c.x, c.y)
            compare(fake.events, ["detail:A005"])
        }

        function test_theListIsFrozenWhileANewListArrivesAndRefreshedAfter() {
            const before = titles(3)
            page.model.setSelection([0, 2])
            fake.loadNamed(["Z1", "Z2", "Z3", "Z4"])
            wait(0)
            compare(titles(3), before)
            compare(page.model.clips.count, 12)
            page.model.clearSelection()
            tryCompare(page.model.clips, "count", 4)
            tryVerify(() => findChild(page, "ClipCard-0") && findChild(page, "ClipCard-0").title === "Z1")
        }

        function test_deletingTheSelectionAsksThenDeletesAndAnnounces() {
            page.model.setSelection([3, 0, 1])
            const button = findChild(page, "deleteClipsButton")
            tryCompare(findChild(page, "selecting"), "visible", true)
            mouseClick(button)
            const dialog = findChild(page, "deleteClipsDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Delete 3 clips?")
            mouseClick(findChild(dialog.footer, "deleteClipsConfirm"))
            tryCompare(page.model, "selectedCount", 0)
            compare(fake.events, ["delete:A004,A001,A002"])
            tryCompare(findChild(page, "clipsNotice"), "opened", true)
            compare(findChild(page, "clipsNoticeText").text, "3 clips deleted")
        }

        function test_cancellingKeepsTheSelection() {
            page.model.setSelection([2])
            tryCompare(findChild(page, "selecting"), "visible", true)
            mouseClick(findChild(page, "deleteClipsButton"))
            const dialog = findChild(page, "deleteClipsDialog")
            tryCompare(dialog, "opened", true)
            mouseClick(findChild(dialog.footer, "deleteClipsCancel"))
            tryCompare(dialog, "opened", false)
            compare(page.model.selection, [2])
            compare(fake.events, [])
        }

        function test_aFailedDeletionKeepsTheSelectionAndShowsTheError() {
            fake.failDeletionsWith = "PERMISSION_DENIED"
            page.model.setSelection([1])
            page.model.deleteSelected()
            tryCompare(findChild(page, "clipsNotice"), "opened", true)
            verify(findChild(page, "clipsNoticeText").text.indexOf("PERMISSION_DENIED") >= 0)
            compare(page.model.selection, [1])
        }

        function test_aMemberGetsAPlainGrid() {
            fake.admin = false
            const c = centre(card(0))
            mousePress(page, c.x, c.y)
            mouseMove(page, c.x + 300, c.y, 10)
            mouseRelease(page, c.x + 300, c.y)
            compare(page.model.selectedCount, 0)
            mouseClick(page, c.x, c.y)
            compare(fake.events, ["detail:A001"])
        }

        function test_showAllFromTheEmptyView() {
            fake.loadNamed([])
            tryCompare(findChild(page, "clipsNoClips"), "visible", true)
            fake.clear()
            mouseClick(findChild(page, "clipsShowAll"))
            compare(fake.events, ["filter:20230315//*/true"])
        }
    }
}
