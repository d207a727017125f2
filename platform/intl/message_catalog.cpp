/*
 * Turns a JSON document into message texts that are checked when read and filled in later.
 * MessageCatalog::fromJson has MessageTemplate::parse cut each text into literal, argument and
 * reference segments, and the first error discards the whole catalog. Later MessageCatalog::format
 * finds the message, Message::format picks the form of a plural message, and
 * MessageTemplate::format joins the segments. Slots are stored as argument positions, so arguments
 * are matched by order, not by name, when a text is formatted.
 */
#include "intl/message_catalog.h"

#include "intl/plural_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace kestrane::intl
{

// Scans the text once, gathering plain characters until a slot interrupts them. In "Hi {a}!" the
// brace at 3 finds its partner at 5, and the result is literal "Hi ", argument 0, literal "!". An
// empty text gives a template without segments, which is still a value and formats to an empty
// string.
std::optional<MessageTemplate> MessageTemplate::parse(const QString &text,
    const QStringList &argumentNames, const ReferenceResolver &resolver, QString *error)
{
    MessageTemplate result;
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty())
            result.m_segments.append({ Segment::Kind::Literal, literal, -1 });
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A slot's own closing brace is skipped by `i = end` below, so one met here has no opening
        // partner.
        if (c == QLatin1Char('}')) {
            *error = QStringLiteral("unmatched '}'");
            return std::nullopt;
        }
        if (c != QLatin1Char('{')) {
            literal += c;
            continue;
        }
        // The search stops at the first closing brace, so slots do not nest: "{a{b}" yields the
        // name "a{b".
        const qsizetype end = text.indexOf(QLatin1Char('}'), i + 1);
        if (end < 0) {
            *error = QStringLiteral("unmatched '{'");
            return std::nullopt;
        }
        const QString name = text.mid(i + 1, end - i - 1);
        // The text before the slot has to become a segment first, or the segments would lose their
        // order.
        flushLiteral();
        if (name.startsWith(QLatin1Char('@'))) {
            const QString reference = name.mid(1);
            // Only the existence of the value matters here; format() asks the resolver again each
            // time, so the text shows the value of that moment.
            if (!resolver || !resolver(reference)) {
                *error = QStringLiteral("unknown reference {%1}").arg(name);
                return std::nullopt;
            }
            result.m_segments.append({ Segment::Kind::Reference, reference, -1 });
        } else {
            const int index = int(argumentNames.indexOf(name));
            if (index < 0) {
                *error = QStringLiteral("unknown argument {%1}").arg(name);
                return std::nullopt;
            }
            result.m_segments.append({ Segment::Kind::Argument, {}, index });
        }
        i = end;
    }
    flushLiteral();
    return result;
}

QString MessageTemplate::format(
    const QStringList &arguments, const ReferenceResolver &resolver) const
{
    QString out;
    for (const Segment &segment : m_segments) {
        switch (segment.kind) {
        case Segment::Kind::Literal:
            out += segment.text;
            break;
        case Segment::Kind::Argument:
            // value() gives an empty string for a position past the end, so too few arguments
            // leave a gap instead of failing.
            out += arguments.value(segment.argument);
            break;
        case Segment::Kind::Reference:
            out += resolver ? resolver(segment.text).value_or(QString()) : QString();
            break;
        }
    }
    return out;
}

// Walks the names rather than the segments, so a name is listed once however often the text
// repeats it.
QStringList MessageTemplate::usedArguments(const QStringList &argumentNames) const
{
    QStringList used;
    for (int i = 0; i < argumentNames.size(); ++i) {
        const bool uses = std::any_of(m_segments.begin(), m_segments.end(),
            [i](const Segment &s) { return s.kind == Segment::Kind::Argument && s.argument == i; });
        if (uses)
            used.append(argumentNames.at(i));
    }
    return used;
}

QString Message::format(const QVariantList &arguments, const QString &localeName,
    const ReferenceResolver &resolver) const
{
    QStringList texts;
    texts.reserve(arguments.size());
    for (const QVariant &argument : arguments)
        texts.append(argument.toString());
    if (m_kind != Kind::Plural)
        return m_text->format(texts, resolver);

    // Without arguments value(0) is an invalid variant, which converts to 0.
    const double count = arguments.value(0).toDouble();
    // A whole count is printed as an integer, so a double such as 1000000.0 shows plain digits
    // without an exponent. A count of 2.5 keeps its own text form.
    if (!arguments.isEmpty() && count == std::trunc(count))
        texts[0] = QString::number(qint64(count));
    // Zero and One come back only when the matching flag is true, so the optionals dereferenced
    // below hold a value. m_other needs no flag, because fromJson refuses a plural message without
    // it.
    switch (choosePluralForm(count, { m_zero.has_value(), m_one.has_value() }, localeName)) {
    case PluralForm::Zero:
        return m_zero->format(texts, resolver);
    case PluralForm::One:
        return m_one->format(texts, resolver);
    case PluralForm::Other:
        break;
    }
    return m_other->format(texts, resolver);
}

