import QtQuick
import Kestrane

// Opens the demo project: signs the demo account in and goes to "/demo".
OutlinedButton {
    property LoginPageModel model

    objectName: "demoProjectButton"
    text: S.login_show_demo_project
    onClicked: model.showDemoProject()
}
