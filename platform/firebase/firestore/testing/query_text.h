/*
 * Turns query results and their changes into lists of strings, so that one EXPECT_EQ checks
 * content and order together and prints readable ids when it fails. An empty result gives an empty
 * list.
 */
#pragma once
// Text forms of query results, for the assertions of the document store's tests.

#include "firebase/firestore/document_snapshot.h"

#include <QStringList>

#include <initializer_list>

namespace kestrane::test_support
{

inline QStringList textList(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *s : texts)
        out << QString::fromUtf8(s);
    return out;
}

inline QStringList idsOf(const QList<firebase::DocumentSnapshot> &docs)
{
    QStringList out;
    for (const auto &d : docs)
        out << d.id();
    return out;
}

// "added d@2", "modified b@1>0", "removed c@2", in the order given.
inline QStringList changesText(const QList<firebase::DocumentChange> &changes)
{
    using Type = firebase::DocumentChange::Type;
    // An added document has a position only in the new result and a removed one only in the old,
    // so each shows that single index; a modified one shows old>new, which also reveals a move.
    QStringList out;
    for (const auto &c : changes) {
        switch (c.type) {
        case Type::Added:
            out << QStringLiteral("added %1@%2").arg(c.document.id()).arg(c.newIndex);
            break;
        case Type::Modified:
            out << QStringLiteral("modified %1@%2>%3")
                       .arg(c.document.id())
                       .arg(c.oldIndex)
                       .arg(c.newIndex);
            break;
        case Type::Removed:
            out << QStringLiteral("removed %1@%2").arg(c.document.id()).arg(c.oldIndex);
            break;
        }
    }
    return out;
}

} // namespace kestrane::test_support
