#pragma once
// Test helpers for the records' readers: field maps with one key changed, and the check that a
// reader fails naming the record and the key.

#include "utils/record_reader.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace kestrane::test_support
{

inline QVariantMap with(QVariantMap map, const char *key, const QVariant &value)
{
    map.insert(QString::fromLatin1(key), value);
    return map;
}

inline QVariantMap without(QVariantMap map, const char *key)
{
    map.remove(QString::fromLatin1(key));
    return map;
}

inline QVariant null()
{
    return QVariant::fromValue(nullptr);
}

struct FailingCase {
    const char *name;
    QVariantMap map;
    const char *record; // the record the error names
    const char *key; // the key the error names
};

// Each map fails to read with one RecordReadError that names its record and key.
template <typename Reader>
void expectEachFails(Reader &&reader, std::initializer_list<FailingCase> cases)
{
    for (const FailingCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            reader(c.map);
            ADD_FAILURE() << "the record was read";
        } catch (const utils::RecordReadError &e) {
            EXPECT_EQ(e.record().toStdString(), c.record) << e.message().toStdString();
            EXPECT_EQ(e.key().toStdString(), c.key) << e.message().toStdString();
        }
    }
}

} // namespace kestrane::test_support
