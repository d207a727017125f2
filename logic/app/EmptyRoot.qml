import QtQuick

// The window's content when the application could not be composed.
Item {
    objectName: "emptyRoot"
}
