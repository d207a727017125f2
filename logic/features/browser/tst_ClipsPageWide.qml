import QtQuick
import QtTest
import Kestrane
import KestraneTesting

// The clips page in a wide landscape window, where the clip detail pager stands beside the grid:
// across a new list (of another length, of the same length in another order) the pager keeps the
// clip it shows and every page shows the clip of its row; the index that the clip detail page
// returns moves the pager to the clip last viewed. A day of 500 clips: the pager makes the page
// shown and its neighbours alone, the grid the cards it can show and its margin.
Item {
    id: root
    width: 1400
    height: 800

    Component {
        id: fakeComponent
        FakeBrowser {}
    }
    Component {
        id: pageComponent
        ClipsPage {
            width: root.width
            height: root.height
            date: "20230315"
            cameras: ["A"]
        }
    }

    // The grid alone, in a holder whose size the test sets.
    Component {
        id: listComponent
        Item {
            id: holder
            required property Screens screens
            property alias list: clipsList
            property ClipsPageModel pageModel: screens.clipsPage(holder, "", "20230315", ["A", "B"])
            ClipsList {
                id: clipsList
                anchors.fill: parent
                model: holder.pageModel
            }
        }
    }

    TestCase {
        name: "ClipsPageWide"
        when: windowShown

        property var fake
        property var page

        function initTestCase() {
            S.load("en")
        }

        function names(from, to) {
            const out = []
            for (let i = from; i <= to; ++i)
                out.push("A" + String(i).padStart(3, "0"))
            return out
        }

        function init() {
            fake = createTemporaryObject(fakeComponent, root)
            fake.fullScreen = false
            fake.admin = false
            fake.loadNamed(names(1, 12))
            page = createTemporaryObject(pageComponent, root, { screens: fake })
            verify(page)
            tryVerify(() => pager() !== null && pager().count === 12, 20000)
        }

        // The page goes before the services it reads.
        function cleanup() {
            page.destroy()
            page = null
            tryVerify(() => findChild(root, "clipsPage") === null, 20000)
        }

        function pager() { return findChild(page, "clipPager") }
        // The clip of the page the pager shows.
        function shownClip() {
            const item = pager().currentItem
            return item && item.detail ? item.detail.name : ""
        }
        // Every page the pager has made shows the clip of its row.
        function verifyPagesFollowTheList(list) {
            const content = pager().contentItem
            let seen = 0
            for (let i = 0; i < content.children.length; ++i) {
                const page = content.children[i]
                if (page.objectName !== "clipDetail" || !page.detail)
                    continue
                compare(page.detail.name, list[page.pageIndex], "the page at " + page.pageIndex)
                compare(page.detail.index, page.pageIndex)
                ++seen
            }
            verify(seen > 0)
        }
        function clickCard(row) {
            tryVerify(() => findChild(page, "ClipCard-" + row) !== null, 20000, "card " + row)
            mouseClick(findChild(page, "ClipCard-" + row))
        }

        function test_thePagerKeepsItsClipAcrossANewList_data() {
            return [
                // A synced clip arrives before the one shown.
                { tag: "another length", list: ["A000"].concat(names(1, 12)), shownAt: 6 },
                // A sort turns the order round.
                { tag: "the same length", list: names(1, 12).reverse(), shownAt: 6 },
            ]
        }
        function test_thePagerKeepsItsClipAcrossANewList(data) {
            clickCard(5)
            tryCompare(pager(), "currentIndex", 5, 20000)
            tryVerify(() => shownClip() === "A006", 20000)

            fake.loadNamed(data.list)
            tryCompare(pager(), "count", data.list.length, 20000)
            tryCompare(pager(), "currentIndex", data.shownAt, 20000)
            tryVerify(() => shownClip() === "A006", 20000, "shows " + shownClip())
            verifyPagesFollowTheList(data.list)

            // A later click shows the clip of that card.
            clickCard(2)
            tryCompare(pager(), "currentIndex", 2, 20000)
            tryVerify(() => shownClip() === data.list[2], 20000, "shows " + shownClip())
        }

        // The clip detail page opened from the grid (in a narrow window, before it widened)
        // returns the index of the clip last viewed: the pager beside the grid goes there.
        function test_thePagerFollowsTheClipLastViewedOnTheDetailPage() {
            fake.detailResult = 7
            page.model.openClip(3, false)
            compare(fake.events, ["detail:A004"])
            tryCompare(pager(), "currentIndex", 7, 20000)
            tryVerify(() => shownClip() === "A008", 20000)
            // Leaving without an index keeps the pager where it is.
            fake.detailResult = undefined
            page.model.openClip(1, false)
            compare(fake.events, ["detail:A004", "detail:A002"])
            compare(pager().currentIndex, 7)
        }
    }

    TestCase {
        name: "ClipsPageBigDay"
        when: windowShown

        property var fake

        function initTestCase() {
            S.load("en")
        }

        function init() {
            fake = createTemporaryObject(fakeComponent, root)
            fake.fullScreen = false
            fake.admin = false
        }

        // The rows of the pages that the pager holds.
        function pagesOf(pager) {
            const rows = []
            const content = pager.contentItem
            for (let i = 0; i < content.children.length; ++i) {
                const item = content.children[i]
                if (item.objectName === "clipDetail")
                    rows.push(item.pageIndex)
            }
            return rows.sort((a, b) => a - b)
        }
        function verifyOnlyNeighbours(pager) {
            const rows = pagesOf(pager)
            verify(rows.indexOf(pager.currentIndex) >= 0, "the page shown is made: " + rows)
            for (const row of rows)
                verify(Math.abs(row - pager.currentIndex) <= 1,
                       "page " + row + " beside page " + pager.currentIndex + ": " + rows)
        }
        // The cards that the grid holds.
        function cardsOf(grid) {
            let cards = 0
            const content = grid.contentItem
            for (let i = 0; i < content.children.length; ++i)
                if (content.children[i].thumb !== undefined)
                    ++cards
            return cards
        }
        // The most cards a grid makes: the rows it shows, and 2000 pixels of rows above and below.
        function cardBound(grid) {
            return grid.columns * (Math.ceil((grid.height + 2 * 2000) / grid.cellHeight) + 2)
        }

        function cleanup() {
            root.Window.window.width = root.width
            root.Window.window.height = root.height
        }

        // The day opens in a narrow window, which then widens: the pager comes beside the grid.
        function test_thePagerMakesOnlyThePageShownAndItsNeighbours() {
            root.Window.window.width = 700
            fake.loadClips(500)
            const page = createTemporaryObject(pageComponent, root, { screens: fake })
            verify(page)
            tryVerify(() => findChild(page, "ClipCard-0") !== null, 20000)
            compare(findChild(page, "clipPager"), null, "no pager in a narrow window")
            root.Window.window.width = root.width
            tryVerify(() => findChild(page, "clipPager") !== null, 20000)
            const pager = findChild(page, "clipPager")
            tryCompare(pager, "count", 500, 20000)
            waitForItemPolished(pager)
            tryVerify(() => pager.currentItem !== null, 20000)
            // Every page made follows its clip's record once: none for pages never made.
            verify(fake.recordsFollowed <= 3, fake.recordsFollowed + " records followed")
            verifyOnlyNeighbours(pager)

            // A click on a card far down moves the pager there at once: the pages left go, and
            // none of those between is made on the way.
            const before = fake.recordsFollowed
            page.model.openClip(250, true)
            tryCompare(pager, "currentIndex", 250, 20000)
            waitForItemPolished(pager)
            tryVerify(() => pagesOf(pager).indexOf(0) < 0, 20000, "page 0 goes")
            verifyOnlyNeighbours(pager)
            verify(fake.recordsFollowed - before <= 3,
                   (fake.recordsFollowed - before) + " records followed for the jump")

            const grid = findChild(page, "clipsGrid")
            verify(cardsOf(grid) <= cardBound(grid), cardsOf(grid) + " cards")
        }

        // The grid gets its list before its layout gives it a size, as on a page that opens.
        function test_aGridWithoutItsSizeYetMakesNoCardForEveryClip() {
            fake.loadClips(500)
            const holder = createTemporaryObject(listComponent, root,
                                                 { width: 0, height: 0, screens: fake })
            const grid = holder.list.grid
            tryCompare(grid, "count", 500, 20000)
            waitForItemPolished(grid)
            verify(cardsOf(grid) <= 2, cardsOf(grid) + " cards at no size")

            holder.width = 700
            holder.height = 800
            waitForItemPolished(grid)
            // What the grid shows is there; the rest within 2000 pixels at most.
            tryVerify(() => cardsOf(grid) >= grid.columns * Math.floor(grid.height / grid.cellHeight),
                      20000, cardsOf(grid) + " cards")
            verify(cardsOf(grid) <= cardBound(grid), cardsOf(grid) + " cards")
            verify(cardBound(grid) < 500)
        }
    }
}
