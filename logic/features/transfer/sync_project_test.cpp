/*
 * Checks that pairs compare and hash by content, that an unpaired project differs from a paired
 * one with the same cloud project, and that the text form prints null for a missing partner. Both
 * tests build their records from the two helpers.
 */
#include "features/transfer/sync_project.h"

#include <QList>

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

projects::Project cloudProject()
{
    projects::Project p = projects::Project::empty();
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Feature");
    return p;
}

// Makes a new object on every call, so pairs built from two calls hold different pointers and are
// equal only if the records themselves are compared.
std::shared_ptr<const silverstack::SilverstackProjectBase> silverstackProject()
{
    auto project = std::make_shared<silverstack::SilverstackProject>(
        QStringLiteral("/home/dm/Project-4711/Feature.psdb"));
    project->id = QStringLiteral("4711");
    project->name = QStringLiteral("Feature SST");
    return project;
}

TEST(SyncProjectTest, PairedAndUnpairedRecordsDiffer)
{
    const SyncProject paired(cloudProject(), silverstackProject());
    const SyncProject unpaired(cloudProject());
    EXPECT_NE(paired, unpaired);
    EXPECT_EQ(paired, SyncProject(cloudProject(), silverstackProject()));
    EXPECT_EQ(qHash(paired), qHash(SyncProject(cloudProject(), silverstackProject())));
    const QList<SyncProject> both { paired, unpaired };
    // Both entries share the cloud project, so index 1 is found only if equality also looks at the
    // Silverstack side.
    EXPECT_EQ(both.indexOf(unpaired), 1);
}

TEST(SyncProjectTest, TextForm)
{
    EXPECT_EQ(SyncProject(cloudProject(), silverstackProject()).toString(),
        u"SyncProject{KestraneProject: Feature, silverstackProject: Feature SST}");
    EXPECT_EQ(SyncProject(cloudProject()).toString(),
        u"SyncProject{KestraneProject: Feature, silverstackProject: null}");
}

} // namespace
} // namespace kestrane::transfer
