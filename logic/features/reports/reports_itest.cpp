// The daily reports of the seeded demo project, read from the local stack as the demo user.

#include "features/reports/reports_cubit.h"
#include "features/reports/reports_page_model.h"

#include "features/reports/testing/demo_project_session.h"

namespace kestrane::reports
{
namespace
{

class ReportsItest : public test_support::DemoProjectSession
{
};

TEST_F(ReportsItest, TheDemoProjectPerDayAndReel)
{
    repositories::ClipsRepository clips(*db);
    chooseDemoProject({ users::Permission::admin });
    ReportsCubit cubit(clips, current);
    ASSERT_TRUE(until([&] { return cubit.state().is<ReportsState::Loaded>(); }));
    const QList<Report> &reports = cubit.state().reports();
    ASSERT_EQ(reports.size(), 2) << cubit.state().toString().toStdString();
    // The library paths as the Silverstack sync writes them: "Library/Day 1/".
    EXPECT_EQ(reports[0].title, QStringLiteral("Day 2")) << "the later date first";
    EXPECT_EQ(reports[1].title, QStringLiteral("Day 1"));
    QStringList reels;
    for (const Reel &reel : reports[1].reels)
        reels.append(reel.name);
    EXPECT_EQ(reels, (QStringList { QStringLiteral("A001"), QStringLiteral("B001") }));
    EXPECT_EQ(reports[1].clips.size(), 3);
    EXPECT_TRUE(reports[1].complete());
    EXPECT_EQ(durationText(reports[1].duration), QStringLiteral("9s"));
    ASSERT_EQ(reports[0].reels.size(), 1);
    EXPECT_FALSE(reports[0].reels[0].complete()) << "A002C002 has no proxy video";
    ASSERT_EQ(reports[0].reels[0].missingClips().size(), 1);
    EXPECT_EQ(reports[0].reels[0].missingClips()[0].name, QStringLiteral("A002C002"));
    cubit.close();
}

} // namespace
} // namespace kestrane::reports
