import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrane

// One row of the consent page: the check box in front of a title and the text below it.
RowLayout {
    id: row

    property alias checkState: box.checkState
    property string field
    property OnBoardingModel model
    property string title
    property string subtitle
    default property alias extra: texts.data

    spacing: 8

    CheckBox {
        id: box
        objectName: row.objectName + ":box"
        Layout.alignment: Qt.AlignTop
        tristate: true
        nextCheckState: function() {
            row.model.toggle(row.field)
            return checkState
        }
    }
    ColumnLayout {
        id: texts
        Layout.fillWidth: true
        Layout.topMargin: 10
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: 16
        }
        Label {
            Layout.fillWidth: true
            visible: row.subtitle !== ""
            text: row.subtitle
            wrapMode: Text.WordWrap
            opacity: 0.7
        }
    }
}
