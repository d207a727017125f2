import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane

// The application's root item: one dark theme, the router's pages and the notices.
Item {
    id: app
    objectName: "app"

    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    Material.background: KestraneTheme.background
    Material.foreground: KestraneTheme.onSurface

    // The window clears to the theme's background: no full-window rectangle is drawn for it.
    Binding {
        target: app.Window.window
        property: "color"
        value: KestraneTheme.background
        when: app.Window.window !== null
    }

    RouterView {
        id: routerView
        objectName: "routerView"
        anchors.fill: parent
        router: AppRoot.router
    }

    // Above every page: the notices of the whole session.
    RootNotices {
        objectName: "rootNotices"
    }
}
