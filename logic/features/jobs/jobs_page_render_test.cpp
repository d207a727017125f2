// The jobs screen loaded from the module into a window, on a fake jobs repository: the progress
// bar before the jobs come, the upload line and the jobs of several days under their headers,
// the read switch and the way back home. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/jobs/jobs_page_model.h"

#include "features/jobs/testing/fake_jobs_repository.h"
#include "features/navigation/testing/recording_services.h"
#include "repositories/testing/fake_project_clips.h"
#include "utils/testing/screen_test.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrane::jobs
{
namespace
{

using namespace std::chrono_literals;

// Upload figures under the test's control. Setting remaining sends no signal, so the test must
// emit changed() itself before the model reads the new value.
class FixedUploads : public transfer::TransferFigures
{
public:
    QString totalSpeed() const override { return QStringLiteral("12.5 MB/s"); }
    std::chrono::seconds timeRemaining() const override { return remaining; }
    std::chrono::seconds remaining = 90s;
};

// Builds a job whose id equals its name, so names must be unique within a list for the rows to be
// matched. A null state leaves the state unset, which takes the progress-only paths of the model.
JobInfo sample(const char *name, JobType type, const char *state, std::optional<double> progress,
    utils::DateTime created)
{
    JobInfo j;
    j.id = QString::fromLatin1(name);
    j.name = QString::fromLatin1(name);
    j.type = type;
    if (state)
        j.stateidentifier = QString::fromLatin1(state);
    j.progress = progress;
    j.remainingSeconds = 310;
    j.creationDate = created;
    j.startDate = created;
    // 600 million microseconds are ten minutes, so a job created at 19:11 ends at 19:21. Jobs that
    // are still running get a finish date too, which the subtitle ignores for them.
    j.finishDate = created.addMicroseconds(qint64(600) * 1'000'000);
    j.readflag = false;
    return j;
}

class JobsScreen : public test_support::PageScreenTestOf<test_support::ScreenSuite::Texts::none>
{
protected:
    JobsScreen() { current.setCurrentUserId(QStringLiteral("u1")); }

    std::unique_ptr<QQuickWindow> show(QObject *model, QSize size)
    {
        return showPage(size,
            QStringLiteral("JobsPage { anchors.fill: parent; model: window.pageModel }"), model,
            QUrl(QStringLiteral("qrc:/test/JobsShot.qml")));
    }

    // Stands in for the stored setting: the cubit reads and writes it through the two lambdas
    // given to ReadJobsSetting.
    bool showRead = true;
    // Declared before current, which is constructed with it; members are initialised in the order
    // of declaration.
    test_support::ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    test_support::FakeJobsRepository repository;
};

// Follows one screen through its life: loading, a first list, an updated list, the read jobs
// hidden, the uploads stopped and the way back. Each stage builds on the state left by the one
// before, so the steps cannot be reordered.
TEST_F(JobsScreen, JobsOfSeveralDaysUnderTheirHeaders)
{
    JobsCubit cubit(current, repository,
        ReadJobsSetting { [this] { return showRead; }, [this](bool v) { showRead = v; } });
    FixedUploads uploads;
    // A fixed time puts the upload line on May 3, the same day as the newest jobs, so the day
    // groups do not depend on when the test runs.
    const utils::DateTime now = utils::DateTime::local(2024, 5, 3, 16, 20);
    auto navigation = std::make_shared<test_support::EventLog>();
    JobsPageModel model({ &cubit, &uploads, QStringLiteral("en_US"), [now] { return now; },
        std::make_shared<test_support::RecordingNavigator>(navigation) });
    auto window = show(&model, QSize(900, 700));
    ASSERT_TRUE(window);
    EXPECT_EQ(items(*window, QStringLiteral("jobsProgress")).size(), 1) << "no project yet";
    scene.shoot(*window, QStringLiteral("jobs_loading"), {},
        test_support::SceneWindows::Picture::Any);

    // Only with a current project does the cubit have a job list to listen to; before this the
    // page shows its progress bar.
    current.setCurrentProjectId(QStringLiteral("p1"));
    projects.deliver(QStringLiteral("p1"));
    const QList<JobInfo> firstList { sample("A001 offload", JobType::OffloadJob, "com.pomfort.workState.started", 0.456,
                   utils::DateTime::local(2024, 5, 3, 15, 2)),
            sample("A001 verify", JobType::VerifyJob, "com.pomfort.workState.scheduled", 0.0,
                utils::DateTime::local(2024, 5, 3, 14, 40)),
            sample("Day 2 proxies", JobType::RenderJob,
                "com.pomfort.workState.finishedSuccessfully", 1.0,
                utils::DateTime::local(2024, 5, 2, 19, 11)),
            sample("B002 copy", JobType::CopyJob, "com.pomfort.workState.finishedUnsuccessfully",
                0.31, utils::DateTime::local(2024, 5, 2, 11, 5)),
            sample("Relink day 1", JobType::RelinkJob, "com.pomfort.workState.aborted", 0.5,
                utils::DateTime::local(2024, 4, 2, 9, 30)),
            sample("Old job", JobType::Unknown, nullptr, std::nullopt,
                utils::DateTime::local(2024, 4, 2, 8, 0)) };
    // The fake keeps one controller for each pair of project and read switch. The list goes to the
    // true one because showRead starts as true.
    repository.lists(QStringLiteral("p1"), true).add(firstList);
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("jobsProgress")).isEmpty());
    // The upload line plus six jobs. Rows 0 to 2 fall on May 3, rows 3 and 4 on May 2, rows 5 and
    // 6 on April 2.
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.data(model.index(0), JobsPageModel::NameRole), QStringLiteral("Uploading.."));
    // 90 seconds remaining, followed by the fixed speed text.
    EXPECT_EQ(model.data(model.index(0), JobsPageModel::SubtitleRole),
        QStringLiteral("1min, 30s | 12.5 MB/s"));
    EXPECT_EQ(model.header(3), QStringLiteral("May 2"));
    EXPECT_EQ(model.header(5), QStringLiteral("Apr 2"));
    EXPECT_TRUE(model.showsHeader(3, 0));
    EXPECT_TRUE(model.showsHeader(5, 0));
    // Row 4 shares May 2 with row 3, so it stands under that row's header.
    EXPECT_FALSE(model.showsHeader(4, 0));
    // The upload line is started as well but excluded by its type, and the scheduled job is not
    // started; that leaves the offload at 0.456.
    EXPECT_EQ(items(*window, QStringLiteral("jobProgress")).size(), 1)
        << "only the started job draws a bar";
    EXPECT_EQ(model.readToggleTooltip(), QStringLiteral("Hide read jobs"));
    scene.shoot(*window, QStringLiteral("jobs_several_days"));

    // A new job comes in at the top and one ends: one inserted row and one changed row, no reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The spies are created after the first list has settled, so they count only what the second
    // list causes.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    QList<JobInfo> next = firstList;
    // Edited before the prepend, while the offload is still at index 0. Afterwards it is at index
    // 1 of the list and, below the upload line, at row 2 of the model.
    next[0].stateidentifier = QStringLiteral("com.pomfort.workState.finishedSuccessfully");
    next[0].progress = 1.0;
    next.prepend(sample("B003 offload", JobType::OffloadJob, "com.pomfort.workState.started", 0.1,
        utils::DateTime::local(2024, 5, 3, 16, 0)));
    repository.lists(QStringLiteral("p1"), true).add(next);
    settle();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first and last; both being 1 means a single row
    // directly below the upload line.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.data(model.index(1), JobsPageModel::NameRole), QStringLiteral("B003 offload"));
    // The model also reports a change of row 0 for the speed text, so the signals are searched for
    // one whose range covers row 2.
    bool endedRowChanged = false;
    for (const QList<QVariant> &signal : std::as_const(changedRows))
        endedRowChanged = endedRowChanged
            || (signal[0].toModelIndex().row() <= 2 && signal[1].toModelIndex().row() >= 2);
    EXPECT_TRUE(endedRowChanged) << "the ended job's row reports its change";
    scene.shoot(*window, QStringLiteral("jobs_new_job"));
    EXPECT_EQ(items(*window, QStringLiteral("jobProgress")).size(), 1)
        << "the new started job draws the one bar";

    click(*window, items(*window, QStringLiteral("jobsReadToggle")).value(0));
    EXPECT_FALSE(showRead);
    // After the click the cubit listens to the list for the switch being off, which is a separate
    // controller. The empty list leaves only the upload line.
    repository.lists(QStringLiteral("p1"), false).add({});
    settle();
    EXPECT_EQ(model.readToggleTooltip(), QStringLiteral("Show read jobs"));
    // Zero is below the one-second limit of uploadLine(), so the name of row 0 changes once the
    // signal makes the model rebuild.
    uploads.remaining = 0s;
    Q_EMIT uploads.changed();
    settle();
    EXPECT_EQ(model.data(model.index(0), JobsPageModel::NameRole), QStringLiteral("Upload stopped"));
    scene.shoot(*window, QStringLiteral("jobs_read_hidden"));

    QQuickItem *back = items(*window, QStringLiteral("jobsBack")).value(0);
    ASSERT_TRUE(back);
    click(*window, back);
    // The model asks for the route named "home"; the recording navigator logs it by its path.
    EXPECT_EQ(navigation->events, QStringList { QStringLiteral("go:/") });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit.close();
}

} // namespace
} // namespace kestrane::jobs
