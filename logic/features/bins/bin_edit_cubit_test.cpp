/*
 * Drives the cubit against a fake repository that records its calls as text, and checks both the
 * emitted states and the exact writes. Each test sets up the fake first and then calls `make`,
 * because the cubit starts reading the members in its constructor. Without a gate the tests look
 * at the state right after construction, so they rely on the fake answering without suspending.
 */
#include "features/bins/bin_edit_cubit.h"

#include "features/bins/testing/fake_bin_edit_repository.h"
#include "features/bins/testing/fake_bins_repository.h"

#include <gtest/gtest.h>

namespace kestrane::bins
{
namespace
{

using test_support::FakeBinEditRepository;
using test_support::member;

// The repository is a fixture member and the cubits are locals of the tests, so the reference a
// cubit holds stays valid for its whole life.
class BinEditCubitTest : public ::testing::Test
{
protected:
    BinEditCubitTest()
    {
        // The server's order; sorted by first name: Al(u3), Bea(u1), Bea(u4), cy(u2).
        repository.members = { member(QStringLiteral("u1"), QStringLiteral("Bea")),
            member(QStringLiteral("u2"), QStringLiteral("cy")),
            member(QStringLiteral("u3"), QStringLiteral("Al")),
            member(QStringLiteral("u4"), QStringLiteral("Bea"), QStringLiteral("Second")) };
        // The creator is set to u1, who is also a stored reader, so a save that drops u1 from the
        // choice must still keep them.
        bin = test_support::sampleBin();
        bin.createdBy = QStringLiteral("u1");
        // u9 has left the project.
        bin.readers = { QStringLiteral("u2"), QStringLiteral("u9"), QStringLiteral("u1") };
    }
    std::unique_ptr<BinEditCubit> make()
    {
        return std::make_unique<BinEditCubit>(bin, QStringLiteral("p1"), repository);
    }
    // Keeps order and repeats, so comparing the ids also checks the sorting and the order of
    // selection.
    static QStringList idsOf(const QList<users::UserInfo> &users)
    {
        QStringList ids;
        for (const auto &u : users)
            ids.append(u.id);
        return ids;
    }

    FakeBinEditRepository repository;
    Bin bin;
};

TEST_F(BinEditCubitTest, LoadsTheMembersSortedAndSelectsTheReaders)
{
    auto cubit = make();
    const auto *loaded = cubit->state().as<BinEditState::Loaded>();
    // Stops the test here if the state is still initial, as the lines below dereference the
    // pointer.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(idsOf(loaded->projectUsers), (QStringList { QStringLiteral("u3"),
                                               QStringLiteral("u1"), QStringLiteral("u4"),
                                               QStringLiteral("u2") }));
    // In the readers' order; the reader who is no member is skipped.
    EXPECT_EQ(loaded->selectedUserIndexes, (QList<int> { 3, 1 }));
    EXPECT_EQ(idsOf(loaded->selectedUsers), (QStringList { QStringLiteral("u2"), QStringLiteral("u1") }));

    cubit->updateSelectedUsers({ 0, 2 });
    // Fetched again because the earlier pointer refers to the state before the update.
    loaded = cubit->state().as<BinEditState::Loaded>();
    EXPECT_EQ(idsOf(loaded->selectedUsers), (QStringList { QStringLiteral("u3"), QStringLiteral("u4") }));
    // Choosing readers leaves the bin itself alone; its stored readers stay the basis for the next
    // save.
    EXPECT_EQ(loaded->bin, bin);
}

TEST_F(BinEditCubitTest, AFailedReadLeavesTheEditorEmpty)
{
    repository.failRead = true;
    auto cubit = make();
    // The read throws before anything is emitted, so the state stays initial instead of becoming
    // loaded with no members.
    EXPECT_EQ(cubit->state(), BinEditState::initial());
}

// What a save writes, given the chosen positions (of Al u3, Bea u1, Bea u4, cy u2): the readers
// the editor removed and added since it opened with u2, u9 and u1 (the creator).
TEST_F(BinEditCubitTest, SavingWritesTheChangeOfTheReaders)
{
    // `written` lists the removed readers after the minus and the added ones after the plus. For
    // positions 0, 3 the readers become u3, u2 and the creator u1; against the stored u2, u9, u1
    // that removes u9 and adds u3. For 1, 1 only u1 remains, so u2 and u9 go.
    struct Case {
        const char *name;
        QList<int> chosen;
        const char *written;
    } cases[] = {
        { "unchanged", { 3, 1 }, "updateBin p1 b1 N D -[u9] +[]" },
        { "nobody: the creator stays", {}, "updateBin p1 b1 N D -[u2,u9] +[]" },
        { "the creator chosen again is listed once", { 1, 1 }, "updateBin p1 b1 N D -[u2,u9] +[]" },
        { "one added", { 0, 3 }, "updateBin p1 b1 N D -[u9] +[u3]" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        repository.calls.clear();
        // A new cubit per case starts again from the fixture's bin, so no case builds on the
        // choice of the one before.
        auto cubit = make();
        cubit->updateSelectedUsers(c.chosen);
        // The description comes first in this call, while the recorded text has the name first: N,
        // then D.
        QCoro::waitFor(cubit->updateBin(QStringLiteral("D"), QStringLiteral("N")));
        EXPECT_EQ(repository.calls.last().toStdString(), c.written)
            << cubit->state().toString().toStdString();
    }
}

TEST_F(BinEditCubitTest, AddsAndDeletes)
{
    auto cubit = make();
    QCoro::waitFor(cubit->addUser(QStringLiteral("u7")));
    QCoro::waitFor(cubit->deleteBin(bin));
    // The first recorded call is the constructor's read of the members, which is skipped here.
    EXPECT_EQ(repository.calls.mid(1),
        (QStringList { QStringLiteral("addUser p1 b1 u7"), QStringLiteral("deleteBin p1 b1") }));
    repository.failWrites = true;
    // A failed write reaches the caller through the returned task; addUser doesn't swallow it.
    EXPECT_TRUE(test_support::failureOf(cubit->addUser(QStringLiteral("u8"))));
}

TEST_F(BinEditCubitTest, MembersArrivingAfterTheEditorClosedChangeNothing)
{
    test_support::Gate gate;
    // Must be set before `make`, so that the constructor's read is already held at the gate when
    // the cubit is destroyed.
    repository.membersGate = &gate;
    auto cubit = make();
    cubit.reset();
    gate.open();
    // No cubit is left to inspect: the test passes when the resumed read ends without touching the
    // destroyed object.
    SUCCEED();
}

TEST(BinEditStateTest, TextForm)
{
    const Bin bin = test_support::sampleBin();
    EXPECT_EQ(BinEditState::initial().toString(), u"BinEditState.initial()");
    EXPECT_EQ(BinEditState::loaded(bin, { 1 }, {}, {}).toString(),
        QStringLiteral("BinEditState.loaded(bin: ") + bin.toString()
            + QStringLiteral(", selectedUserIndexes: [1], selectedUsers: [], projectUsers: [])"));
}

} // namespace
} // namespace kestrane::bins
