/*
 * Feeds a keyed list model one list after another and checks both the rows it ends with and the
 * signals it sends on the way. Fixed cases compare those signals as text through SignalLog.
 * MirroredRows rebuilds the rows from the signals alone, which shows whether each one is correct
 * at the moment it arrives. The same mirror then follows random edits of a long list, with
 * persistent indexes held across each edit. Listeners are mostly attached after the first fill, so
 * that they see just the change under test.
 */
#include "utils/qml/keyed_list_model.h"

#include "async/testing/case_name.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

// `id` is the key that matches rows between lists, and `version` stands for the rest of the
// record. The model compares whole items with ==, so the same id with another version is a changed
// row, not a removal and an insertion.
struct Item {
    QString id;
    int version = 0;
    bool operator==(const Item &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Item.
// A failed comparison then shows c2 as c/2.
void PrintTo(const Item &item, std::ostream *out)
{
    *out << qPrintable(item.id) << '/' << item.version;
}

using Model = RecordListModel<Item>;

// The key is a text made from the record, or (`held`) the record's own text.
std::unique_ptr<Model> makeModel(bool held = false)
{
    QList<Model::Role> roles { { "id", [](const Item &i) { return QVariant(i.id); } },
        { "version", [](const Item &i) { return QVariant(i.version); } } };
    // The unary plus turns the lambda into a plain function pointer, which picks the constructor
    // taking KeyOf. Without it the lambda would convert equally well to the pointer and to
    // std::function, and the call would be ambiguous.
    if (held)
        return std::make_unique<Model>(
            +[](const Item &i) -> const QString & { return i.id; }, std::move(roles));
    // This lambda returns a QString by value, so it fits only the std::function constructor, and
    // the model has to keep copies of the keys while it compares the lists.
    return std::make_unique<Model>([](const Item &i) { return i.id; }, std::move(roles));
}

// "a b c2" : ids a, b, c, where c has version 2.
QList<Item> items(const char *text)
{
    // The first character is the id and the rest the version, so ids in these texts are one
    // character long. Empty parts are skipped, which makes "" an empty list rather than one item
    // without an id.
    QList<Item> out;
    for (const QString &word :
        QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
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
            [this](const QModelIndex &, int a, int b) {
                add(QStringLiteral("-%1..%2").arg(a).arg(b));
            });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int a, int b) {
                add(QStringLiteral("+%1..%2").arg(a).arg(b));
            });
        // The destination is logged as Qt reports it, counted while the row is still in its old
        // place. Moving row 0 to the end of four rows therefore reads m0>4, not m0>3.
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

// Row numbers in `signals` are those of the list at the time of each signal, not of `before` or
// `after`. An empty text means that nothing may be reported at all.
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
    // Both ways of reading keys, as copies and as views into the records, must give the same
    // signals.
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "held key" : "made key");
        auto model = makeModel(held);
        model->setItems(items(c.before));
        // In Fatal mode the tester aborts the run as soon as a signal breaks the rules of item
        // models.
        QAbstractItemModelTester tester(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        SignalLog log(*model);

        model->setItems(items(c.after));

        EXPECT_EQ(log.text().toStdString(), c.signals);
        EXPECT_EQ(model->items(), items(c.after));
        // Stops here on a wrong count, because the loop below reads the expected list at each row
        // of the model.
        ASSERT_EQ(model->rowCount(), items(c.after).size());
        for (int row = 0; row < model->rowCount(); ++row) {
            EXPECT_EQ(model->value(row, "id").toString(), items(c.after).at(row).id);
            EXPECT_EQ(model->value(row, "version").toInt(), items(c.after).at(row).version);
        }
    }
}

