import QtQuick
import QtWebEngine

// The program's web view of a documentation page (Qt WebEngine). Loaded on its own, so that the
// rest of the program runs where the web engine is missing.
WebEngineView {
    objectName: "documentationWebView"
}
