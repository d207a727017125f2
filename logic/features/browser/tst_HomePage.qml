import QtQuick
import QtTest
import Kestrane
import KestraneTesting

// The home page over a fake browser: the key F opens the scene search, the back button closes
// it, and F opens it again without a click into the page; a submitted query opens its scene; the
// menu button's tip stays off the tabs.
Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: fakeComponent
        FakeBrowser {}
    }
    Component {
        id: pageComponent
        HomePage {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "HomePage"
        when: windowShown

        function makePage() {
            const fake = createTemporaryObject(fakeComponent, root)
            fake.loadProjects(1)
            fake.loadClips(30, 3, 4)
            const page = createTemporaryObject(pageComponent, root, { screens: fake })
            verify(page)
            waitForRendering(page)
            return { fake: fake, page: page }
        }

        function test_theKeyFOpensTheSearchAgainAfterItCloses() {
            const t = makePage()
            compare(t.page.model.content, HomePageModel.Tabs)
            tryVerify(() => t.page.activeFocus)
            keyClick(Qt.Key_F)
            tryCompare(t.page.search, "visible", true)
            mouseClick(findChild(t.page.search, "searchBackButton"))
            compare(t.page.search.visible, false)
            verify(t.fake.events.indexOf("filter://*/true") >= 0)
            tryVerify(() => t.page.activeFocus)
            keyClick(Qt.Key_F)
            tryCompare(t.page.search, "visible", true)
        }

        function test_aSubmittedQueryOpensTheFirstSceneWithItsCameras() {
            const t = makePage()
            keyClick(Qt.Key_F)
            tryCompare(t.page.search, "visible", true)
            const field = findChild(t.page.search, "searchField")
            tryVerify(() => field.activeFocus)
            keyClick(Qt.Key_3)
            compare(t.page.searchDelegate.suggestions, ["3"])
            verify(findChild(t.page.search, "searchClearButton").visible)
            t.fake.clear()
            keyClick(Qt.Key_Return)
            compare(t.fake.events, ["filter:/3/*/true", "open:3/A", "filter://*/true"])
            // The history after the scene was opened, with an empty query.
            mouseClick(findChild(t.page.search, "searchClearButton"))
            compare(t.page.searchDelegate.suggestions, ["3"])
            verify(t.page.searchDelegate.showsHistory)
        }

        // The pointer rests on the menu button after a page above is closed by its back
        // control: the button's tip must leave the tabs free for the next click.
        function test_theMenuButtonsTipLeavesTheTabsFree() {
            const t = makePage()
            const tip = findChild(t.page, "homeMenuTip")
            tip.open()
            tryCompare(tip, "opened", true)
            const tabs = findChild(t.page, "homeTabs")
            const tipRect = tip.contentItem.mapToItem(root, 0, 0, tip.contentItem.width,
                                                      tip.contentItem.height)
            const tabsTop = tabs.mapToItem(root, 0, 0).y
            verify(tipRect.y + tipRect.height <= tabsTop,
                   "tip ends at " + (tipRect.y + tipRect.height) + ", tabs start at " + tabsTop)
            const tabsTarget = tabs.mapToItem(root, 10, tabs.height / 2)
            verify(!(tabsTarget.x >= tipRect.x && tabsTarget.x <= tipRect.x + tipRect.width
                     && tabsTarget.y >= tipRect.y && tabsTarget.y <= tipRect.y + tipRect.height))
            tip.close()
        }

        function test_anOtherKeyIsPassedOn() {
            const t = makePage()
            keyClick(Qt.Key_G)
            compare(t.page.search.visible, false)
        }
    }
}
