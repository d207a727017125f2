#include "utils/snapshot_parsing.h"

#include "utils/loggers.h"
#include "utils/record_reader.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

struct Item {
    QString id;
    DateTime created;
    static Item fromJson(const QVariantMap &map)
    {
        const RecordReader r(QStringLiteral("Item"), map);
        return { r.requiredText(QStringLiteral("id")), r.requiredDate(QStringLiteral("created")) };
    }
};

struct CapturedLog {
    QtMsgType type;
    QString category;
    QString message;
};
QList<CapturedLog> *captured = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (captured)
        captured->append({ type, QString::fromLatin1(context.category), message });
}

class SnapshotParsingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        captured = &logs;
        previous = qInstallMessageHandler(capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        captured = nullptr;
    }
    QList<CapturedLog> logs;
    QtMessageHandler previous = nullptr;
};

TEST_F(SnapshotParsingTest, ADocumentThatFailsIsLoggedAndLeftOut)
{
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

    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].type, QtWarningMsg);
    EXPECT_EQ(logs[0].category, u"SnapshotParsing");
    EXPECT_TRUE(logs[0].message.startsWith(u"Failed to parse {created: not a date, id: b}:\n"))
        << logs[0].message.toStdString();
    EXPECT_TRUE(logs[0].message.contains(u"\"created\"")) << logs[0].message.toStdString();
}

TEST_F(SnapshotParsingTest, AllGoodDocumentsArriveInOrder)
{
    QList<QVariantMap> maps;
    for (int i = 0; i < 5; ++i)
        maps.append({ { QStringLiteral("id"), QString::number(i) },
            { QStringLiteral("created"), QStringLiteral("2020-01-01T00:00:00Z") } });
    const QList<Item> items = SnapshotParsing::parseQueryResults(maps, Item::fromJson);
    ASSERT_EQ(items.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(items[i].id, QString::number(i));
    EXPECT_TRUE(logs.isEmpty());
}

} // namespace
} // namespace kestrane::utils
