#pragma once
// Test helpers for the records' readers: field maps with one key changed, the check that a
// reader fails naming the record and the key, and the checks that two records are the same
// (equal, with equal hashes) and that a record written reads back as itself.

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

// Whether the records are equal and hash alike; a failure gives their text forms.
//
//   EXPECT_TRUE(test_support::sameRecord(Bin::fromJson(binMap()), Bin::fromJson(binMap())));
template <typename Record>
::testing::AssertionResult sameRecord(const Record &actual, const Record &expected)
{
    if (!(actual == expected)) {
        return ::testing::AssertionFailure()
            << "the records differ:\n  " << actual.toString().toStdString() << "\n  "
            << expected.toString().toStdString();
    }
    if (qHash(actual) != qHash(expected)) {
        return ::testing::AssertionFailure()
            << "equal records hash differently: " << actual.toString().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// Whether the record, written to a field map and read back by `reader`, is the same record.
//
//   EXPECT_TRUE(test_support::readsBack(Company::fromJson, company));
template <typename Reader, typename Record>
::testing::AssertionResult readsBack(Reader &&reader, const Record &record)
{
    return sameRecord(Record(reader(record.toJson())), record);
}

} // namespace kestrane::test_support
