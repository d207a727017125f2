import QtQuick
import QtQuick.Controls

// The day of a group of jobs ("Mar 5"), in a column 85 logical pixels wide.
Label {
    width: 85
    height: 40
    leftPadding: 4
    topPadding: 8
    font.pixelSize: 16
    font.weight: Font.Medium
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 8
}
