import QtQuick

// A line 1 high and 200 wide in the divider colour.
Rectangle {
    objectName: "horizontalDivider"
    width: 200
    height: 1
    color: Qt.rgba(1, 1, 1, 0.12)
}
