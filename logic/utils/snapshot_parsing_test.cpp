/*
 * Checks that SnapshotParsing turns documents into items, logs the ones that fail as warnings and
 * keeps the rest in order. Each test passes ready-made documents and a reader function, then
 * compares the returned list with the records a Capture appender took from the root logger.
 * Failures are provoked in two places: in the reader, by a field it rejects, and in the document
 * itself, whose data() can throw.
 */
#include "utils/snapshot_parsing.h"

#include "logging/logger.h"
#include "utils/record_reader.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

struct Item {
    QString id;
    DateTime created;
    // Braced values are evaluated left to right, so the id is read before the date.
    static Item fromJson(const QVariantMap &map)
    {
        const RecordReader r(QStringLiteral("Item"), map);
        return { r.requiredText(QStringLiteral("id")), r.requiredDate(QStringLiteral("created")) };
    }
};

// Keeps the records that reach the root logger.
class Capture : public logging::Appender
{
public:
    void append(const logging::LogRecord &record) override { records.append(record); }
    QList<logging::LogRecord> records;
};

class SnapshotParsingTest : public ::testing::Test
{
protected:
    void SetUp() override { logging::Logger::root().addAppender(capture); }
    void TearDown() override { logging::Logger::root().removeAppender(capture); }
    // GoogleTest builds a new fixture for each test, so the record list starts empty and the
    // counts below cover one test only.
    std::shared_ptr<Capture> capture = std::make_shared<Capture>();
    const QList<logging::LogRecord> &logs() const { return capture->records; }
};

TEST_F(SnapshotParsingTest, ADocumentThatFailsIsLoggedAndLeftOut)
{
    // Document "a" has no "id" field, so its item can get one only from the document id; "c"
    // stores a different one to make the two clash.
    const QList<DocumentFields> documents {
        { QStringLiteral("a"),
            { { QStringLiteral("created"), QStringLiteral("2020-01-01T00:00:00Z") } } },
        { QStringLiteral("b"), { { QStringLiteral("created"), QStringLiteral("not a date") } } },
        { QStringLiteral("c"),
            { { QStringLiteral("created"), QStringLiteral("2020-01-02T00:00:00Z") },
                { QStringLiteral("id"), QStringLiteral("stored-id") } } },
    };
    const QList<Item> items = SnapshotParsing::parseSnapshots(documents, Item::fromJson);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, u"a");
    EXPECT_EQ(items[1].id, u"c"); // the document id replaces a stored "id"

    ASSERT_EQ(logs().size(), 1);
    EXPECT_EQ(logs()[0].level, logging::Level::Warning);
    EXPECT_EQ(logs()[0].loggerName, u"SnapshotParsing");
    // QVariantMap keeps its keys sorted, so "created" is printed before "id" whatever the order of
    // insertion.
    EXPECT_TRUE(logs()[0].message.startsWith(u"Failed to parse {created: not a date, id: b}:\n"))
        << logs()[0].message.toStdString();
    EXPECT_TRUE(logs()[0].message.contains(u"\"created\"")) << logs()[0].message.toStdString();
}

TEST_F(SnapshotParsingTest, AllGoodDocumentsArriveInOrder)
{
    // These maps carry their "id" already, as parseQueryResults is given no separate document ids.
    QList<QVariantMap> maps;
    for (int i = 0; i < 5; ++i)
        maps.append({ { QStringLiteral("id"), QString::number(i) },
            { QStringLiteral("created"), QStringLiteral("2020-01-01T00:00:00Z") } });
    const QList<Item> items = SnapshotParsing::parseQueryResults(maps, Item::fromJson);
    ASSERT_EQ(items.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(items[i].id, QString::number(i));
    EXPECT_TRUE(logs().isEmpty());
}

// The shape of the document store client's query result: documents with id() and data(), where
// data() throws for a stored document that could not be decoded.
struct StoredDocument {
    QString docId;
    QVariantMap fields;
    // Defaults to true, so a document listed with just an id and fields decodes.
    bool decodable = true;
    QString id() const { return docId; }
    const QVariantMap &data() const
    {
        if (!decodable)
            throw std::runtime_error("document could not be decoded");
        return fields;
    }
};
struct QueryResult {
    QList<StoredDocument> documents;
};

TEST_F(SnapshotParsingTest, QueryResultsOfTheDocumentStore)
{
    const QVariantMap created { { QStringLiteral("created"),
        QStringLiteral("2020-01-01T00:00:00Z") } };
    // The fields of "b" are good and only its flag is false, so the failure comes from data() and
    // not from the reader.
    const QueryResult result { { { QStringLiteral("a"), created },
        { QStringLiteral("b"), created, false }, { QStringLiteral("c"), created } } };
    const QList<Item> items = SnapshotParsing::parseSnapshots(result, Item::fromJson);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, u"a");
    EXPECT_EQ(items[1].id, u"c");
    ASSERT_EQ(logs().size(), 1);
    // The fields could not be had, so the logged map holds the id alone, followed by the
    // exception's text.
    EXPECT_TRUE(
        logs()[0].message.startsWith(u"Failed to parse {id: b}:\ndocument could not be decoded"))
        << logs()[0].message.toStdString();
}

// A reader that never reads the id is handed the document's own map, and a map it rejects is
// still logged with its id.
TEST_F(SnapshotParsingTest, AReaderThatReadsNoIdGetsTheDocumentsOwnMap)
{
    const QVariantMap good { { QStringLiteral("name"), QStringLiteral("A001") } };
    const QVariantMap bad { { QStringLiteral("name"), 7 } };
    const QueryResult result { { { QStringLiteral("a"), good }, { QStringLiteral("b"), bad } } };
    const auto nameOf = [](const QVariantMap &map) {
        // Throwing here would drop both documents, so an id added to the map shows up as a missing
        // "A001".
        if (map.contains(QStringLiteral("id")))
            throw std::runtime_error("handed a copy with the id");
        // The type is checked because toString() would turn the number 7 into "7" and accept it.
        if (map.value(QStringLiteral("name")).typeId() != QMetaType::QString)
            throw std::runtime_error("the name is no text");
        return map.value(QStringLiteral("name")).toString();
    };
    const QStringList names
        = SnapshotParsing::parseSnapshots(result, nameOf, SnapshotParsing::IdKey::NotRead);
    EXPECT_EQ(names, QStringList { QStringLiteral("A001") });
    ASSERT_EQ(logs().size(), 1);
    // The id is in the message although the reader's map had none.
    EXPECT_TRUE(logs()[0].message.startsWith(u"Failed to parse {id: b, name: 7}:\nthe name is no "
                                             u"text"))
        << logs()[0].message.toStdString();
}

} // namespace
} // namespace kestrane::utils