// "Mixed" shows the order of the steps. From a b c d, removing row 2 and then row 0 leaves b d;
// moving row 0 to before row 2 gives d b; inserting e at 0 and f at 3 gives e d b f; last, row 1
// is reported because d became d1. In "DuplicateIds" the first a is matched at the head of the
// list, so the second a is the one that moves past b.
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
        ChangeCase { "DuplicateIds", "a a b", "a b a", "m1>3" },
        ChangeCase { "OneChangedInALongerList", "a b c d e f g h", "a b c d e2 f g h", "~4..4" },
        ChangeCase { "ChangedAtBothEnds", "a b c d", "a1 b c d1", "~0..0 ~3..3" },
        ChangeCase { "RemoveOneInTheMiddle", "a b c d e", "a b d e", "-2..2" },
        ChangeCase { "InsertTwoApart", "a b c d", "a e b c f d", "+1..1 +4..4" },
        ChangeCase { "RemoveFrontAppendBack", "a b c d", "b c d e", "-0..0 +3..3" },
        ChangeCase { "ChangedBesideAnInsertion", "a b c", "a b1 d c", "+2..2 ~1..1" },
        ChangeCase { "MovedWithinTheMiddle", "a b c d e", "a c d b e", "m1>4" },
        ChangeCase { "DuplicateIdChanged", "a a b", "a a1 b", "~1..1" },
        ChangeCase { "DuplicateIdRemoved", "a b a", "a b", "-2..2" },
        ChangeCase { "DuplicateIdAdded", "a b", "a b a", "+2..2" }),
    test_support::CaseName());

// The rows as a view over the model knows them from its signals alone: it reads a row when the
// row is inserted or reported changed, follows removals and moves, and keeps each row across a
// layout change through a persistent index. After every signal its rows must be the model's.
class MirroredRows : public QObject
{
public:
    // The rows are copied once here and afterwards change only through the signals, so a missing
    // or wrong signal leaves a lasting difference.
    explicit MirroredRows(Model &model)
        : m_model(model)
        , m_rows(model.items())
    {
        connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    m_rows.insert(row, m_model.at(row));
                check("insert");
            });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                m_rows.remove(first, last - first + 1);
                check("remove");
            });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                ASSERT_EQ(first, last);
                // QList::move takes the final position, while the signal counts with the row still
                // in place. A downward move is therefore one less: 0 to before 4 becomes move(0,
                // 3).
                m_rows.move(first, to > first ? to - 1 : to);
                check("move");
            });
        // The indexes must be taken before the model reorders its rows. The model then redirects
        // them, and by layoutChanged each one gives the new row of the record that was at its
        // position in `m_held`.
        connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            m_held.clear();
            for (int row = 0; row < m_rows.size(); ++row)
                m_held.append(QPersistentModelIndex(m_model.index(row)));
        });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] {
            QList<Item> rows(m_rows.size());
            for (int row = 0; row < m_held.size(); ++row)
                rows[m_held[row].row()] = m_rows[row];
            m_rows = rows;
            check("layout");
        });
        // The model already holds the whole new list when the first run is reported. With changes
        // at rows 0 and 3, the mirror still has the old row 3 during the first signal, so only ids
        // are compared in full.
        connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                EXPECT_TRUE(roles.isEmpty()); // every role
                for (int row = first.row(); row <= last.row(); ++row) {
                    // A row is reported only when its record changed.
                    EXPECT_NE(m_rows[row], m_model.at(row)) << "row " << row;
                    m_rows[row] = m_model.at(row);
                }
                // Rows reported later may still differ; the ids may not.
                EXPECT_EQ(idsOf(m_rows), idsOf(m_model.items()));
            });
    }
    const QList<Item> &rows() const { return m_rows; }

private:
    static QStringList idsOf(const QList<Item> &items)
    {
        QStringList ids;
        for (const Item &item : items)
            ids.append(item.id);
        return ids;
    }
    // Between the steps of a new list the rows still hold their old records.
    void check(const char *signal)
    {
        EXPECT_EQ(m_rows.size(), m_model.rowCount()) << signal;
        // Versions are compared too, so a new record that showed up before its dataChanged would
        // fail here.
        EXPECT_EQ(m_rows, m_model.items()) << signal;
    }

    Model &m_model;
    QList<Item> m_rows;
    // Entry i is the index taken for row i at the start of the latest layout change.
    QList<QPersistentModelIndex> m_held;
};

TEST_P(KeyedListModelTest, AViewFollowingTheSignalsHoldsTheModelsRowsAfterEachOne)
{
    const ChangeCase &c = GetParam();
    auto model = makeModel();
    model->setItems(items(c.before));
    MirroredRows view(*model);

    model->setItems(items(c.after));

    EXPECT_EQ(view.rows(), items(c.after));
}

