// The shared library App: the whole of app_logic, built with hidden visibility, so that App
// exports only what KESTRANE_APP_EXPORT marks and the QML module's type registration. The
// library's code is all in app_logic; this file only gives the target a source of its own.
