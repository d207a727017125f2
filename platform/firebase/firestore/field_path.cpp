/*
 * Builds field paths from segments or dotted text and renders them in the protocol's escaped form.
 * Named paths all pass through the segment constructor, which refuses empty segments, so the other
 * methods don't check for them again. fromDotted splits and screens its text but never unquotes
 * it; quoting belongs to canonical alone. A default-constructed path has no segments, renders as
 * empty text and is a prefix of every path.
 */
#include "firebase/firestore/field_path.h"

#include "firebase/firestore/firestore_exception.h"

namespace kestrane::firebase
{
namespace
{

bool isPlainIdentifier(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        // A digit may not come first: "v1" is plain, "1v" is not. Letters outside ASCII also make
        // a segment need quoting.
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

} // namespace

FieldPath::FieldPath(QStringList segments)
    : m_segments(std::move(segments))
{
    // An empty list passes; only an empty string inside it throws.
    for (const QString &s : m_segments) {
        if (s.isEmpty())
            throw FirestoreException(FirestoreException::Code::InvalidArgument,
                QStringLiteral("A field path has an empty segment"));
    }
}

FieldPath FieldPath::fromDotted(const QString &dotted)
{
    if (dotted.isEmpty())
        throw FirestoreException(
            FirestoreException::Code::InvalidArgument, QStringLiteral("A field path is empty"));
    // The characters that the protocol's path syntax reserves: such a key needs the segments.
    for (const QChar c : dotted) {
        if (QStringView(u"~*/[]").contains(c))
            throw FirestoreException(FirestoreException::Code::InvalidArgument,
                QStringLiteral("The field path \"%1\" holds \"%2\", which a dotted path cannot "
                               "hold (nor ~ * / [ ]): name the field by its segments instead")
                    .arg(dotted, c));
    }
    // The split keeps empty parts, so "a..b" gives "a", "" and "b". Checking here, before the
    // constructor would, lets the message quote the whole path.
    const QStringList parts = dotted.split(QLatin1Char('.'));
    for (const QString &p : parts) {
        if (p.isEmpty())
            throw FirestoreException(FirestoreException::Code::InvalidArgument,
                QStringLiteral("The field path \"%1\" has an empty segment").arg(dotted));
    }
    return FieldPath(parts);
}

FieldPath FieldPath::documentId()
{
    return FieldPath(QStringList { QStringLiteral("__name__") });
}

bool FieldPath::isDocumentId() const
{
    return m_segments.size() == 1 && m_segments.first() == QLatin1String("__name__");
}

QString FieldPath::canonical() const
{
    QString out;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('.');
        const QString &s = m_segments.at(i);
        if (isPlainIdentifier(s)) {
            out += s;
            continue;
        }
        out += QLatin1Char('`');
        for (const QChar c : s) {
            // The backslash is escaped too, or a key ending in one would swallow the closing
            // backquote.
            if (c == QLatin1Char('`') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('`');
    }
    return out;
}

bool FieldPath::isPrefixOf(const FieldPath &other) const
{
    // This also keeps the index below in range for the other path. Whole segments are compared, so
    // "a" is no prefix of "ab", while equal paths are prefixes of each other.
    if (m_segments.size() > other.m_segments.size())
        return false;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i) != other.m_segments.at(i))
            return false;
    }
    return true;
}

FieldPath FieldPath::child(const QString &segment) const
{
    QStringList s = m_segments;
    s.append(segment);
    return FieldPath(std::move(s));
}

} // namespace kestrane::firebase
