#include "utils/qml/keyed_list_model.h"

#include "async/testing/case_name.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

struct Item {
    QString id;
    int version = 0;
    bool operator==(const Item &) const = default;
};

using Model = RecordListModel<Item>;

std::unique_ptr<Model> makeModel()
{
    return std::make_unique<Model>([](const Item &i) { return i.id; },
        QList<Model::Role> { { "id", [](const Item &i) { return QVariant(i.id); } },
            { "version", [](const Item &i) { return QVariant(i.version); } } });
}

// "a b c2" : ids a, b, c, where c has version 2.
QList<Item> items(const char *text)
{
    QList<Item> out;
    for (const QString &word : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Item item;
        item.id = word.left(1);
        item.version = word.size() > 1 ? word.mid(1).toInt() : 0;
        out.append(item);
    }
    return out;
}

// The signals of a model, as text: "-1..2" removed rows, "+0..0" inserted, "m3>0" a move of row 3
// to before row 0, "~1..1" changed, "layout", "reset".
class SignalLog : public QObject
{
public:
    explicit SignalLog(QAbstractItemModel &model)
    {
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int a, int b) { add(QStringLiteral("-%1..%2").arg(a).arg(b)); });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int a, int b) { add(QStringLiteral("+%1..%2").arg(a).arg(b)); });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int a, int, const QModelIndex &, int to) {
                add(QStringLiteral("m%1>%2").arg(a).arg(to));
            });
        connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &a, const QModelIndex &b) {
                add(QStringLiteral("~%1..%2").arg(a.row()).arg(b.row()));
            });
        connect(&model, &QAbstractItemModel::layoutChanged, this,
            [this] { add(QStringLiteral("layout")); });
        connect(&model, &QAbstractItemModel::modelReset, this,
            [this] { add(QStringLiteral("reset")); });
    }
    QString text() const { return m_entries.join(QLatin1Char(' ')); }

private:
    void add(const QString &entry) { m_entries.append(entry); }
    QStringList m_entries;
};

struct ChangeCase {
    const char *name;
    const char *before;
    const char *after;
    const char *signals; // what the model reports
};

class KeyedListModelTest : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(KeyedListModelTest, ReportsThePreciseRowChanges)
{
    const ChangeCase &c = GetParam();
    auto model = makeModel();
    model->setItems(items(c.before));
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    SignalLog log(*model);

    model->setItems(items(c.after));

    EXPECT_EQ(log.text().toStdString(), c.signals);
    EXPECT_EQ(model->items(), items(c.after));
    ASSERT_EQ(model->rowCount(), items(c.after).size());
    for (int row = 0; row < model->rowCount(); ++row) {
        EXPECT_EQ(model->value(row, "id").toString(), items(c.after).at(row).id);
        EXPECT_EQ(model->value(row, "version").toInt(), items(c.after).at(row).version);
    }
}

INSTANTIATE_TEST_SUITE_P(ListChanges, KeyedListModelTest,
    ::testing::Values(ChangeCase { "Same", "a b c", "a b c", "" },
        ChangeCase { "OneClipChanged", "a b c d", "a b c2 d", "~2..2" },
        ChangeCase { "TwoNeighboursChanged", "a b c d", "a b1 c1 d", "~1..2" },
        ChangeCase { "FromEmpty", "", "a b c", "+0..2" },
        ChangeCase { "ToEmpty", "a b c", "", "-0..2" },
        ChangeCase { "InsertFront", "b c", "a b c", "+0..0" },
        ChangeCase { "InsertMiddle", "a d", "a b c d", "+1..2" },
        ChangeCase { "AppendTwo", "a b", "a b c d", "+2..3" },
        ChangeCase { "RemoveMiddle", "a b c d", "a d", "-1..2" },
        ChangeCase { "RemoveTwoRuns", "a b c d e", "b d", "-4..4 -2..2 -0..0" },
        ChangeCase { "MoveLastToFront", "a b c d", "d a b c", "m3>0" },
        ChangeCase { "MoveFirstToEnd", "a b c d", "b c d a", "m0>4" },
        ChangeCase { "SwapNeighbours", "a b c", "b a c", "m0>2" },
        ChangeCase { "MovedAndChanged", "a b c", "c1 a b", "m2>0 ~0..0" },
        ChangeCase { "Mixed", "a b c d", "e d1 b f", "-2..2 -0..0 m0>2 +0..0 +3..3 ~1..1" },
        ChangeCase { "AllReplaced", "a b", "c d", "-0..1 +0..1" },
        ChangeCase { "DuplicateIds", "a a b", "a b a", "m1>3" }),
    test_support::CaseName());

TEST(KeyedListModel, ReordersAWholeLongListAsOneLayoutChange)
{
    auto model = makeModel();
    QList<Item> ascending;
    for (int i = 0; i < 500; ++i)
        ascending.append({ QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), 0 });
    model->setItems(ascending);
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QPersistentModelIndex first = model->index(0);
    SignalLog log(*model);

    QList<Item> descending(ascending.crbegin(), ascending.crend());
    model->setItems(descending);

    EXPECT_EQ(log.text(), QStringLiteral("layout"));
    EXPECT_EQ(model->items(), descending);
    // A persistent index follows its row.
    EXPECT_EQ(first.row(), 499);
}

TEST(KeyedListModel, CountFollowsTheRows)
{
    auto model = makeModel();
    int notified = 0;
    QObject::connect(model.get(), &KeyedListModel::countChanged, [&] { ++notified; });
    model->setItems(items("a b"));
    model->setItems(items("a1 b"));
    model->setItems(items("a"));
    EXPECT_EQ(model->count(), 1);
    EXPECT_EQ(notified, 2);
}

} // namespace
} // namespace kestrane::utils