// The pointers lead into this message's own members, so they are valid only as long as the message
// is.
QList<const MessageTemplate *> Message::templates() const
{
    QList<const MessageTemplate *> list;
    for (const auto *t : { &m_text, &m_zero, &m_one, &m_other }) {
        if (t->has_value())
            list.append(&**t);
    }
    return list;
}

std::unique_ptr<MessageCatalog> MessageCatalog::fromJson(
    const QByteArray &json, ReferenceResolver resolver, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return nullptr;
    }
    const QJsonObject root = document.object();
    auto catalog = std::make_unique<MessageCatalog>();
    // Must be in place before the loop, because readTemplate checks references against this
    // member.
    catalog->m_resolver = std::move(resolver);
    if (!root.value(QLatin1String("localeName")).isString()
        || root.value(QLatin1String("localeName")).toString().isEmpty()) {
        *error = QStringLiteral("\"localeName\" is missing");
        return nullptr;
    }
    catalog->m_localeName = root.value(QLatin1String("localeName")).toString();
    if (!root.value(QLatin1String("messages")).isObject()) {
        *error = QStringLiteral("\"messages\" is missing");
        return nullptr;
    }
    const QJsonObject messages = root.value(QLatin1String("messages")).toObject();
    for (auto it = messages.begin(); it != messages.end(); ++it) {
        const QString key = it.key();
        auto fail = [&](const QString &why) {
            *error = QStringLiteral("message \"%1\": %2").arg(key, why);
            return nullptr;
        };
        Message message;
        // Uses message.m_argumentNames, so the names must be complete before a text is read. A
        // plain message has none, which makes a slot such as {a} in it an error. A missing key
        // arrives as an undefined value and fails the string check.
        auto readTemplate
            = [&](const QJsonValue &value, std::optional<MessageTemplate> &into) -> bool {
            if (!value.isString()) {
                *error = QStringLiteral("message \"%1\": a text is expected").arg(key);
                return false;
            }
            QString why;
            into = MessageTemplate::parse(
                value.toString(), message.m_argumentNames, catalog->m_resolver, &why);
            if (!into)
                *error = QStringLiteral("message \"%1\": %2").arg(key, why);
            return into.has_value();
        };
        if (it.value().isString()) {
            message.m_kind = Message::Kind::Plain;
            if (!readTemplate(it.value(), message.m_text))
                return nullptr;
        } else if (it.value().isObject()) {
            const QJsonObject object = it.value().toObject();
            const QJsonValue args = object.value(QLatin1String("args"));
            if (!args.isArray() || args.toArray().isEmpty())
                return fail(QStringLiteral("\"args\" must list the argument names"));
            for (const QJsonValue &name : args.toArray()) {
                // Duplicates are refused because parse() finds a position by name and would never
                // reach the second of two equal names.
                if (!name.isString() || name.toString().isEmpty()
                    || message.m_argumentNames.contains(name.toString()))
                    return fail(QStringLiteral("bad argument name in \"args\""));
                message.m_argumentNames.append(name.toString());
            }
            // The presence of "other" alone decides that the message is plural.
            if (object.contains(QLatin1String("other"))) {
                message.m_kind = Message::Kind::Plural;
                if (message.m_argumentNames.size() != 1)
                    return fail(QStringLiteral("a plural message takes one count"));
                if (object.contains(QLatin1String("text")))
                    return fail(QStringLiteral("a plural message has no \"text\""));
                if (!readTemplate(object.value(QLatin1String("other")), message.m_other))
                    return nullptr;
                // Both forms are optional. An absent one leaves its slot unset and is reported to
                // choosePluralForm as not given, while an empty text counts as given.
                for (const auto &[name, slot] :
                    { std::pair { QLatin1String("zero"), &message.m_zero },
                        std::pair { QLatin1String("one"), &message.m_one } }) {
                    if (object.contains(name) && !readTemplate(object.value(name), *slot))
                        return nullptr;
                }
            } else {
                message.m_kind = Message::Kind::Arguments;
                if (!readTemplate(object.value(QLatin1String("text")), message.m_text))
                    return nullptr;
            }
        } else {
            return fail(QStringLiteral("a text or an object is expected"));
        }
        catalog->m_messages.insert(key, std::move(message));
    }
    return catalog;
}

// The result points into m_messages and must not outlive the catalog.
const Message *MessageCatalog::find(const QString &key) const
{
    const auto it = m_messages.constFind(key);
    return it == m_messages.constEnd() ? nullptr : &*it;
}

QStringList MessageCatalog::keys() const
{
    // QHash returns its keys in no defined order, so sorting is what makes the list repeatable.
    QStringList list = m_messages.keys();
    std::sort(list.begin(), list.end(),
        [](const QString &a, const QString &b) { return QStringView(a).compare(b) < 0; });
    return list;
}

std::optional<QString> MessageCatalog::format(
    const QString &key, const QVariantList &arguments, const QString &localeName) const
{
    const Message *message = find(key);
    if (!message)
        return std::nullopt;
    // The caller's locale governs the plural choice here, not m_localeName.
    return message->format(arguments, localeName, m_resolver);
}

} // namespace kestrane::intl
