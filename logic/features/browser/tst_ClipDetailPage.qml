import QtQuick
import QtTest
import Kestrane
import KestraneTesting

// The clip detail pager over fake services, as a reviewer uses it: a comment being typed keeps
// the keyboard when the pointer crosses the picture; in full screen the player's keys work at
// once and Escape leaves it; the display's choice of time code is stored and another page's
// player follows it; arrow up and down page after a click on the picture, but not from a text
// field; the metadata and texts in German; a comment is sent once however often Enter and the
// send button are pressed while it travels, and the text of an edited comment comes into sight.
Item {
    id: root
    width: 800
    height: 1000

    Component {
        id: servicesComponent
        FakeClipDetailServices {}
    }
    Component {
        id: pageComponent
        ClipDetailPage {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "ClipDetailPage"
        when: windowShown

        property var services
        property var page

        function init() {
            S.load("en")
            services = createTemporaryObject(servicesComponent, root)
            page = makePage()
        }
        function cleanup() {
            S.load("en")
        }
        function cleanupTestCase() {
            S.load("en")
        }

        function makePage(properties) {
            const made = createTemporaryObject(pageComponent, root, Object.assign(
                { screens: services, clips: services.clipItems(3), index: 0 }, properties || {}))
            verify(made)
            // The clip's record has arrived: the page has its player.
            tryVerify(() => controlsOf(made) !== null, 5000, "the player's controls")
            // The page keeps its model when the services go before it at the test's end.
            made.model = made.model
            return made
        }
        function controlsOf(p) {
            const current = p.pager.currentItem
            return current ? findChild(current, "clipControls") : null
        }
        function hover(item) {
            mouseMove(item, item.width / 2, item.height / 2)
        }
        function titleOf(p) {
            return findChild(p.pager.currentItem, "clipTitle")
        }

        function test_aCommentBeingTypedKeepsTheKeyboardWhileThePointerCrossesThePicture() {
            const face = controlsOf(page)
            hover(face)
            tryCompare(face.model, "hidden", false)
            tryVerify(() => face.activeFocus, 5000, "first shown, the controls take the keys")
            mouseMove(titleOf(page), 4, 4)
            tryCompare(face.model, "hidden", true)

            const input = findChild(page.pager.currentItem, "commentInput")
            verify(input)
            input.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(input.text, "a")
            hover(face)
            tryCompare(face.model, "hidden", false)
            verify(input.activeFocus, "the field keeps the keyboard")
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_F)
            compare(input.text, "a f")
            verify(!services.fullScreenNotifier.enabled)
        }

        function test_inFullScreenThePlayersKeysWorkAtOnceAndEscapeLeavesIt() {
            // The window in full screen is wider than tall: the player fills the page.
            const bigger = () => {
                page.width = services.fullScreenNotifier.enabled ? 1600 : root.width
                page.height = services.fullScreenNotifier.enabled ? 900 : root.height
            }
            services.fullScreenNotifier.changed.connect(bigger)
            const face = controlsOf(page)
            hover(face)
            tryVerify(() => face.activeFocus)
            const area = findChild(page.pager.currentItem, "playerArea")
            const cardParent = area.parent

            keyClick(Qt.Key_F)
            verify(services.fullScreenNotifier.enabled)
            tryVerify(() => area.parent !== cardParent, 5000, "the player fills the page")
            waitForRendering(page)
            keyClick(Qt.Key_F)
            verify(!services.fullScreenNotifier.enabled, "F leaves full screen at once")
            tryVerify(() => area.parent === cardParent)
            waitForRendering(page)
            keyClick(Qt.Key_F)
            verify(services.fullScreenNotifier.enabled, "and enters it again")
            tryVerify(() => area.parent !== cardParent)
            waitForRendering(page)
            keyClick(Qt.Key_Escape)
            verify(!services.fullScreenNotifier.enabled, "Escape leaves full screen")
            services.fullScreenNotifier.changed.disconnect(bigger)
        }

        function test_theDisplaysChoiceIsStoredAndAnotherPlayerFollowsIt() {
            // Another page with its player, out of the pointer's way.
            const other = makePage({ visible: false })
            const face = controlsOf(page)
            const otherFace = controlsOf(other)
            verify(face.showTimecode, "the setting starts on")
            verify(otherFace.showTimecode)
            const display = findChild(face, "positionText")
            verify(display.text.indexOf("10:00:00") === 0, display.text)
            // A tap on the display.
            face.model.positionTapped()
            tryCompare(services, "calls", ["settings:showTimecode=false"])
            verify(!face.showTimecode)
            compare(display.text, "00:00 / 00:00")
            verify(!otherFace.showTimecode, "the other page's player follows")
            compare(findChild(otherFace, "positionText").text, "00:00 / 00:00")
            otherFace.model.positionTapped()
            tryCompare(services, "calls",
                       ["settings:showTimecode=false", "settings:showTimecode=true"])
            verify(otherFace.showTimecode)
            verify(face.showTimecode)
            verify(display.text.indexOf("10:00:00") === 0, display.text)
        }

        function test_arrowKeysPageAfterAClickOnThePictureButNotFromATextField() {
            const face = controlsOf(page)
            mouseClick(face, face.width / 2, face.height / 2)
            keyClick(Qt.Key_Down)
            tryCompare(page.pager, "currentIndex", 1)
            tryCompare(page.model, "currentPage", 1)
            keyClick(Qt.Key_Up)
            tryCompare(page.pager, "currentIndex", 0)

            const input = findChild(page.pager.currentItem, "commentInput")
            input.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(page.pager.currentIndex, 0, "the text field keeps arrow down")
        }

        // The scroll view of the page's card, metadata and comments.
        function listOf(p) {
            return findChild(p.pager.currentItem, "clipDetailList").contentItem
        }
        // Whether the item lies wholly inside the list's visible part.
        function inSight(list, item) {
            const y = item.mapToItem(list, 0, 0).y
            return y >= 0 && y + item.height <= list.height
        }

        function test_aCommentIsSentOnceAndTheLineShowsThatItIsSending() {
            services.holdWrites = true
            const current = page.pager.currentItem
            const input = findChild(current, "commentInput")
            const send = findChild(current, "sendComment")
            const list = listOf(page)
            list.contentY = Math.max(0, list.contentHeight - list.height)
            tryVerify(() => inSight(list, send), 5000, "the send button in sight")
            input.forceActiveFocus()
            input.text = "Looks great"
            keyClick(Qt.Key_Return)
            mouseClick(send)
            keyClick(Qt.Key_Return)
            compare(services.calls, ["comment:Looks great"])
            const sending = findChild(current, "sendingComment")
            verify(sending && sending.visible, "the line shows that it is sending")
            verify(!send.visible)
            verify(input.readOnly)
            compare(input.text, "Looks great")
            services.releaseWrites()
            tryCompare(input, "text", "")
            verify(!sending.visible)
            verify(send.visible)
            verify(!input.readOnly)
        }

        function test_theTextOfAnEditedCommentComesIntoSight() {
            page.width = 400
            page.height = 600
            services.showOwnComments(30)
            const current = page.pager.currentItem
            const list = listOf(page)
            const input = findChild(current, "commentInput")
            let edit = null
            tryVerify(() => {
                edit = findChild(current, "editComment")
                return edit !== null && edit.visible && edit.width > 0
                    && list.contentHeight > list.height + 1000
            }, 5000, "the comments laid out")
            // The first comment at the top of the view, the input line far below.
            list.contentY = edit.mapToItem(list.contentItem, 0, 0).y - 8
            tryVerify(() => inSight(list, edit) && !inSight(list, input), 5000,
                      "the edit button in sight, the line below")
            mouseClick(edit)
            compare(input.text, "Comment 1")
            verify(input.activeFocus)
            tryVerify(() => inSight(list, input), 5000, "the line comes into sight")
        }

        function test_aFreshPageTakesArrowKeysFromThePageItself() {
            page.forceActiveFocus()
            keyClick(Qt.Key_Down)
            tryCompare(page.pager, "currentIndex", 1)
        }

        function test_theMetadataInGermanWithItsDecimalComma() {
            tryVerify(() => shownValue("Focal Length") === "35.0 mm", 5000, "in English")
            S.load("de")
            tryVerify(() => shownValue("Brennweite") === "35,0 mm", 5000, "in German")
            compare(shownValue("Objektiv"), "Signature Prime")
            S.load("de_CH")
            tryVerify(() => shownValue("Brennweite") === "35.0 mm", 5000, "in Swiss German")
        }

        // The value shown beside the metadata label, "" when there is no such row.
        function shownValue(label) {
            const labels = itemsNamed(page.pager.currentItem, "metadataLabel")
            const values = itemsNamed(page.pager.currentItem, "metadataValue")
            for (let i = 0; i < labels.length; ++i)
                if (labels[i].text === label)
                    return values[i].text
            return ""
        }
        function itemsNamed(item, name) {
            let found = item.objectName === name ? [item] : []
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(itemsNamed(item.children[i], name))
            return found
        }
    }
}
