// The transfers state holder over a fake repository: following one project while the permission
// holds, the overviews, this machine's registration and the administrator's switch.

#include "features/transfer/transfers_cubit.h"

#include "async/testing/run_task.h"
#include "features/transfer/testing/fake_transfers_repository.h"
#include "features/transfer/testing/transfer_samples.h"
#include "repositories/testing/fake_project_clips.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::transfer
{
namespace
{

using test_support::FakeTransfersRepository;
using test_support::transferFile;
using users::Permission;

// The user and machine ids together name the machine's document: "u2" and "MAC-2" give "u2@MAC-2".
// The two display names are the same for each machine, so tests tell machines apart by id alone.
// The enabled flag is the state before the switch under test.
TransferMachine machine(const char *user, const char *id, bool enabled)
{
    TransferMachineFields f;
    f.userId = QString::fromLatin1(user);
    f.userName = QStringLiteral("Ada Lovelace");
    f.machineId = QString::fromLatin1(id);
    f.machineName = QStringLiteral("Studio Mac");
    f.enabled = enabled;
    return TransferMachine(f);
}

class TransfersCubitTest : public ::testing::Test
{
protected:
    // The signed-in user is set before a test builds its cubit. The "u1" in the stream path
    // "p1/u1@MAC-1" and the registered name "Ada Lovelace" both come from here.
    TransfersCubitTest()
    {
        current.setCurrentUserId(QStringLiteral("u1"));
        users::UserInfo me;
        me.id = QStringLiteral("u1");
        me.firstName = QStringLiteral("Ada");
        me.lastName = QStringLiteral("Lovelace");
        user.setValue(me);
    }

    // Makes the project current and then delivers its document with the given permissions. To
    // change the permission on a project that is already followed, tests call projects.deliver
    // alone.
    void choose(const QString &id, QList<Permission> permissions)
    {
        current.setCurrentProjectId(id);
        projects.deliver(id, std::move(permissions));
    }

    // Machine id, host name and version are fixed, so expectations don't depend on the computer
    // running the test. The cubit holds references to the fixture's members; as a local of the
    // test body it is destroyed before them.
    std::unique_ptr<TransfersCubit> makeCubit()
    {
        TransfersCubit::Options options;
        options.machineId = [] { return QStringLiteral("MAC-1"); };
        options.hostName = [] { return QStringLiteral("Studio-Mac.local"); };
        options.appVersion = QStringLiteral("9.9.9");
        return std::make_unique<TransfersCubit>(current, user, transfers, options);
    }

    // Must stay above current, which is constructed from it: members are initialised in the order
    // of their declaration.
    test_support::ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    change_notifiers::CurrentUser user;
    FakeTransfersRepository transfers;
};

TEST_F(TransfersCubitTest, FollowsTheProjectWithThePermissionAndCountsTheDays)
{
    auto cubit = makeCubit();
    EXPECT_TRUE(cubit->state().is<TransfersState::Initial>());
    choose(QStringLiteral("p1"), { Permission::transfers });
    EXPECT_TRUE(cubit->state().is<TransfersState::Loading>());
    // List equality also checks the order and that no fourth stream was opened.
    EXPECT_EQ(transfers.subscribed,
        QStringList({ QStringLiteral("machines p1"), QStringLiteral("all p1"),
            QStringLiteral("machine p1/u1@MAC-1") }));

    transfers.all[QStringLiteral("p1")].set({ transferFile("Day1/a"), transferFile("Day1/b"),
        transferFile("Day1/c"), transferFile("Day2/a"), transferFile("Day2/b") });
    // Day1 has three files in the project and this machine completed only "Day1/a", giving 3 and
    // 1; both files of Day2 are completed, giving 2 and 2. "Day1/b" is listed for the machine but
    // must not count as received.
    transfers.ofMachine[QStringLiteral("p1/u1@MAC-1")].set(
        { transferFile("Day2/a", TransferStatus::completed),
            transferFile("Day2/b", TransferStatus::completed),
            transferFile("Day1/a", TransferStatus::completed), transferFile("Day1/b") });
    const auto *loaded = cubit->state().as<TransfersState::Loaded>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->overviews,
        QList<TransferOverview>({ { QStringLiteral("Day1"), 3, 1 }, { QStringLiteral("Day2"), 2, 2 } }));
    EXPECT_EQ(loaded->files.size(), 5);
}

TEST_F(TransfersCubitTest, RegistersThisMachineWithoutItsSwitchProgressOrRole)
{
    auto cubit = makeCubit();
    choose(QStringLiteral("p1"), { Permission::transfers });
    ASSERT_EQ(transfers.registered.size(), 1);
    const auto &[project, map] = transfers.registered.first();
    EXPECT_EQ(project, QStringLiteral("p1"));
    EXPECT_EQ(map.value(QStringLiteral("machineName")), QStringLiteral("Studio Mac"));
    EXPECT_EQ(map.value(QStringLiteral("userName")), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(map.value(QStringLiteral("machineId")), QStringLiteral("MAC-1"));
    EXPECT_EQ(map.value(QStringLiteral("appVersion")), QStringLiteral("9.9.9"));
    // These fields stay out of the registered map, so a repeated registration carries no value
    // that could overwrite an administrator's switch or the progress so far.
    for (const char *owned : { "enabled", "percentDone", "role" })
        EXPECT_FALSE(map.contains(QLatin1String(owned))) << owned;

    // The same project again: no second follow and no second registration.
    projects.deliver(QStringLiteral("p1"), { Permission::transfers });
    EXPECT_EQ(transfers.registered.size(), 1);
    // A name without a dash or ".local" comes back unchanged.
    EXPECT_EQ(machineNameOf(QStringLiteral("studio")), QStringLiteral("studio"));
}

TEST_F(TransfersCubitTest, WithoutThePermissionTheScreenClearsAndNothingIsRegistered)
{
    auto cubit = makeCubit();
    choose(QStringLiteral("p0"), { Permission::user });
    EXPECT_TRUE(cubit->state().is<TransfersState::Initial>());
    EXPECT_TRUE(transfers.registered.isEmpty());

    choose(QStringLiteral("p1"), { Permission::transfers });
    transfers.all[QStringLiteral("p1")].set({ transferFile("Day1/a") });
    ASSERT_TRUE(cubit->state().is<TransfersState::Loaded>());
    // The permission goes: the old project's lists leave the screen, and its streams stop.
    projects.deliver(QStringLiteral("p1"), { Permission::user });
    EXPECT_TRUE(cubit->state().is<TransfersState::Initial>());
    // With a stream still open, this delivery would bring the state back to Loaded with two files.
    transfers.all[QStringLiteral("p1")].set({ transferFile("Day1/a"), transferFile("Day1/b") });
    EXPECT_TRUE(cubit->state().is<TransfersState::Initial>());
    // The id has to be emptied too: a project that is still followed is not followed or registered
    // again, so the returning permission would have no effect.
    EXPECT_TRUE(cubit->projectId().isEmpty());
    // It comes back: a new follow and a new registration.
    projects.deliver(QStringLiteral("p1"), { Permission::transfers });
    EXPECT_EQ(cubit->projectId(), QStringLiteral("p1"));
    EXPECT_EQ(transfers.registered.size(), 2);
}

TEST_F(TransfersCubitTest, SwitchingAMachineOnListsTheFilesItHasNotCompleted)
{
    auto cubit = makeCubit();
    choose(QStringLiteral("p1"), { Permission::transfers, Permission::admin });
    transfers.all[QStringLiteral("p1")].set(
        { transferFile("Day1/a"), transferFile("Day1/b"), transferFile("Day2/c") });
    const QString other = QStringLiteral("p1/u2@MAC-2");
    // The project has three files. This machine completed "Day1/a", has "Day1/b" uncompleted and
    // has no entry for "Day2/c", so the last two are to be distributed.
    transfers.ofMachine[other].set(
        { transferFile("Day1/a", TransferStatus::completed), transferFile("Day1/b") });

    // Runs the event loop until the coroutine has ended, so what the fake recorded can be read
    // directly afterwards.
    QCoro::waitFor(cubit->enableMachine(machine("u2", "MAC-2", false), true));

    ASSERT_EQ(transfers.switched.size(), 1);
    EXPECT_EQ(transfers.switched.first(), std::make_pair(QStringLiteral("p1/u2@MAC-2"), true));
    ASSERT_EQ(transfers.distributed.size(), 1);
    EXPECT_EQ(transfers.distributed.first().first, other);
    QStringList paths;
    for (const TransferFile &f : transfers.distributed.first().second)
        paths.append(f.filePath);
    EXPECT_EQ(paths, QStringList({ QStringLiteral("Day1/b"), QStringLiteral("Day2/c") }));

    QCoro::waitFor(cubit->enableMachine(machine("u2", "MAC-2", true), false));
    EXPECT_EQ(transfers.switched.last(), std::make_pair(QStringLiteral("p1/u2@MAC-2"), false));
    EXPECT_EQ(transfers.distributed.size(), 1) << "switching off lists nothing";
}

} // namespace
} // namespace kestrane::transfer
