import QtQuick
import QtQuick.Controls
import QtTest
import Kestrane
import KestraneTesting

// The drawer's entries for a table of permission sets, and what a tap on an entry does.
Item {
    id: root
    width: 800
    height: 900

    FakeServices { id: fake }

    // Made once the English texts are loaded.
    Component {
        id: drawerComponent
        NavigationDrawer {
            height: root.height
            enter: Transition {}
            exit: Transition {}
            screens: fake
        }
    }

    property NavigationDrawer drawer
    property NavigationDrawerModel drawerModel: drawer ? drawer.model : null

    TestCase {
        name: "NavigationDrawer"
        when: windowShown

        readonly property var always: ["switchProject", "settings", "about", "logout"]

        function initTestCase() {
            S.load("en")
            root.drawer = drawerComponent.createObject(root)
            verify(root.drawer)
        }

        function init() {
            fake.clear()
            drawerModel.permissions = []
            drawer.open()
            tryCompare(drawer, "opened", true)
        }

        function cleanup() {
            drawer.close()
            tryCompare(drawer, "visible", false)
        }

        function entryList() {
            const list = findChild(drawer.contentItem, "drawerEntries")
            list.forceLayout()
            return list
        }

        function shownKeys() {
            const list = entryList()
            const keys = []
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                verify(item, "entry " + i + " is made")
                keys.push(item.objectName.substring("drawerEntry:".length))
            }
            return keys
        }

        function entry(key) {
            const list = entryList()
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                if (item && item.objectName === "drawerEntry:" + key)
                    return item
            }
            return null
        }

        function test_entries_data() {
            return [
                { tag: "no permission", permissions: [], keys: always },
                { tag: "member", permissions: ["user", "dailies", "comments", "download"],
                  keys: always },
                { tag: "metadata", permissions: ["metadata"], keys: ["reports"].concat(always) },
                { tag: "transfers without admin", permissions: ["transfers"],
                  keys: ["transfers"].concat(always) },
                { tag: "admin without metadata", permissions: ["admin"],
                  keys: ["vellix", "jobs", "help"].concat(always) },
                { tag: "admin with metadata and transfers",
                  permissions: ["transfers", "metadata", "admin"],
                  keys: ["reports", "transfers", "vellix", "jobs", "help"].concat(always) },
            ]
        }

        function test_entries(data) {
            drawerModel.permissions = data.permissions
            compare(shownKeys(), data.keys)
        }

        function test_titles() {
            drawerModel.permissions = ["admin", "metadata", "transfers"]
            const titles = {
                reports: "Reports", transfers: "Transfers", vellix: "VELLIX", jobs: "Jobs",
                help: "Help", switchProject: "Projects", settings: "Settings",
                about: "About KESTRANE", logout: "Logout"
            }
            for (const key in titles)
                compare(entry(key).text, titles[key], key)
        }

        function test_routeEntryClosesTheDrawerAndGoes_data() {
            return [
                { tag: "reports", key: "reports", location: "/reports" },
                { tag: "transfers", key: "transfers", location: "/transfers" },
                { tag: "backup tracking", key: "vellix", location: "/VELLIX" },
                { tag: "jobs", key: "jobs", location: "/jobs" },
                { tag: "help", key: "help", location: "/help" },
                { tag: "projects", key: "switchProject", location: "/projects" },
                { tag: "settings", key: "settings", location: "/settings" },
            ]
        }

        function test_routeEntryClosesTheDrawerAndGoes(data) {
            drawerModel.permissions = ["admin", "metadata", "transfers"]
            mouseClick(entry(data.key))
            compare(fake.events, ["go:" + data.location])
            tryCompare(drawer, "opened", false)
        }

        function test_logoutShowsTheLoginPageThenSignsOut() {
            mouseClick(entry("logout"))
            compare(fake.events, ["go:/login", "logout"])
        }

        function test_theTitlesFollowAChangeOfLanguage() {
            compare(entry("settings").text, "Settings")
            try {
                S.load("de")
                compare(entry("settings").text, "Einstellungen")
                compare(entry("logout").text, "Abmelden")
            } finally {
                S.load("en")
            }
            compare(entry("settings").text, "Settings")
        }

        function test_aboutDialogsCloseButtonInGerman() {
            const about = findChild(drawer, "aboutDialog")
            about.enter = null
            mouseClick(entry("about"))
            tryCompare(about, "opened", true)
            const close = findChild(about.contentItem, "aboutClose")
            compare(close.text, "CLOSE")
            try {
                S.load("de")
                compare(close.text, "SCHLIESSEN")
            } finally {
                S.load("en")
                about.close()
            }
        }

        // The toolkit's own labels of the about dialog and its licences page speak the
        // application's locale, and follow it when it changes while the dialog is open.
        function test_aboutDialogsLicenceLabelsFollowTheLocale_data() {
            return [
                { tag: "en", view: "VIEW LICENSES", title: "Licenses", back: "BACK" },
                { tag: "de", view: "LIZENZEN ANZEIGEN", title: "Lizenzen", back: "ZURÜCK" },
                { tag: "de-CH", view: "LIZENZEN ANZEIGEN", title: "Lizenzen", back: "ZURÜCK" },
                { tag: "fr", view: "AFFICHER LES LICENCES", title: "Licences", back: "RETOUR" },
                { tag: "it", view: "VISUALIZZA LICENZE", title: "Licenze", back: "INDIETRO" },
                { tag: "es", view: "VER LICENCIAS", title: "Licencias", back: "ATRÁS" },
                { tag: "da", view: "SE LICENSER", title: "Licenser", back: "TILBAGE" },
                { tag: "et", view: "KUVA LITSENTSID", title: "Litsentsid", back: "TAGASI" },
                { tag: "lv", view: "SKATĪT LICENCES", title: "Licences", back: "ATPAKAĻ" },
            ]
        }

        function test_aboutDialogsLicenceLabelsFollowTheLocale(data) {
            const about = findChild(drawer, "aboutDialog")
            about.enter = null
            // The dialog an earlier case closed has gone.
            tryCompare(about, "visible", false)
            mouseClick(entry("about"))
            tryCompare(about, "opened", true)
            const view = findChild(about.contentItem, "aboutLicences")
            const title = findChild(about.contentItem, "licencesTitle")
            const back = findChild(about.contentItem, "licencesBack")
            try {
                S.load(data.tag)
                compare(view.text, data.view)
                mouseClick(view)
                tryCompare(title, "visible", true)
                compare(title.text, data.title)
                compare(back.text, data.back)
                compare(entry("about").text, "About KESTRANE")
                S.load("en")
                compare(title.text, "Licenses")
                compare(back.text, "BACK")
                compare(view.text, "VIEW LICENSES")
            } finally {
                S.load("en")
                about.close()
            }
        }

        function test_aboutDialogShowsTheVersion() {
            const about = findChild(drawer, "aboutDialog")
            about.enter = null
            mouseClick(entry("about"))
            tryCompare(about, "opened", true)
            const version = findChild(about.contentItem, "aboutVersion")
            compare(version.text, drawerModel.version + " (" + drawerModel.buildNumber + ")")
            verify(drawerModel.version !== "Unknown", "the compiled version once read")
            compare(findChild(about.contentItem, "aboutName").text, "KESTRANE")
            verify(findChild(about.contentItem, "aboutLegalese").text.indexOf("©") === 0)
            about.close()
            compare(fake.events, [])
        }
    }
}
