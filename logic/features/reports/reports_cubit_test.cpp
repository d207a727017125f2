// The grouping of clips into reels and days, the day of a library path, the running-time text,
// and the state holder following the current project.

#include "features/reports/reports_cubit.h"
#include "features/reports/reports_page_model.h"

#include "repositories/testing/cloud_test.h"
#include "repositories/testing/fake_project_clips.h"
#include "utils/testing/texts_of.h"

#include <gtest/gtest.h>

namespace kestrane::reports
{
namespace
{

using browser::ClipWithDetails;

// The defaults describe an online clip of one second and 100 bytes, so a case spells out just the
// values it depends on.
ClipWithDetails clip(const char *name, const char *reel, const char *path, const char *date,
    double duration = 1.0, qint64 size = 100, bool online = true)
{
    ClipWithDetails c;
    c.name = QLatin1String(name);
    c.reelName = QLatin1String(reel);
    c.libraryPath = QLatin1String(path);
    c.date = QLatin1String(date);
    c.duration = duration;
    c.fileSize = size;
    // Completeness turns on whether h264 is empty, so an offline clip gets an empty string and an
    // online one a made-up address that is never opened here.
    c.h264 = online ? QStringLiteral("https://h/") + c.name : QString();
    return c;
}

QStringList titles(const QList<Report> &reports)
{
    return test_support::textsOf(reports, &Report::title);
}

QStringList reelNames(const Report &report)
{
    return test_support::textsOf(report.reels, &Reel::name);
}

QStringList clipNames(const QList<ClipWithDetails> &clips)
{
    return test_support::textsOf(clips, &ClipWithDetails::name);
}

TEST(ReportsGrouping, ReelsInNaturalOrderDaysLatestFirstWithTheirSums)
{
    // The clips arrive out of order on purpose: A010 comes first, A002 comes before A001, and the
    // two clips of A002 are split by one of A001. The expected order below therefore has to come
    // from the grouping and not from the input.
    const QList<Report> reports = groupReports({
        clip("A010C001", "A010", "Library/Day 2/A010/", "20240312", 2.5, 1000),
        clip("A002C001", "A002", "Library/Day 1/A002/", "20240303", 1.0, 10, false),
        clip("A001C001", "A001", "Library/Day 1/A001/", "20240303", 4.0, 20),
        clip("A002C002", "A002", "Library/Day 1/A002/", "20240303", 2.0, 30),
        // A later clip of reel A010 on another day stays with the reel's first day.
        clip("A010C002", "A010", "Library/Day 1/A010/", "20240303", 0.5, 5, false),
    });
    ASSERT_EQ(titles(reports), (QStringList { QStringLiteral("Day 2"), QStringLiteral("Day 1") }))
        << "12 March before 3 March";
    const Report &day2 = reports[0];
    EXPECT_EQ(reelNames(day2), QStringList { QStringLiteral("A010") });
    EXPECT_EQ(clipNames(day2.clips.toList()),
        (QStringList { QStringLiteral("A010C001"), QStringLiteral("A010C002") }));
    // Sums over both clips of A010, including the one whose own path says Day 1: 2.5 + 0.5 seconds
    // and 1000 + 5 bytes. Just the first clip is online, so the day is incomplete.
    EXPECT_DOUBLE_EQ(day2.duration, 3.0);
    EXPECT_EQ(day2.fileSize, 1005);
    EXPECT_EQ(day2.online, 1);
    EXPECT_FALSE(day2.complete());
    EXPECT_EQ(day2.date, QStringLiteral("20240312"));

    const Report &day1 = reports[1];
    EXPECT_EQ(reelNames(day1), (QStringList { QStringLiteral("A001"), QStringLiteral("A002") }));
    EXPECT_EQ(clipNames(day1.clips.toList()),
        (QStringList { QStringLiteral("A001C001"), QStringLiteral("A002C001"),
            QStringLiteral("A002C002") }))
        << "reel after reel, each in the repository's order";
    // A001 holds one online clip; A002 holds two, of which A002C001 was built offline, and that
    // alone makes the reel incomplete.
    EXPECT_TRUE(day1.reels[0].complete());
    EXPECT_FALSE(day1.reels[1].complete());
    EXPECT_EQ(clipNames(day1.reels[1].missingClips()), QStringList { QStringLiteral("A002C001") });
    // A001 gives 4.0 seconds and 20 bytes, A002 gives 1.0 + 2.0 seconds and 10 + 30 bytes.
    // A010C002 must not be counted here, though its path and date are those of this day.
    EXPECT_DOUBLE_EQ(day1.duration, 7.0);
    EXPECT_EQ(day1.fileSize, 60);
    EXPECT_EQ(day1.online, 2);

    // The three reels share the day "D" and the date "1", so they land in one report, and their
    // order there depends on the reel names alone.
    const QList<Report> natural = groupReports({ clip("x", "A002", "/D/", "1"),
        clip("y", "A010", "/D/", "1"), clip("z", "A001", "/D/", "1") });
    ASSERT_EQ(natural.size(), 1);
    EXPECT_EQ(reelNames(natural[0]),
        (QStringList { QStringLiteral("A001"), QStringLiteral("A002"), QStringLiteral("A010") }));
    EXPECT_TRUE(groupReports({}).isEmpty());
}

TEST(ReportsGrouping, TheDayOfALibraryPath)
{
    // The root logger outlives this test, so the appender is taken off again once the cases have
    // run. The shared pointer keeps the recorded messages readable after that.
    auto log = std::make_shared<test_support::RecordingAppender>();
    logging::Logger::root().addAppender(log);
    struct Case {
        const char *path;
        const char *day;
    } cases[] = {
        { "/Day 3/A001/x.mov", "Day 3" },
        { "Library/Day 1/", "Day 1" },
        { "Library/Day 12", "Day 12" },
        { "/", "" },
        { "A001C001.mov", "---" },
        { "", "---" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(extractDay(QLatin1String(c.path)), QLatin1String(c.day)) << c.path;
    logging::Logger::root().removeAppender(log);
    // The path "/" has a second part, though an empty one, so it yields an empty day without a
    // message; just the two paths that have no "/" are logged.
    EXPECT_EQ(log->messages(QStringLiteral("ReportsCubit")),
        (QStringList { QStringLiteral("Could not extract day out of \"A001C001.mov\""),
            QStringLiteral("Could not extract day out of \"\"") }));

    // A clip whose day can't be told is not dropped: it gets a report of its own titled "---".
    const QList<Report> reports = groupReports({ clip("a", "A001", "A001C001.mov", "1") });
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].title, QStringLiteral("---"));
}

TEST(ReportsGrouping, RunningTimesRoundToWholeMilliseconds)
{
    // 59.9996 seconds are 59999.6 ms, which round to 60000 and so give a full minute; cutting off
    // the fraction would give 59 seconds. 3725.4 is 3600 + 2 * 60 + 5.4, and the last case is 7
    // days + 1 day + 1 second. What remains below a second is not shown.
    struct Case {
        double seconds;
        const char *text;
    } cases[] = {
        { 59.9996, "1min" },
        { 0.4, "0s" },
        { 0.0, "0s" },
        { 3725.4, "1h, 2min, 5s" },
        { 8.0 * 86400 + 1, "1w, 1d, 1s" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(durationText(c.seconds), QLatin1String(c.text)) << c.seconds;
}

class ReportsCubitTest : public ::testing::Test
{
protected:
    ReportsCubitTest() { current.setCurrentUserId(QStringLiteral("u1")); }
    void choose(const QString &id, QList<users::Permission> permissions = {})
    {
        // The id has to be current before its project is delivered. With an empty id there is no
        // project to deliver, so that step is skipped.
        current.setCurrentProjectId(id);
        if (!id.isEmpty())
            projects.deliver(id, permissions);
    }

    // The declaration order matters: current is built on projects, so projects must be constructed
    // first and destroyed last. A cubit local to a test goes before all three, as it holds
    // references to clips and current.
    test_support::ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    test_support::ProjectClipsFake clips;
};

TEST_F(ReportsCubitTest, FollowsTheProjectAndGoesBackToTheStartWithoutOne)
{
    ReportsCubit cubit(clips, current);
    EXPECT_TRUE(cubit.state().is<ReportsState::Initial>());
    EXPECT_FALSE(cubit.subscribed()) << "no project yet";

    choose(QStringLiteral("p1"));
    EXPECT_EQ(cubit.projectId(), QStringLiteral("p1"));
    EXPECT_TRUE(cubit.state().is<ReportsState::Initial>()) << "until the first list";
    // An empty list counts as a first list: the state becomes loaded with no reports, which
    // differs from the initial state of a project whose clips haven't arrived.
    clips.details(QStringLiteral("p1")).add({});
    ASSERT_TRUE(cubit.state().is<ReportsState::Loaded>());
    EXPECT_TRUE(cubit.state().reports().isEmpty()) << "a project without clips";
    clips.details(QStringLiteral("p1")).add({ clip("A001C001", "A001", "/Day 1/", "1") });
    EXPECT_EQ(titles(cubit.state().reports()), QStringList { QStringLiteral("Day 1") });
    EXPECT_EQ(cubit.state().toString(), QStringLiteral("ReportsState.loaded(reports: [Report(Day 1)])"));

    // Another project: the former reports stay until its first list.
    choose(QStringLiteral("p2"));
    // The subscription to p1 must end at the switch, before p2 has sent anything; otherwise a late
    // list of p1 could replace the reports of p2.
    EXPECT_FALSE(clips.details(QStringLiteral("p1")).hasListener());
    EXPECT_EQ(titles(cubit.state().reports()), QStringList { QStringLiteral("Day 1") });
    clips.details(QStringLiteral("p2")).add({ clip("B001C001", "B001", "/Day 9/", "2") });
    EXPECT_EQ(titles(cubit.state().reports()), QStringList { QStringLiteral("Day 9") });

    // Signed out: nothing is followed and nothing of p2 is kept.
    current.setCurrentProjectId(QString());
    EXPECT_FALSE(clips.details(QStringLiteral("p2")).hasListener());
    EXPECT_TRUE(cubit.projectId().isEmpty());
    EXPECT_TRUE(cubit.state().is<ReportsState::Initial>());
    EXPECT_EQ(cubit.state().toString(), QStringLiteral("ReportsState.initial()"));

    // The same project can be followed again after a sign-out, and close() then ends the
    // subscription while the cubit itself still exists.
    choose(QStringLiteral("p2"));
    EXPECT_TRUE(clips.details(QStringLiteral("p2")).hasListener());
    cubit.close();
    EXPECT_FALSE(clips.details(QStringLiteral("p2")).hasListener());
}

TEST_F(ReportsCubitTest, TheFaceShowsTheAdministratorsViewAndTheMissingClips)
{
    // The project is chosen before the cubit exists, so no change notice will come for it; the
    // cubit has to pick it up in its constructor.
    choose(QStringLiteral("p1"));
    ReportsCubit cubit(clips, current);
    ReportsPageModel model({ &cubit, &current, nullptr });
    EXPECT_TRUE(model.loading());
    EXPECT_FALSE(model.adminView());
    // The durations add up to 59.9996 seconds, which show as one minute, and the sizes to 1230000
    // bytes, which show as 1.23 MB in decimal units.
    clips.details(QStringLiteral("p1")).add({ clip("A001C001", "A001", "/Day 1/", "1", 0.0, 0),
        clip("A001C002", "A001", "/Day 1/", "1", 59.9996, 1230000, false) });
    EXPECT_FALSE(model.loading());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, "duration").toString(), QStringLiteral("1min"));
    EXPECT_EQ(model.value(0, "size").toString(), QStringLiteral("1.23 MB"));
    EXPECT_EQ(model.value(0, "clipCount").toInt(), 2);
    EXPECT_FALSE(model.value(0, "complete").toBool());
    EXPECT_EQ(model.missingClips(0, 0), QStringList { QStringLiteral("A001C002") });
    // The day has a single reel and the model a single row, so reel 1 and row 3 are out of range;
    // both give an empty list.
    EXPECT_TRUE(model.missingClips(0, 1).isEmpty());
    EXPECT_TRUE(model.missingClips(3, 0).isEmpty());

    // Delivering the same project with other permissions must reach the model by the project's
    // change notice alone, without a new list of clips.
    projects.deliver(QStringLiteral("p1"), { users::Permission::admin });
    EXPECT_TRUE(model.adminView());
    cubit.close();
}

} // namespace
} // namespace kestrane::reports
