#pragma once
// A path to a field inside a document: its segments from the top map down.

#include <QString>
#include <QStringList>

namespace kestrane::firebase
{

class FieldPath
{
public:
    FieldPath() = default;
    // Each segment is a map key as stored; it may hold any character ("a.b", "device-1").
    explicit FieldPath(QStringList segments);

    // Splits a dotted path ("permissions.admin"). Throws FirestoreException (invalid-argument) on
    // an empty path, an empty segment, or one of the characters ~ * / [ ]. Keys that hold dots
    // or those characters need the segment constructor.
    static FieldPath fromDotted(const QString &dotted);
    // The document's own name, for ordering and conditions on the document id.
    static FieldPath documentId();

    const QStringList &segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.isEmpty(); }
    bool isDocumentId() const;
    // The form the protocol takes: segments joined by '.', each one that is not a plain
    // identifier ([A-Za-z_][A-Za-z_0-9]*) put in backquotes with '`' and '\' escaped.
    QString canonical() const;
    bool isPrefixOf(const FieldPath &other) const;
    FieldPath child(const QString &segment) const;

    bool operator==(const FieldPath &) const = default;

private:
    QStringList m_segments;
};

} // namespace kestrane::firebase
