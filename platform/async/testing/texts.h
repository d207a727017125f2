#pragma once
// Test helper: a list of texts from Latin-1 literals, a QStringList or (for document fields) a
// QVariantList of strings.
//
//   EXPECT_EQ(router.stack(), test_support::texts({ "home", "projects" }));
//   map.insert(u"readers"_qs, test_support::texts<QVariantList>({ "u1", "u2" }));

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <initializer_list>

namespace kestrane::test_support
{

template <typename List = QStringList> List texts(std::initializer_list<const char *> items)
{
    List out;
    for (const char *item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

} // namespace kestrane::test_support
