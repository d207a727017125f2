/*
 * Tests the jobs cubit against fakes, then the row helpers of the jobs page. The fixture plays the
 * user choosing projects, and the fake repository hands out lists by project and read switch and
 * counts the live ones, which shows whether old subscriptions were cancelled. The row tests need
 * no fixture: they check names, subtitles, colours and day headers directly.
 */
#include "features/jobs/jobs_cubit.h"

#include "features/jobs/jobs_page_model.h"
#include "features/jobs/testing/fake_jobs_repository.h"
#include "repositories/testing/fake_project_clips.h"

#include <gtest/gtest.h>

namespace kestrane::jobs
{
namespace
{

using namespace std::chrono_literals;

JobInfo job(const char *id, utils::DateTime created, std::optional<bool> read = false)
{
    JobInfo j;
    j.id = QString::fromLatin1(id);
    j.name = QString::fromLatin1(id);
    j.type = JobType::CopyJob;
    j.creationDate = created;
    j.readflag = read;
    return j;
}

class JobsCubitTest : public ::testing::Test
{
protected:
    JobsCubitTest() { current.setCurrentUserId(QStringLiteral("u1")); }
    // Choosing takes two steps: the id is set, then the fake delivers that project. The cubit
    // tests expect loading only after both.
    void choose(const QString &id)
    {
        current.setCurrentProjectId(id);
        projects.deliver(id);
    }
    // The switch is bound to the fixture's own variable, so a test can see what the cubit stored.
    ReadJobsSetting setting()
    {
        return { [this] { return showRead; }, [this](bool v) { showRead = v; } };
    }

    // Members are built in order: current takes a reference to projects, which therefore has to be
    // declared before it.
    bool showRead = true;
    test_support::ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    test_support::FakeJobsRepository repository;
};

TEST_F(JobsCubitTest, FollowsTheProjectAndTheReadSwitch)
{
    JobsCubit cubit(current, repository, setting());
    EXPECT_EQ(cubit.state(), JobsState::initial());
    choose(QStringLiteral("p1"));
    EXPECT_EQ(cubit.state(), JobsState::loading());
    const QList<JobInfo> jobs { job("a", utils::DateTime::utc(2024, 5, 2)) };
    repository.lists(QStringLiteral("p1"), true).add(jobs);
    EXPECT_EQ(cubit.state(), JobsState::loaded(true, jobs));
    // The first 32 characters end just after "true,", which leaves the text of the jobs out of the
    // comparison.
    EXPECT_EQ(cubit.state().toString().left(32), QStringLiteral("JobsState.loaded(showRead: true,"));

    cubit.toggleShowRead();
    EXPECT_FALSE(showRead);
    EXPECT_EQ(cubit.state(), JobsState::loading());
    // One live list, not two: the list that included read jobs was cancelled when the new one was
    // requested.
    EXPECT_EQ(repository.liveLists(), 1);
    repository.lists(QStringLiteral("p1"), false).add({});
    EXPECT_EQ(cubit.state(), JobsState::loaded(false, {}));
    cubit.close();
    EXPECT_EQ(repository.liveLists(), 0);
}

TEST_F(JobsCubitTest, QuickSwitchesLeaveOneSubscriptionTheNewest)
{
    JobsCubit cubit(current, repository, setting());
    // p2 is chosen twice, so returning to an earlier project is covered as well.
    for (const char *id : { "p1", "p2", "p3", "p2", "p4" })
        choose(QString::fromLatin1(id));
    EXPECT_EQ(repository.liveLists(), 1);
    EXPECT_TRUE(repository.lists(QStringLiteral("p4"), true).hasListener());
    // A late answer for a project that was left must not replace the loading state of p4.
    repository.lists(QStringLiteral("p2"), true).add({ job("old", utils::DateTime::utc(2024)) });
    EXPECT_EQ(cubit.state(), JobsState::loading());
    cubit.close();
}

TEST(JobsPageRowsTest, UploadLineAndSubtitles)
{
    const utils::DateTime now = utils::DateTime::utc(2024, 5, 3, 12);
    // A remaining time of zero stands for a stopped upload: its subtitle stays empty even though a
    // speed is passed.
    const JobInfo stopped = uploadLine(0ms, now);
    EXPECT_EQ(stopped.name, QStringLiteral("Upload stopped"));
    EXPECT_EQ(jobStateColour(stopped), QColor(0x4c, 0xaf, 0x50));
    EXPECT_EQ(jobSubtitle(stopped, QStringLiteral("2 MB/s"), QStringLiteral("en_US")), QString());

    // 90 seconds are shown as "1min, 30s", followed by the speed.
    const JobInfo uploading = uploadLine(90s, now);
    EXPECT_EQ(uploading.name, QStringLiteral("Uploading.."));
    EXPECT_EQ(jobStateColour(uploading), QColor(0x21, 0x96, 0xf3));
    EXPECT_EQ(jobSubtitle(uploading, QStringLiteral("2 MB/s"), QStringLiteral("en_US")),
        QStringLiteral("1min, 30s | 2 MB/s"));

    // Progress 0.456 is rounded to 46%, and 65 seconds become "1min, 5s". Only the end of the
    // subtitle is compared.
    JobInfo copy = job("A001", now);
    copy.stateidentifier = QString(job_states::kStarted);
    copy.progress = 0.456;
    copy.remainingSeconds = 65;
    EXPECT_TRUE(jobSubtitle(copy, {}, QStringLiteral("en_US")).endsWith(u" | 46% | 1min, 5s"));
    EXPECT_EQ(jobStateColour(copy), QColor(0x21, 0x96, 0xf3));

    // Without a state the colour depends on progress, and a missing progress differs from 0.0:
    // orange when absent, green at 1.0, light blue at 0.0.
    JobInfo waiting = job("W", now);
    EXPECT_EQ(jobStateColour(waiting), QColor(0xff, 0x98, 0x00));
    waiting.progress = 1.0;
    EXPECT_EQ(jobStateColour(waiting), QColor(0x4c, 0xaf, 0x50));
    waiting.progress = 0.0;
    EXPECT_EQ(jobStateColour(waiting), QColor(0x03, 0xa9, 0xf4));
}

TEST(JobsPageRowsTest, HeadersStandBesideTheFirstRowOfEachDay)
{
    // Rows 0..4: days A A B B B.
    const int day[] = { 0, 0, 1, 1, 1 };
    const auto same = [&](int a, int b) { return day[a] == day[b]; };
    struct Case {
        int row;
        int current;
        bool shows;
    };
    // Row 2 is the first of day B, so it shows a header while row 0 is current, but not once it is
    // current itself. With -1 no row is current, and row 0 shows its own.
    const Case cases[] = {
        { 0, -1, true }, { 0, 0, false }, { 1, 0, false }, { 2, 0, true }, { 3, 0, false },
        { 1, 1, true }, // the group's last row at the top carries its header away
        { 2, 2, false }, // the floating header shows it
        { 4, 2, false }, { 4, 4, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(showsHeader(c.row, c.current, 5, same), c.shows) << c.row << " " << c.current;
    // A list of one row never shows its own header.
    EXPECT_FALSE(showsHeader(0, 0, 1, same));
}

} // namespace
} // namespace kestrane::jobs
