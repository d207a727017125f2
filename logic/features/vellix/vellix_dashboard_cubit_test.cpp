/*
 * Tests how the projects of a user and a company are merged, then how the dashboard cubit follows
 * both. The cubit tests change the current user or company, read the requested pair from the
 * shared fake and push a list under the key "user|company". The state is checked directly after
 * each step, so the order of the steps within a test matters.
 */
#include "features/vellix/vellix_dashboard_cubit.h"

#include "features/projects/testing/project_samples.h"
#include "features/vellix/testing/fake_vellix_repositories.h"
#include "utils/testing/texts_of.h"

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

using projects::Project;
using test_support::sampleProject;

// A project that passes the cubit's filter, because backupState is set; a plain sampleProject
// stands for one that is filtered out.
Project reported(const QString &id, const QString &name)
{
    Project p = sampleProject(id, name);
    BackupStateModel state;
    state.lastChecked = utils::DateTime::utc(2024, 5, 3);
    state.totalFiles = 3;
    p.backupState = state;
    return p;
}

QStringList idsOf(const QList<Project> &list)
{
    return test_support::textsOf(list, &Project::id);
}

// p2 is in both lists and the company's record must win. The names sort as "Alpha", "Beta",
// "alpha", since 'A' is 65, 'B' 66 and 'a' 97, which puts p2 at index 1.
TEST(VellixDashboardRepositoryTest, MergesTheUsersAndTheCompanysProjectsByName)
{
    Project later = sampleProject(QStringLiteral("p2"), QStringLiteral("Beta"));
    later.client = QStringLiteral("the company's record");
    const QList<Project> merged
        = mergeProjects({ sampleProject(QStringLiteral("p2"), QStringLiteral("Beta")),
                            sampleProject(QStringLiteral("p1"), QStringLiteral("alpha")) },
            { sampleProject(QStringLiteral("p3"), QStringLiteral("Alpha")), later });
    EXPECT_EQ(idsOf(merged),
        (QStringList { QStringLiteral("p3"), QStringLiteral("p2"), QStringLiteral("p1") }))
        << "by character codes: upper case first; each project once";
    EXPECT_EQ(merged.at(1).client, QStringLiteral("the company's record"));
}

class VellixDashboardCubitTest : public ::testing::Test
{
protected:
    std::unique_ptr<VellixDashboardCubit> make()
    {
        return std::make_unique<VellixDashboardCubit>(
            company, user, std::make_unique<test_support::FakeVellixDashboardRepository>(shared));
    }
    // Changes the id on a copy of the current user and leaves the other fields as they are,
    // whereas joinCompany starts from a new company each time.
    void signIn(const QString &id)
    {
        users::UserInfo u = user.value();
        u.id = id;
        user.setValue(u);
    }
    void joinCompany(const QString &id)
    {
        company::Company c;
        c.id = id;
        company.setValue(c);
    }

    change_notifiers::CurrentCompany company;
    change_notifiers::CurrentUser user;
    std::shared_ptr<test_support::FakeVellixDashboardRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixDashboardRepository::Shared>();
};

TEST_F(VellixDashboardCubitTest, ShowsTheProjectsWithABackupStateAndRestartsOnEveryChange)
{
    // Built before anyone has signed in, so the first run in the constructor must make no request.
    auto cubit = make();
    EXPECT_TRUE(shared->requests.isEmpty()) << "nobody signed in";
    signIn(QStringLiteral("u1"));
    // The part after the bar is empty because no company has been set yet; a missing company
    // doesn't hold back the request.
    EXPECT_EQ(shared->requests, QStringList { QStringLiteral("u1|") });
    shared->lists[QStringLiteral("u1|")].add({ reported(QStringLiteral("p1"), QStringLiteral("A")),
        sampleProject(QStringLiteral("p2"), QStringLiteral("B")),
        reported(QStringLiteral("p3"), QStringLiteral("C")) });
    ASSERT_TRUE(cubit->state().is<VellixDashboardState::Loaded>());
    EXPECT_EQ(idsOf(cubit->state().as<VellixDashboardState::Loaded>()->projects),
        (QStringList { QStringLiteral("p1"), QStringLiteral("p3") }));

    joinCompany(QStringLiteral("c1"));
    EXPECT_TRUE(cubit->state().is<VellixDashboardState::Initial>()) << "the progress bar again";
    EXPECT_EQ(shared->requests.last(), QStringLiteral("u1|c1"));
    EXPECT_FALSE(shared->lists[QStringLiteral("u1|")].hasListener());
    // The one project has no backup state. The result must be loaded with an empty list, not
    // initial, which would look like loading still going on.
    shared->lists[QStringLiteral("u1|c1")].add(
        { sampleProject(QStringLiteral("p2"), QStringLiteral("B")) });
    ASSERT_TRUE(cubit->state().is<VellixDashboardState::Loaded>());
    EXPECT_TRUE(cubit->state().as<VellixDashboardState::Loaded>()->projects.isEmpty())
        << "no project has a backup state: the panel is empty";

    signIn(QString());
    EXPECT_EQ(shared->lists.listened(), 0);
    EXPECT_TRUE(cubit->state().is<VellixDashboardState::Loaded>()) << "the state stays";

    signIn(QStringLiteral("u2"));
    cubit->close();
    EXPECT_EQ(shared->lists.listened(), 0);
    // The company still changes after closing, yet the last request stays that of u2 with c1, the
    // company kept through the sign-out.
    joinCompany(QStringLiteral("c2"));
    EXPECT_EQ(shared->requests.last(), QStringLiteral("u2|c1")) << "closed: no more restarts";
    EXPECT_EQ(VellixDashboardState::initial().toString(),
        QStringLiteral("VellixDashboardState.initial()"));
}

} // namespace
} // namespace kestrane::vellix
