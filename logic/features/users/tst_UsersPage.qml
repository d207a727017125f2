import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The users page on a fake members' holder: the empty page, the two layouts and their margins,
// the chips and their refusals, the invitation again, the removal with its confirmation, the
// narrow card's menu and drag, and the "+" button.
Item {
    id: root
    width: 1000
    height: 700

    FakeUsersServices { id: fake }

    Component {
        id: pageComponent
        UsersPage {
            anchors.fill: parent
        }
    }

    // The invitation as "+" pushes it over the users panel.
    Component {
        id: invitationComponent
        InviteUserDialog {
            anchors.fill: parent
            pushed: true
        }
    }

    property UsersPage page

    readonly property var me: ({ id: "me", firstName: "Mia", lastName: "Meyer",
                                 email: "mia@example.com", permissions: ["admin", "download"] })
    readonly property var bob: ({ id: "bob", firstName: "Bob", lastName: "Brown",
                                  email: "bob@example.com", permissions: ["download", "comments"] })
    readonly property var zoe: ({ id: "zoe", firstName: "Zoe", lastName: "Zeta",
                                  email: "zoe@example.com", permissions: [] })

    TestCase {
        name: "UsersPage"
        when: windowShown

        function initTestCase() {
            S.load("en")
        }

        function init() {
            fake.clear()
            fake.hideNotice()
            root.width = 1000
            root.page = pageComponent.createObject(root, { model: fake.usersPage(root, null) })
            verify(root.page)
        }

        function cleanup() {
            root.page.destroy()
            root.page = null
            wait(0)
        }

        function rows(name) {
            const list = findChild(root.page, "usersList")
            list.forceLayout()
            const found = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const loader = list.contentItem.children[i]
                if (loader.item && loader.item.objectName === name && loader.visible)
                    found.push(loader)
            }
            found.sort((a, b) => a.y - b.y)
            return found.map(l => l.item)
        }

        function chip(row, permission) {
            return findChild(row, "permissionChip_" + permission)
        }

        function test_anEmptyPageUntilTheFirstList() {
            compare(findChild(root.page, "usersList").visible, false)
            compare(findChild(root.page, "addUserButton").visible, false)
            fake.setMembers([root.bob, root.me])
            compare(findChild(root.page, "usersList").visible, true)
            compare(findChild(root.page, "addUserButton").visible, true)
        }

        function test_layoutsAndMargins_data() {
            return [
                { tag: "800 narrow", width: 800, row: "userWidgetSmall", margin: 0 },
                { tag: "801 wide", width: 801, row: "userWidget", margin: 16 },
                { tag: "900 wide", width: 900, row: "userWidget", margin: 16 },
                { tag: "1000 wide", width: 1000, row: "userWidget", margin: 50 },
                { tag: "1400 wide", width: 1400, row: "userWidget", margin: 250 },
            ]
        }
        function test_layoutsAndMargins(data) {
            root.width = data.width
            fake.setMembers([root.zoe, root.me, root.bob])
            tryCompare(root.page, "width", data.width)
            const list = findChild(root.page, "usersList")
            compare(list.x, data.margin)
            compare(list.width, data.width - 2 * data.margin)
            const shown = rows(data.row)
            compare(shown.length, 3)
            compare(shown.map(r => r.name), ["Bob Brown", "Mia Meyer", "Zoe Zeta"])
            verify(shown[0].width <= 900)
        }

        function test_chipsInTheirOrderAndSelection() {
            fake.setMembers([root.zoe, root.bob])
            const shown = rows("userWidget")
            const flow = findChild(shown[0], "permissionsWidget")
            const order = []
            for (let i = 0; i < flow.children.length; ++i)
                if (flow.children[i].permission !== undefined)
                    order.push(flow.children[i].permission)
            compare(order, ["uncircled", "metadata", "advancedVideoOptions", "hiddenTag",
                            "comments", "transfers", "download", "admin"])
            compare(chip(shown[0], "download").selected, true)
            compare(chip(shown[0], "comments").selected, true)
            compare(chip(shown[0], "admin").selected, false)
            compare(chip(shown[0], "admin").tooltip, "Dailies Manager")
            // A member without any listed permission: eight chips, none selected.
            for (const p of order)
                compare(chip(shown[1], p).selected, false, p)
        }

        function test_ownAdministratorChipStaysAndShowsTheRefusal() {
            fake.setMembers([root.me, root.bob])
            const mine = rows("userWidget")[1]
            compare(mine.name, "Mia Meyer")
            mouseClick(chip(mine, "admin"))
            compare(chip(mine, "admin").selected, true)
            compare(fake.notice, "Can't remove my admin permission")
            compare(fake.calls, [])
        }

        function test_aChipAsksAndFollowsTheRecord() {
            fake.setMembers([root.me, root.bob])
            const bobs = rows("userWidget")[0]
            mouseClick(chip(bobs, "download"))
            compare(fake.calls, ["permission p bob download=false"])
            // Until the written document comes back the chip shows the record as it was.
            compare(chip(bobs, "download").selected, true)
            fake.setMembers([root.me, { id: "bob", firstName: "Bob", lastName: "Brown",
                                        email: "bob@example.com", permissions: ["comments"] }])
            compare(chip(rows("userWidget")[0], "download").selected, false)
        }

        function test_rowButtonsSendTheInvitationAndAskBeforeRemoving() {
            fake.setMembers([root.me, root.bob])
            const bobs = rows("userWidget")[0]
            const send = findChild(bobs, "sendInviteButton")
            const remove = findChild(bobs, "deleteButton")
            compare(send.ToolTip.text, "send invite")
            compare(remove.ToolTip.text, "delete")
            mouseClick(send)
            tryCompare(fake, "notice", "Sending invite to bob@example.com")
            compare(fake.calls, ["invite_user bob@example.com admin=false"])
            fake.clear()
            fake.hideNotice()

            const dialog = findChild(root.page, "removeDialog")
            mouseClick(remove)
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Remove Bob Brown")
            mouseClick(findChild(dialog, "removeCancel"))
            tryCompare(dialog, "visible", false)
            compare(fake.calls, [])

            mouseClick(remove)
            tryCompare(dialog, "opened", true)
            mouseClick(findChild(dialog, "removeConfirm"))
            tryCompare(dialog, "visible", false)
            compare(fake.calls, ["remove p bob"])
            tryCompare(fake, "notice", "Bob Brown has been removed from the project.")
        }

        // The title, message and "Remove" are fixed English; the cancel button has the
        // platform's usual label in the application's locale.
        function test_removeDialogsCancelButtonFollowsTheLocale() {
            fake.setMembers([root.me, root.bob])
            const dialog = findChild(root.page, "removeDialog")
            mouseClick(findChild(rows("userWidget")[0], "deleteButton"))
            tryCompare(dialog, "opened", true)
            const cancel = findChild(dialog, "removeCancel")
            compare(cancel.text, "CANCEL")
            try {
                S.load("de")
                compare(cancel.text, "ABBRECHEN")
                compare(dialog.title, "Remove Bob Brown")
                compare(findChild(dialog, "removeConfirm").text, "Remove")
                S.load("fr")
                compare(cancel.text, "ANNULER")
            } finally {
                S.load("en")
            }
            compare(cancel.text, "CANCEL")
            mouseClick(cancel)
            tryCompare(dialog, "visible", false)
            compare(fake.calls, [])
        }

        function test_removingOneselfShowsTheNoticeWithoutAsking() {
            fake.setMembers([root.me, root.bob])
            fake.hideNotice()
            mouseClick(findChild(rows("userWidget")[1], "deleteButton"))
            compare(fake.notice, "Can't delete current user")
            compare(findChild(root.page, "removeDialog").visible, false)
            compare(fake.calls, [])
        }

        function test_narrowCardMenuAndDrag() {
            root.width = 600
            fake.setMembers([root.me, root.bob])
            tryCompare(root.page, "width", 600)
            const card = rows("userWidgetSmall")[0]
            compare(card.name, "Bob Brown")

            // The context menu.
            mouseClick(card, card.width / 2, 10, Qt.RightButton)
            const menu = findChild(card, "userCardMenu")
            tryCompare(menu, "opened", true)
            mouseClick(findChild(menu, "menuSendInvite"))
            tryCompare(menu, "visible", false)
            compare(fake.calls, ["invite_user bob@example.com admin=false"])

            // The drag from the end towards the start reveals the two actions on half the card.
            mouseDrag(card, card.width - 10, card.height / 2, -card.width * 0.7, 0)
            tryCompare(card.swipe, "position", -1)
            const del = findChild(card, "swipeDelete")
            compare(del.width + findChild(card, "swipeSendInvite").width, card.width / 2)
            mouseClick(del)
            tryCompare(card.swipe, "position", 0)
            const dialog = findChild(root.page, "removeDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Remove Bob Brown")
            mouseClick(findChild(dialog, "removeCancel"))
            tryCompare(dialog, "visible", false)
        }

        function test_addOpensTheInvitation() {
            fake.setMembers([root.me])
            mouseClick(findChild(root.page, "addUserButton"))
            compare(fake.calls, ["invite"])
        }

        // Close and SEND pop the invitation back to the users panel below it, whose live list
        // then shows the new member.
        function test_theInvitationReturnsToTheUsersPanel() {
            fake.setMembers([root.me])
            const closing = createTemporaryObject(invitationComponent, root, { screens: fake })
            verify(closing)
            mouseClick(findChild(closing, "inviteCloseButton"))
            compare(fake.calls, ["pop:"])
            closing.destroy()
            fake.clear()

            const sending = createTemporaryObject(invitationComponent, root, { screens: fake })
            verify(sending)
            findChild(sending, "inviteFirstName").text = "Zoe"
            findChild(sending, "inviteLastName").text = "Zeta"
            findChild(sending, "inviteEmail").text = "zoe@example.com"
            mouseClick(findChild(sending, "inviteSendButton"))
            tryVerify(() => fake.calls.indexOf("pop:new-member") >= 0, 20000, String(fake.calls))
            compare(fake.calls[0], "invite_user zoe@example.com admin=false")
            sending.destroy()

            verify(root.page.visible)
            fake.setMembers([root.me, root.zoe])
            tryVerify(() => rows("userWidget").length === 2, 20000)
            compare(rows("userWidget").map(r => r.name), ["Mia Meyer", "Zoe Zeta"])
        }
    }
}
