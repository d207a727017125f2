import QtQuick
import QtTest
import Kestrane

TestCase {
    name: "S"

    Text { id: plain; text: S.login_password }
    Text { id: withArgument; text: S.projects_archive_title("Dailies") }
    Text { id: withCount; text: S.clipCount(5) }
    Text { id: fileSize; text: S.metadata_file_size }

    function init() {
        S.load("en")
    }

    function cleanupTestCase() {
        S.load("en")
    }

    function test_textsFollowTheLocale() {
        compare(S.localeName, "en")
        compare(plain.text, "Password")
        compare(withArgument.text, "Archive 'Dailies'")
        compare(withCount.text, "5 clips")

        S.load("de")
        compare(S.localeName, "de")
        compare(plain.text, "Kennwort")
        compare(withArgument.text, "Archivieren von 'Dailies'")
        compare(withCount.text, "5 Clips")
        compare(fileSize.text, "Dateigröße")

        S.load("de-CH")
        compare(fileSize.text, "Dateigrösse")
        compare(plain.text, "Kennwort")

        S.load("en")
        compare(plain.text, "Password")
        compare(withCount.text, "5 clips")
    }

    function test_countsAndArguments() {
        compare(S.clipCount(0), "")
        compare(S.clipCount(1), "1 clip")
        compare(S.users_removed_from_project("Ada", "Lovelace"),
                "Ada Lovelace has been removed from the project.")
        compare(S.mfa_retry_in_button(9), "Resend in 9s")
    }
}
