import QtQuick
import Kestrane

// The bare frame of the browser, while the projects or the clips load: the home page's bar titled
// "KESTRANE" with the drawer, and nothing else.
Item {
    objectName: "emptyHome"
}
