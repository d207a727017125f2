import QtQuick
import QtQuick.Controls
import Kestrane

// The resend button of the code round: disabled for 30 seconds after it was made or last pressed,
// counting the seconds down; pressing it starts the count again and runs `callback`.
OutlinedButton {
    id: button

    property var callback: null
    readonly property int seconds: counter.seconds

    objectName: "countDownRetryButton"
    enabled: counter.seconds === 0
    opacity: enabled ? 1 : 0.5
    text: counter.seconds > 0 ? S.mfa_retry_in_button(counter.seconds) : S.mfa_retry_button

    CountDown {
        id: counter
    }

    onClicked: {
        counter.restart()
        if (button.callback)
            button.callback()
    }
}
