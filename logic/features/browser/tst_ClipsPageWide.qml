import QtQuick
import QtTest
import Kestrane
import KestraneTesting

// The clips page in a wide landscape window, where the clip detail pager stands beside the grid:
// across a new list (of another length, of the same length in another order) the pager keeps the
// clip it shows and every page shows the clip of its row; the index that the clip detail page
// returns moves the pager to the clip last viewed.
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
}
