#pragma once
// A message catalog: the texts of one locale by message key, read from a JSON document
//
//   { "localeName": "de",
//     "messages": {
//       "button_done": "Fertig",                                        plain text
//       "scene_title": { "args": ["a"], "text": "Szene {a}" },          text with arguments
//       "clipCount": { "args": ["n"], "zero": "", "one": "1 Clip",      plural message
//                      "other": "{n} Clips" } } }
//
// Inside a text, {a}, {b} ... stand for the arguments named in "args" (in that order) and
// {@name} for a value that the catalog's owner supplies (a deployment setting, for example).
// A text contains no other braces.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QJsonValue;

namespace kestrane::intl
{

// Supplies the value of a {@name} reference; nothing for an unknown name.
using ReferenceResolver = std::function<std::optional<QString>(const QString &name)>;

class MessageTemplate
{
public:
    // Parses `text`, whose argument slots must be among `argumentNames` and whose references
    // must be known to `resolver`. Returns nothing and sets `error` otherwise.
    static std::optional<MessageTemplate> parse(const QString &text,
        const QStringList &argumentNames, const ReferenceResolver &resolver, QString *error);

    // The text with each slot replaced by the text form of its argument (arguments are inserted
    // as they are: a text in an argument is never read as a slot).
    QString format(const QStringList &arguments, const ReferenceResolver &resolver) const;

    // The argument names the text uses, in the order of argumentNames.
    QStringList usedArguments(const QStringList &argumentNames) const;

private:
    struct Segment {
        enum class Kind { Literal, Argument, Reference } kind;
        QString text; // literal text or reference name
        int argument = -1;
    };
    QList<Segment> m_segments;
};

class Message
{
public:
    enum class Kind { Plain, Arguments, Plural };

    Kind kind() const { return m_kind; }
    const QStringList &argumentNames() const { return m_argumentNames; }

    // The text for these arguments. A plural message reads its count from the first argument and
    // chooses its form by the plural rules of `localeName`.
    QString format(const QVariantList &arguments, const QString &localeName,
        const ReferenceResolver &resolver) const;

    // The text templates of the message (for a plural message: zero, one, other where given).
    QList<const MessageTemplate *> templates() const;

private:
    friend class MessageCatalog;
    Kind m_kind = Kind::Plain;
    QStringList m_argumentNames;
    std::optional<MessageTemplate> m_text;
    std::optional<MessageTemplate> m_zero;
    std::optional<MessageTemplate> m_one;
    std::optional<MessageTemplate> m_other;
};

class MessageCatalog
{
public:
    // Reads a catalog; on a malformed document returns null and sets `error` to a text that
    // names the offending key.
    static std::unique_ptr<MessageCatalog> fromJson(
        const QByteArray &json, ReferenceResolver resolver, QString *error);

    const QString &localeName() const { return m_localeName; }
    const Message *find(const QString &key) const;
    // Every key, in ascending code-unit order.
    QStringList keys() const;

    // The key's text for these arguments under the plural rules of `localeName`; nothing when
    // the catalog lacks the key.
    std::optional<QString> format(
        const QString &key, const QVariantList &arguments, const QString &localeName) const;

private:
    QString m_localeName;
    QHash<QString, Message> m_messages;
    ReferenceResolver m_resolver;
};

} // namespace kestrane::intl
