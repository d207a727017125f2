#include "utils/record_reader.h"

#include "firebase/firestore/value_types.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::utils
{
namespace
{

// A small record that uses each conversion once.
struct Sample {
    QString id;
    QString name;
    std::optional<QString> note;
    double ratio = 0;
    std::optional<double> weight;
    qint64 count = 0;
    bool flag = false;
    DateTime created;
    std::optional<DateTime> deleted;
    QStringList tags;

    static Sample fromJson(const QVariantMap &map)
    {
        const RecordReader r(QStringLiteral("Sample"), map);
        Sample s;
        s.id = r.requiredText(QStringLiteral("id"));
        s.name = r.text(QStringLiteral("name"));
        s.note = r.optionalText(QStringLiteral("note"));
        s.ratio = r.real(QStringLiteral("ratio"), 1.5);
        s.weight = r.optionalReal(QStringLiteral("weight"));
        s.count = r.integer(QStringLiteral("count"), 3);
        s.flag = r.flag(QStringLiteral("flag"));
        s.created = r.requiredDate(QStringLiteral("created"));
        s.deleted = r.optionalDate(QStringLiteral("deleted"));
        s.tags = r.textList(QStringLiteral("tags"));
        return s;
    }
};

QVariantMap good()
{
    return { { QStringLiteral("id"), QStringLiteral("s1") },
        { QStringLiteral("name"), QStringLiteral("Sample") },
        { QStringLiteral("created"), QStringLiteral("2020-01-01T00:00:00.000Z") } };
}

QVariantMap with(const char *key, const QVariant &value)
{
    QVariantMap map = good();
    map.insert(QString::fromLatin1(key), value);
    return map;
}

QVariantMap without(const char *key)
{
    QVariantMap map = good();
    map.remove(QString::fromLatin1(key));
    return map;
}

TEST(RecordReaderTest, AbsentAndNullTakeTheDefaults)
{
    for (const QVariant &absent : { QVariant(), QVariant::fromValue(nullptr) }) {
        QVariantMap map = good();
        for (const char *key :
            { "name", "note", "ratio", "weight", "count", "flag", "deleted", "tags" })
            map.insert(QString::fromLatin1(key), absent);
        const Sample s = Sample::fromJson(map);
        EXPECT_EQ(s.name, QString());
        EXPECT_FALSE(s.note.has_value());
        EXPECT_EQ(s.ratio, 1.5);
        EXPECT_FALSE(s.weight.has_value());
        EXPECT_EQ(s.count, 3);
        EXPECT_FALSE(s.flag);
        EXPECT_FALSE(s.deleted.has_value());
        EXPECT_TRUE(s.tags.isEmpty());
    }
}

TEST(RecordReaderTest, IntegerIsAcceptedForADoubleButNotTheReverse)
{
    EXPECT_EQ(Sample::fromJson(with("ratio", qint64(2))).ratio, 2.0);
    EXPECT_EQ(Sample::fromJson(with("ratio", 2)).ratio, 2.0);
    EXPECT_EQ(Sample::fromJson(with("weight", 0.25)).weight, 0.25);
    EXPECT_EQ(Sample::fromJson(with("count", qint64(7))).count, 7);
    EXPECT_EQ(Sample::fromJson(with("count", 7)).count, 7);
    try {
        Sample::fromJson(with("count", 7.0));
        FAIL() << "a floating-point count was accepted";
    } catch (const RecordReadError &e) {
        EXPECT_EQ(e.record(), u"Sample");
        EXPECT_EQ(e.key(), u"count");
    }
}

TEST(RecordReaderTest, EachFailingKeyIsNamed)
{
    struct Case {
        const char *name;
        QVariantMap map;
        const char *key;
    } const cases[] = {
        { "missing required text", without("id"), "id" },
        { "number for a text", with("name", 5), "name" },
        { "boolean for an optional text", with("note", true), "note" },
        { "text for a double", with("ratio", QStringLiteral("1.5")), "ratio" },
        { "boolean for a double", with("weight", false), "weight" },
        { "text for an integer", with("count", QStringLiteral("3")), "count" },
        { "integer for a flag", with("flag", 1), "flag" },
        { "missing date", without("created"), "created" },
        { "timestamp for a date",
            with("created", QVariant::fromValue(firebase::Timestamp { 978307200, 0 })), "created" },
        { "unparsable date", with("deleted", QStringLiteral("2020-02-30")), "deleted" },
        { "list with a number", with("tags", QVariantList { QStringLiteral("a"), 1 }), "tags" },
        { "map for a list", with("tags", QVariantMap {}), "tags" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Sample::fromJson(c.map);
            ADD_FAILURE() << "the record was read";
        } catch (const RecordReadError &e) {
            EXPECT_EQ(e.record(), u"Sample");
            EXPECT_EQ(e.key(), QString::fromLatin1(c.key));
            EXPECT_EQ(e.map(), c.map);
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Cannot read Sample: key \"%1\"").arg(QString::fromLatin1(c.key))))
                << e.message().toStdString();
        }
    }
}

TEST(RecordReaderTest, UnknownKeysAreIgnored)
{
    QVariantMap map = good();
    map.insert(QStringLiteral("somethingElse"), QVariantList { 1, 2 });
    EXPECT_NO_THROW(Sample::fromJson(map));
}

TEST(RecordReaderTest, NestedFailureNamesTheInnerRecordAndItsPlace)
{
    const QVariantMap outer { { QStringLiteral("inner"),
        QVariantMap { { QStringLiteral("id"), 5 } } } };
    const RecordReader r(QStringLiteral("Outer"), outer);
    try {
        r.requiredRecord(QStringLiteral("inner"), Sample::fromJson);
        FAIL();
    } catch (const RecordReadError &e) {
        EXPECT_EQ(e.record(), u"Sample");
        EXPECT_EQ(e.key(), u"id");
        EXPECT_EQ(e.context(), QStringList { QStringLiteral("Outer.inner") });
        EXPECT_TRUE(e.message().contains(u"(in Outer.inner)")) << e.message().toStdString();
    }
    // Absent embedded record: none.
    EXPECT_FALSE(r.optionalRecord(QStringLiteral("missing"), Sample::fromJson).has_value());
}

TEST(RecordReaderTest, RecordListRejectsElementsThatAreNotMaps)
{
    const QVariantMap outer { { QStringLiteral("items"), QVariantList { good(), 3 } } };
    const RecordReader r(QStringLiteral("Outer"), outer);
    try {
        r.requiredRecordList(QStringLiteral("items"), Sample::fromJson);
        FAIL();
    } catch (const RecordReadError &e) {
        EXPECT_EQ(e.record(), u"Outer");
        EXPECT_EQ(e.key(), u"items");
    }
    const QVariantMap ok { { QStringLiteral("items"), QVariantList { good(), good() } } };
    EXPECT_EQ(RecordReader(QStringLiteral("Outer"), ok)
                  .requiredRecordList(QStringLiteral("items"), Sample::fromJson)
                  .size(),
        2);
}

} // namespace
} // namespace kestrane::utils
