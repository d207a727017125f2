import QtQuick
import QtTest
import Kestrane

// The clip card's parts: the label follows the zen mode, a selected card is inset and marked,
// the stars are clamped, and an empty address leaves only the label.
Item {
    id: root
    width: 800
    height: 600

    ZenMode { id: zen }

    Component {
        id: cardComponent
        ClipCard {
            width: 240
            height: 135
            zenMode: zen
            title: "A001C003"
        }
    }

    Component {
        id: starsComponent
        StarDisplay {}
    }

    TestCase {
        name: "ClipCard"
        when: windowShown

        function init() {
            zen.disable()
        }

        function makeCard(properties) {
            const card = createTemporaryObject(cardComponent, root, properties)
            verify(card)
            return card
        }

        function test_labelsFadeInZenModeUnlessAlwaysShown() {
            const plain = makeCard({})
            const always = makeCard({ y: 200, alwaysShowLabel: true })
            const plainLabel = findChild(plain, "clipLabel")
            const alwaysLabel = findChild(always, "clipLabel")
            compare(plainLabel.opacity, 0.99)
            zen.enable()
            tryCompare(plainLabel, "opacity", 0)
            compare(alwaysLabel.opacity, 0.99)
            zen.disable()
            tryCompare(plainLabel, "opacity", 0.99)
        }

        function test_theTitleIsCutBeforeTheTrailingIcon() {
            const card = makeCard({ trailingIcon: "\ue838",
                title: "A very long clip name that does not fit on the card at all" })
            const label = findChild(card, "clipLabel")
            const icon = findChild(card, "clipLabelIcon")
            verify(icon.visible)
            verify(icon.width > 0)
            verify(label.width <= 232, label.width)
            const iconEnd = icon.mapToItem(label, icon.width, 0).x
            verify(iconEnd <= label.width - 6 + 0.5, iconEnd)
            verify(!findChild(makeCard({ y: 200 }), "clipLabelIcon").visible)
        }

        function test_aSelectedCardIsInsetAndMarked() {
            const card = makeCard({})
            const inset = findChild(card, "clipCardInset")
            const mark = findChild(card, "selectedWidget")
            compare(inset.x, 0)
            compare(inset.width, 232)
            verify(!mark.visible)
            card.selected = true
            tryCompare(inset, "x", 8)
            compare(inset.y, 8)
            compare(inset.width, 232 - 16)
            compare(inset.height, 127 - 16)
            verify(mark.visible)
            // In the bottom-right corner of the shrunk card.
            compare(mark.x + mark.width, inset.width)
            compare(mark.y + mark.height, inset.height)
        }

        function test_aDimmedCardIsHalfTransparent() {
            const card = makeCard({ dimmed: true })
            tryCompare(findChild(card, "clipCardBody"), "opacity", 0.5)
        }

        function test_stars_data() {
            return [
                { tag: "none", stars: 0, filled: 0 },
                { tag: "negative", stars: -2, filled: 0 },
                { tag: "three", stars: 3, filled: 3 },
                { tag: "five", stars: 5, filled: 5 },
                { tag: "more than five", stars: 9, filled: 5 },
            ]
        }

        function test_stars(data) {
            const display = createTemporaryObject(starsComponent, root, { stars: data.stars })
            verify(display)
            let filled = 0
            let outlined = 0
            for (let i = 0; i < display.children.length; ++i) {
                const star = display.children[i]
                if (star.objectName === "starFilled")
                    ++filled
                else if (star.objectName === "starOutlined")
                    ++outlined
            }
            compare(filled, data.filled)
            compare(outlined, 5 - data.filled)
        }

        function test_anEmptyAddressShowsOnlyTheLabel() {
            const card = makeCard({ previewUrl: "" })
            const picture = findChild(card, "clipImagePicture")
            compare(picture.source.toString(), "")
            verify(!picture.visible)
            verify(findChild(card, "clipLabel").visible)
            compare(findChild(card, "clipLabelTitle").text, "A001C003")
        }

        function test_addressesGoThroughTheThumbnailProvider() {
            verify(ClipThumbnails.loadsDirectly("https://example.org/a.jpg"))
            verify(ClipThumbnails.loadsDirectly("http://127.0.0.1:9000/v0/b/x/o/a.jpg?alt=media"))
            verify(!ClipThumbnails.loadsDirectly("http://example.org/a.jpg"))
            verify(!ClipThumbnails.loadsDirectly("gs://bucket/a.jpg"))
            verify(!ClipThumbnails.loadsDirectly("uid/project/thumbs/a.jpg"))
            const source = ClipThumbnails.source("gs://bucket/a.jpg").toString()
            verify(source.startsWith("image://clipthumbnails/"), source)
            compare(ClipThumbnails.source("").toString(), "")
        }
    }
}
