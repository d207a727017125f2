/*
 * Turns a bundled Markdown asset into rich text with coloured links. A new file name drops the old
 * text at once and queues a load for a later turn of the event loop; the load stores the Markdown,
 * and the HTML is built from it on each read. A generation counter ties each queued load to the
 * name that asked for it, so that only the latest takes effect.
 */
#include "features/onboarding/policy_document.h"

#include "logging/logger.h"
#include "state/set_if_changed.h"
#include "utils/loggers.h"

#include <QFile>
#include <QFont>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kestrane::onboarding
{

std::optional<QString> readTextAsset(const QString &fileName)
{
    // Lets "privacy.md" through but not "", "..", "a/b.md" or "a.b.md", so the path joined below
    // stays inside the assets folder.
    static const QRegularExpression plainName(
        QStringLiteral(R"(^[A-Za-z0-9_-]+(\.[A-Za-z0-9]+)?$)"));
    if (!plainName.match(fileName).hasMatch())
        return std::nullopt;
    QFile file(QStringLiteral(":/assets/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

QString policyHtml(const QString &markdown, const QColor &linkColor)
{
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPixelSize(14); // the dialog's text size; the rich text would otherwise carry 9 points
    document.setDefaultFont(font);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    // Ranges are gathered first and coloured afterwards, because a format change during the walk
    // could split or join the fragments under the iterator. Colouring leaves the text alone, so
    // the positions stay right.
    std::vector<std::pair<int, int>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isAnchor())
                links.emplace_back(fragment.position(), fragment.length());
        }
    }
    QTextCharFormat format;
    format.setForeground(linkColor);
    for (const auto &[position, length] : links) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    return document.toHtml();
}

void PolicyDocument::setLinkColor(const QColor &color)
{
    // The html property depends on the colour and shares this signal, so its bindings read it
    // again.
    if (state::setIfChanged(m_linkColor, color))
        Q_EMIT loadedChanged();
}

void PolicyDocument::setFileName(const QString &fileName)
{
    if (!state::setIfChanged(m_fileName, fileName))
        return;
    Q_EMIT fileNameChanged();
    if (m_loaded) {
        m_loaded = false;
        m_text.clear();
        Q_EMIT loadedChanged();
    }
    const int generation = ++m_generation;
    // Loaded on the next turn of the event loop, as an asset read is.
    QMetaObject::invokeMethod(
        this, [this, generation] { load(generation); }, Qt::QueuedConnection);
}

void PolicyDocument::load(int generation)
{
    // On a new object, two names set in one turn queue loads 1 and 2; the counter is then 2, so
    // load 1 stops here.
    if (generation != m_generation)
        return;
    const std::optional<QString> text = readTextAsset(m_fileName);
    if (!text) {
        utils::logger(utils::kPolicyDialogLogger)
            .warning(QStringLiteral("Cannot load the document ") + m_fileName);
        return;
    }
    m_text = *text;
    m_loaded = true;
    Q_EMIT loadedChanged();
}

} // namespace kestrane::onboarding
