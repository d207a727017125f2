import QtQuick
import QtQuick.Controls
import Kestrane

// The sentence under the terms switch, with its links to the two policy documents.
Label {
    id: sentence

    // A link was tapped: "terms.md" or "privacy.md".
    signal documentRequested(string fileName)

    objectName: "termsOfUse"
    textFormat: Text.StyledText
    wrapMode: Text.WordWrap
    font.pixelSize: 14
    font.weight: Font.Medium
    linkColor: color
    text: ConsentTexts.termsOfUse(S.privacy_i_agree_to_the, S.privacy_terms_and_conditions,
                                  S.privacy_and, S.privacy_privacy_policy)
    onLinkActivated: (link) => sentence.documentRequested(link)

    HoverHandler {
        cursorShape: sentence.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
