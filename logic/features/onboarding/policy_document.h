#pragma once
// One of the policy documents that the application carries as text assets ("privacy.md",
// "terms.md" under "assets/"), loaded for the policy dialog.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kestrane::onboarding
{

// The text of the asset "assets/<fileName>", or none when the name is not a plain file name
// ("privacy.md"; no folders, no "..") or the asset cannot be read.
std::optional<QString> readTextAsset(const QString &fileName);

// The Markdown text (GitHub-flavoured) as rich text, its links in the given colour.
QString policyHtml(const QString &markdown, const QColor &linkColor);

class PolicyDocument : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString text READ text NOTIFY loadedChanged)
    // The document as rich text, links in linkColor.
    Q_PROPERTY(QString html READ html NOTIFY loadedChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY loadedChanged)

public:
    using QObject::QObject;

    QString fileName() const { return m_fileName; }
    // Starts loading the document; until it has loaded (or when it cannot), loaded is false.
    void setFileName(const QString &fileName);
    bool loaded() const { return m_loaded; }
    QString text() const { return m_text; }
    QString html() const { return m_loaded ? policyHtml(m_text, m_linkColor) : QString(); }
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor &color);

Q_SIGNALS:
    void fileNameChanged();
    void loadedChanged();

private:
    void load(int generation);

    QString m_fileName;
    QString m_text;
    QColor m_linkColor = QColor(0x00, 0xBA, 0xE3);
    bool m_loaded = false;
    int m_generation = 0;
};

} // namespace kestrane::onboarding