// Many rounds of random changes to a long list of distinct ids (a few rows changed, removed,
// inserted or moved; now and then a reordering of all): a view that follows the signals ends
// with the new list, and a persistent index (the view's scroll anchor, a selection) stays on its
// record or, when the record left, becomes invalid.
class KeyedListModelKeys : public ::testing::TestWithParam<bool>
{
};

TEST_P(KeyedListModelKeys, RandomChangesOfALongListReachAViewPrecisely)
{
    // The fixed seed makes a failing round come back on the next run with the same standard
    // library.
    std::mt19937 random(7);
    auto model = makeModel(GetParam());
    QAbstractItemModelTester tester(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<Item> list;
    int nextId = 0;
    // The counter never goes back, so an id that was removed cannot return. The index checks below
    // rely on this: a record that left must leave an invalid index.
    auto newItem = [&] { return Item { QStringLiteral("k%1").arg(nextId++), 0 }; };
    for (int i = 0; i < 300; ++i)
        list.append(newItem());
    model->setItems(list);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Both ends of the distribution are included, so `size` must be at least 1. Insertions
        // pass the size plus one, which allows a place after the last row.
        auto pick = [&](qsizetype size) {
            return std::uniform_int_distribution<qsizetype>(0, size - 1)(random);
        };
        // The kind holds for the whole round and is repeated one to four times.
        const int kind = int(pick(6));
        const int times = 1 + int(pick(4));
        for (int n = 0; n < times && !list.isEmpty(); ++n) {
            switch (kind) {
            case 0:
                ++list[pick(list.size())].version;
                break;
            case 1:
                list.remove(pick(list.size()));
                break;
            case 2:
                list.insert(pick(list.size() + 1), newItem());
                break;
            case 3:
                list.move(pick(list.size()), pick(list.size()));
                break;
            case 4:
                ++list[pick(list.size())].version;
                list.insert(pick(list.size() + 1), newItem());
                list.move(pick(list.size()), pick(list.size()));
                break;
            default:
                // Shuffles from a random row to the end, once per round. A long stretch usually
                // needs more than kMaxSingleMoves moves and arrives as a layout change; a stretch
                // of 64 rows or fewer cannot, and arrives as single moves.
                if (n == 0)
                    std::shuffle(list.begin() + pick(list.size()), list.end(), random);
                break;
            }
        }
        // Slows the shrinking of the list and ensures that no round starts with an empty one.
        if (list.size() < 100)
            list.append(newItem());
        QList<QPersistentModelIndex> held;
        for (int row = 0; row < model->rowCount(); ++row)
            held.append(QPersistentModelIndex(model->index(row)));
        // A copy, because items() refers to the list that setItems is about to change. Entry i
        // names the record that held[i] pointed to before the change.
        const QList<Item> before = model->items();
        MirroredRows view(*model);

        model->setItems(list);

        ASSERT_EQ(view.rows(), list);
        for (int i = 0; i < held.size(); ++i) {
            const QString id = before[i].id;
            // Looks the record up by id alone, since its version may have changed while its index
            // must still follow it.
            const auto at = std::find_if(
                list.cbegin(), list.cend(), [&](const Item &item) { return item.id == id; });
            if (at == list.cend())
                EXPECT_FALSE(held[i].isValid()) << qPrintable(id);
            else
                EXPECT_EQ(held[i].row(), int(at - list.cbegin())) << qPrintable(id);
        }
    }
}

// A key made from the record, and the record's own text.
INSTANTIATE_TEST_SUITE_P(Keys, KeyedListModelKeys, ::testing::Values(false, true));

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

    // In a reversed list no two rows keep their order, so one row could stay and 499 would have to
    // move, far above kMaxSingleMoves.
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
    // The first list takes the count from 0 to 2 and notifies. This one changes a version but not
    // the size, so it must not; the next goes from 2 to 1 and notifies again.
    model->setItems(items("a1 b"));
    model->setItems(items("a"));
    EXPECT_EQ(model->count(), 1);
    EXPECT_EQ(notified, 2);
}

} // namespace
} // namespace kestrane::utils
