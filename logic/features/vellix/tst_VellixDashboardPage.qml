import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The backup dashboard on a fake repository and a fake clock: the progress bar, the entries and
// their link, and the ages that move on while the page is shown.
Item {
    id: root
    width: 1000
    height: 900

    FakeVellixServices { id: fake }

    Component {
        id: pageComponent
        VellixDashboardPage {
            anchors.fill: parent
            screens: fake
        }
    }

    TestCase {
        name: "VellixDashboardPage"
        when: windowShown

        function init() {
            fake.clear()
        }

        function entries(page) {
            const list = findChild(page, "vellixProjects")
            const found = []
            for (let i = 0; i < list.children.length; ++i)
                if (list.children[i].objectName === "projectDashboardWidget")
                    found.push(list.children[i])
            return found
        }

        function test_entriesTheLinkAndTheMovingAges() {
            const page = createTemporaryObject(pageComponent, root)
            verify(page)
            verify(findChild(page, "vellixProgress").visible)
            fake.deliverProjects()
            tryVerify(() => !findChild(page, "vellixProgress").visible)
            waitForRendering(page)
            const shown = entries(page)
            compare(shown.length, 2)
            compare(shown[0].width, 500)
            compare(findChild(shown[0], "projectName").text, "Harbour Documentary")
            compare(findChild(shown[1], "projectLastCheck").text, "Last check: 0min ago\n")

            // The ages move on with the clock, every 10 seconds.
            fake.advanceSeconds(10)
            compare(findChild(shown[1], "projectLastCheck").text, "Last check: 1min ago\n")

            // Expanded: the files row of the first links to its missing files, the second not.
            mouseClick(findChild(shown[0], "projectDashboardHeader"))
            tryVerify(() => shown[0].expanded)
            waitForRendering(page)
            verify(findChild(shown[0], "filesChevron").visible)
            compare(findChild(shown[0], "filesDetail").text,
                    "5 files do not match the backup configuration")
            mouseClick(findChild(shown[0], "filesRow"))
            compare(fake.events, ["go:/VELLIX/p1/missingFiles"])
            mouseClick(findChild(shown[1], "projectDashboardHeader"))
            tryVerify(() => shown[1].expanded)
            waitForRendering(page)
            verify(!findChild(shown[1], "filesChevron").visible)
            compare(findChild(shown[1], "filesDetail").text,
                    "All files on at least 3 backups in at least 2 locations")
            mouseClick(findChild(shown[1], "filesRow"))
            compare(fake.events, ["go:/VELLIX/p1/missingFiles"], "no link without missing files")
        }
    }
}
