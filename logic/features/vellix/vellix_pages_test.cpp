/*
 * Checks the texts, rows and actions of the two backup pages without a server. Fake repositories
 * hand lists to real cubits, the page models turn the cubits' states into cells, and the tests
 * read them back through roles and properties. The tests keep a shared handle to the fake data, so
 * they can add lists or failures while a cubit owns the repository. The dashboard runs on a fake
 * clock that moves only when a test advances it. Ignoring and saving run as detached tasks, so
 * those tests must drain the event queue before they look at a result.
 */
#include "features/vellix/vellix_dashboard_page_model.h"
#include "features/vellix/vellix_missing_files_page_model.h"

#include "features/vellix/testing/fake_vellix_repositories.h"
#include "features/vellix/testing/vellix_samples.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

using namespace std::chrono_literals;

// Seconds are dropped, not rounded, and units that come to zero are left out: 8 days and 3 minutes
// give one week, one day, no hours and "3min", so the hours are missing from the text. An age
// below one minute or below zero still gives "0min", never an empty text.
TEST(VellixDashboardTextsTest, Ages)
{
    // Hours, minutes and seconds convert to microseconds without loss, so each row can use the
    // unit that reads best.
    struct Case {
        std::chrono::microseconds age;
        const char *text;
    } cases[] = {
        { 59s, "0min" },
        { 61min, "1h, 1min" },
        { 24h * 8 + 3min, "1w, 1d, 3min" },
        { 0s, "0min" },
        { -5min, "0min" },
        { 24h * 14, "2w" },
        { 24h * 6 + 23h + 59min + 59s, "6d, 23h, 59min" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ageText(c.age), QLatin1String(c.text));
    }
    // The first letter alone is raised, the second word stays small. An empty text must come back
    // empty, as it has no first letter to take.
    EXPECT_EQ(inCaps(QStringLiteral("lto type")), QStringLiteral("Lto type"));
    EXPECT_EQ(inCaps(QString()), QString());
    EXPECT_EQ(backupTypeText(BackupType::MASTER), QStringLiteral("Master"));
    EXPECT_EQ(backupTypeText(BackupType::LTO), QStringLiteral("Lto"));
}

// Freshness is measured from the time of the last check, not from the present time, so this test
// needs no clock.
TEST(VellixDashboardTextsTest, FreshnessAllowsEachTypeItsTime)
{
    BackupStateModel bs;
    bs.lastChecked = utils::DateTime::utc(2024, 5, 3, 12);
    bs.backupConfig.validTimeDeltas = { { BackupType::MASTER, 3600s } };
    // Builds a destination whose last report lies the given time before the check. A negative
    // value puts the report after the check.
    const auto at = [&](std::chrono::microseconds before, BackupType type) {
        return test_support::destination(QStringLiteral("d"), QStringLiteral("D"),
            bs.lastChecked.addMicroseconds(-before.count()), true, type);
    };
    // The limit itself is already too old: with 3600 s allowed, 59 minutes pass and 60 minutes do
    // not.
    EXPECT_TRUE(isFresh(at(59min, BackupType::MASTER), bs));
    EXPECT_FALSE(isFresh(at(60min, BackupType::MASTER), bs));
    EXPECT_FALSE(isFresh(at(0s, BackupType::CLOUD), bs)) << "no allowance: only after the check";
    EXPECT_TRUE(isFresh(at(-1s, BackupType::CLOUD), bs));
}

// Members are built in the order they are declared: the clock needs the time, and the cubit needs
// the company, the user and the shared data, so these stand above their users. The constructor's
// body runs last, so the cubit meets the signed-in user as a change and not as a starting value.
class VellixDashboardPageModelTest : public ::testing::Test
{
protected:
    VellixDashboardPageModelTest()
    {
        users::UserInfo me;
        me.id = QStringLiteral("u1");
        user.setValue(me);
    }
    const utils::DateTime now = utils::DateTime::utc(2024, 5, 3, 12);
    async::FakeClock clock { async::toTimePoint(now.toQDateTime()) };
    change_notifiers::CurrentCompany company;
    change_notifiers::CurrentUser user;
    // Held here as well as in the repository, since the repository itself is moved into the cubit
    // and can no longer be reached from a test.
    std::shared_ptr<test_support::FakeVellixDashboardRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixDashboardRepository::Shared>();
    VellixDashboardCubit cubit { company, user,
        std::make_unique<test_support::FakeVellixDashboardRepository>(shared) };

    // Notes each location instead of opening it, so a test can also see that nothing was opened.
    struct Navigator : navigation::INavigator {
        void go(const QString &location) override { events.append(location); }
        QStringList events;
    };
    std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>();
};

TEST_F(VellixDashboardPageModelTest, TheEntriesTheirTextsAndTheLink)
{
    VellixDashboardPageModel model({ &cubit, navigator, &clock });
    EXPECT_TRUE(model.loading());
    // The list arrives within this call: no events are processed before the next line expects
    // loading to be over. The key carries the user's id, and no company is set in this fixture.
    shared->lists[QStringLiteral("u1|")].add(test_support::dashboardProjects(now));
    EXPECT_FALSE(model.loading());
    ASSERT_EQ(model.rowCount(), 2);
    const auto text
        = [&](int row, int role) { return model.data(model.index(row), role).toString(); };
    EXPECT_EQ(text(0, VellixDashboardPageModel::LastCheckRole),
        QStringLiteral("Last check: 2h, 7min ago\n"));
    EXPECT_EQ(
        text(0, VellixDashboardPageModel::SummaryRole), QStringLiteral("1284 files, 7.43 TB"));
    EXPECT_EQ(text(0, VellixDashboardPageModel::DetailRole),
        QStringLiteral("5 files do not match the backup configuration"));
    EXPECT_TRUE(model.data(model.index(0), VellixDashboardPageModel::LinkedRole).toBool());
    EXPECT_EQ(text(1, VellixDashboardPageModel::DetailRole),
        QStringLiteral("All files on at least 3 backups in at least 2 locations"));
    EXPECT_FALSE(model.data(model.index(1), VellixDashboardPageModel::LinkedRole).toBool());
    EXPECT_EQ(
        text(1, VellixDashboardPageModel::LastCheckRole), QStringLiteral("Last check: 0min ago\n"));

    // The destinations come as one list of maps inside the project's row, not as rows of their
    // own.
    const QVariantList destinations
        = model.data(model.index(0), VellixDashboardPageModel::DestinationsRole).toList();
    ASSERT_EQ(destinations.size(), 3);
    const auto field = [&](int i, const char *key) {
        return destinations.at(i).toMap().value(QLatin1String(key));
    };
    EXPECT_EQ(field(0, "type").toString(), QStringLiteral("Master"));
    EXPECT_TRUE(field(0, "fresh").toBool());
    EXPECT_FALSE(field(1, "fresh").toBool()) << "40 days before the check, 30 allowed";
    EXPECT_TRUE(field(2, "fresh").toBool());
    EXPECT_EQ(field(0, "contact").toString(), QStringLiteral("Last contact: 3h ago\n@ Set\n"));
    EXPECT_EQ(field(2, "contact").toString(),
        QStringLiteral("Last contact: 1w, 1d, 3min ago\n@ Unknown location\n"));

    // The model has to check the row itself and not rely on the page to hide the link: row 1 has
    // no missing files, so the call must do nothing.
    model.openMissingFiles(1);
    EXPECT_TRUE(navigator->events.isEmpty()) << "no link without missing files";
    model.openMissingFiles(0);
    EXPECT_EQ(navigator->events, QStringList { QStringLiteral("/VELLIX/p1/missingFiles") });
}

// One change is reported for every ten seconds: none after 9 s, one at 10 s and five more by 60 s,
// six in all. By then the project checked 0 minutes ago has reached 1 minute.
TEST_F(VellixDashboardPageModelTest, TheAgesMoveOnEveryTenSeconds)
{
    VellixDashboardPageModel model({ &cubit, navigator, &clock });
    shared->lists[QStringLiteral("u1|")].add(test_support::dashboardProjects(now));
    // Watches only after the list is in, so that changes from loading are not counted.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    clock.advance(9s);
    EXPECT_EQ(changes.count(), 0);
    clock.advance(1s);
    EXPECT_EQ(changes.count(), 1);
    clock.advance(50s);
    EXPECT_EQ(changes.count(), 6);
    EXPECT_EQ(model.data(model.index(1), VellixDashboardPageModel::LastCheckRole).toString(),
        QStringLiteral("Last check: 1min ago\n"));
    // Counted relative to what is already waiting, because the first model's timer is still
    // running. The second model adds one and must take it back when destroyed, or the clock would
    // later call into a model that is gone.
    const int pending = clock.pendingTimerCount();
    {
        VellixDashboardPageModel gone({ &cubit, navigator, &clock });
        EXPECT_EQ(clock.pendingTimerCount(), pending + 1);
    }
    EXPECT_EQ(clock.pendingTimerCount(), pending) << "the page's timer ends with it";
}

// Stands in for the user at the save dialog: it notes the suggested name and gives the prepared
// answer at once. Without an answer it acts as a cancelled dialog.
class FakeSaveDialog : public ISaveFileDialog
{
public:
    QCoro::Task<std::optional<QString>> askSavePath(QString suggestedName) override
    {
        asked.append(suggestedName);
        return ready(answer);
    }
    // Takes the value by copy, so it lives in the coroutine's own frame and a later change of the
    // answer cannot reach a task already started.
    static QCoro::Task<std::optional<QString>> ready(std::optional<QString> value)
    {
        co_return value;
    }
    QStringList asked;
    std::optional<QString> answer;
};

// The sample list is added before any model exists, so each model made here finds its rows at
// once. The shared data is declared above the cubit because the cubit's repository is built from
// it.
class VellixMissingFilesPageModelTest : public ::testing::Test
{
protected:
    VellixMissingFilesPageModelTest()
    {
        shared->missing[QStringLiteral("p1")].add(test_support::missingFileSamples());
    }
    // Passing a dialog keeps the model from making one of its own for the page. There is no
    // navigator, as none of these tests closes the page.
    std::unique_ptr<VellixMissingFilesPageModel> make()
    {
        return std::make_unique<VellixMissingFilesPageModel>(
            VellixMissingFilesPageModel::Sources { QStringLiteral("p1"), &cubit, dialog, nullptr });
    }
    // Numbers are read as text too, so a count of 3 compares as "3".
    QString cell(VellixMissingFilesPageModel &m, int row, int role)
    {
        return m.data(m.index(row), role).toString();
    }
    // Runs the queued work (the detached ignore and save tasks).
    void drain()
    {
        // A resumed task may queue further work, so one pass could stop halfway. Twenty passes
        // give such chains room without waiting on real time.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<test_support::FakeVellixRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixRepository::Shared>();
    VellixMissingFilesCubit cubit { QStringLiteral("p1"),
        std::make_unique<test_support::FakeVellixRepository>(shared) };
    std::shared_ptr<FakeSaveDialog> dialog = std::make_shared<FakeSaveDialog>();
};

TEST_F(VellixMissingFilesPageModelTest, TheGridsCells)
{
    auto model = make();
    EXPECT_EQ(model->title(), QStringLiteral("Missing files for project p1"));
    EXPECT_FALSE(model->loading());
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(cell(*model, 4, VellixMissingFilesPageModel::FileNameRole),
        QStringLiteral("Sound/Day 1, Scene 4.wav"));
    EXPECT_EQ(
        cell(*model, 4, VellixMissingFilesPageModel::FileSizeRole), QStringLiteral("52.4 MB"));
    EXPECT_EQ(cell(*model, 3, VellixMissingFilesPageModel::BackupCountRole), QStringLiteral("3"))
        << "every listed id";
    // An id listed twice is shown twice, in line with the count of 3 above.
    EXPECT_EQ(cell(*model, 3, VellixMissingFilesPageModel::BackupDestinationsRole),
        QStringLiteral("MASTER-01\nMASTER-01\nSHUTTLE-07"));
    // The second id cannot be decoded and is shown unchanged, without spoiling the line before it.
    EXPECT_EQ(cell(*model, 4, VellixMissingFilesPageModel::BackupDestinationsRole),
        QStringLiteral("MASTER-01\nnot base64!"));
    const QVariantList columns = model->columns();
    ASSERT_EQ(columns.size(), 4);
    // Each column starts with an operator that fits its kind, so a filter text works before an
    // operator is chosen.
    EXPECT_EQ(columns.at(0).toMap().value(QStringLiteral("operator")).toString(),
        QStringLiteral("contains"));
    EXPECT_EQ(columns.at(1).toMap().value(QStringLiteral("operator")).toString(),
        QStringLiteral("greater than"));
    EXPECT_EQ(columns.at(3).toMap().value(QStringLiteral("title")).toString(),
        QStringLiteral("Backup Destinations"));
}

TEST_F(VellixMissingFilesPageModelTest, TappingTicksAndUnticksTheSelectedRowsTogether)
{
    auto model = make();
    model->select({ 1, 2 });
    EXPECT_EQ(model->tickedCount(), 2);
    // Row 2 is ticked and row 3 is not, so both end up ticked. Row 1 is not part of the selection
    // and keeps its tick, which makes three.
    model->select({ 2, 3 }); // not all ticked: all of them ticked
    EXPECT_EQ(model->tickedCount(), 3);
    model->select({ 1, 2, 3 }); // all ticked: all unticked
    EXPECT_EQ(model->tickedCount(), 0);
    model->tickAll(true);
    EXPECT_TRUE(model->allTicked());
    model->setTicked(0, false);
    EXPECT_FALSE(model->allTicked());
}

TEST_F(VellixMissingFilesPageModelTest, FiltersNarrowTheRowsAndTheTicksThatCount)
{
    auto model = make();
    model->setFilter(QStringLiteral("file_size"), QStringLiteral("1000000000"));
    EXPECT_EQ(model->rowCount(), 2) << "greater than, in bytes";
    // Changing the operator alone filters again with the text already set. The two results, 2 and
    // 3, add up to the five samples, so no file has exactly the limit's size.
    model->setFilterOperator(QStringLiteral("file_size"), QStringLiteral("less than"));
    EXPECT_EQ(model->rowCount(), 3);
    // An empty text removes this filter. Otherwise the next one would only search among the files
    // it let through.
    model->setFilter(QStringLiteral("file_size"), QString());
    // The filter looks at the decoded destinations as the cell shows them, not at the stored ids.
    model->setFilter(QStringLiteral("backup_destinations"), QStringLiteral("shuttle"));
    EXPECT_EQ(model->rowCount(), 2) << "contains, ignoring case";
    model->tickAll(true);
    // A key is the name, a hyphen and the size in bytes, not the rounded size shown in the grid.
    EXPECT_EQ(model->tickedKeys(),
        (QStringList { QStringLiteral("A001C003_240501_R1AB.mov-1180000000"),
            QStringLiteral("Interview \"take 2\".mov-3400000000") }));
}

TEST_F(VellixMissingFilesPageModelTest, IgnoringAsksFirstAndUsesTheRawSizes)
{
    auto model = make();
    model->handleSelected();
    EXPECT_FALSE(model->confirming()) << "nothing ticked: nothing happens";
    // The last row is ticked before the first, so the keys checked below can only be in the grid's
    // order if the model sorts them.
    model->select({ 4 });
    model->select({ 0 });
    model->handleSelected();
    ASSERT_TRUE(model->confirming());
    EXPECT_EQ(model->confirmTitle(), QStringLiteral("Ignore 2 selected files"));
    EXPECT_EQ(model->confirmMessage(),
        QStringLiteral("2 files will be ignored. Do you want to continue?"));
    model->cancelIgnore();
    EXPECT_TRUE(shared->ignored.isEmpty());
    // Nothing is ticked again after the cancel: the confirmation opens from the ticks that were
    // kept.
    model->handleSelected();
    model->confirmIgnore();
    drain();
    ASSERT_EQ(shared->ignored.size(), 1);
    EXPECT_EQ(shared->ignored.first().first, QStringLiteral("p1"));
    EXPECT_EQ(shared->ignored.first().second,
        (QStringList { QStringLiteral("=Notes+Day1.txt-2048"),
            QStringLiteral("Sound/Day 1, Scene 4.wav-52400000") }))
        << "in the grid's order";
    EXPECT_EQ(model->rowCount(), 5) << "the ignored files stay until the page opens again";
    EXPECT_TRUE(model->notice().isEmpty());

    // From here the fake refuses to ignore. The second round relies on the ticks outliving the
    // first success, as no row is selected again.
    shared->ignoreFailure = QStringLiteral("permission-denied");
    model->handleSelected();
    model->confirmIgnore();
    drain();
    EXPECT_TRUE(model->notice().startsWith(QStringLiteral("Could not ignore the files: ")))
        << model->notice().toStdString();
}

TEST_F(VellixMissingFilesPageModelTest, TheCsvGoesThroughTheSaveDialog)
{
    QTemporaryDir dir;
    auto model = make();
    // Cancelled: nothing is written.
    model->downloadSelected();
    drain();
    // The dialog is asked even though nothing is ticked. It has no answer yet, which counts as
    // cancelled.
    EXPECT_EQ(dialog->asked, QStringList { QStringLiteral("missing_files.csv") });

    // Nothing ticked: the first line alone.
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    dialog->answer = path;
    QSignalSpy saved(model.get(), &VellixMissingFilesPageModel::saved);
    model->downloadSelected();
    drain();
    ASSERT_EQ(saved.count(), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The heading has no line break after it, since breaks stand between lines and not at the end.
    EXPECT_EQ(f.readAll(), QByteArray("name, size"));
    f.close();

    model->select({ 0, 3, 4 });
    EXPECT_EQ(model->tickedCount(), 3);
    model->downloadSelected();
    drain();
    EXPECT_EQ(saved.count(), 2) << model->notice().toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A name that begins with an equals sign gets an apostrophe in front, so a spreadsheet reads
    // it as text and not as a formula. Names with a comma or a quote are wrapped in quotes, with
    // inner quotes doubled. The whole content is compared, so the earlier file must have been
    // replaced and not added to.
    EXPECT_EQ(f.readAll(),
        QByteArray(
            "name, size\n'=Notes+Day1.txt,2048\n\"Interview \"\"take 2\"\".mov\",3400000000\n"
            "\"Sound/Day 1, Scene 4.wav\",52400000"));

    // The folder does not exist and is not created, so the write fails and the path's error has to
    // reach the notice.
    dialog->answer = dir.filePath(QStringLiteral("missing/folder/out.csv"));
    model->downloadSelected();
    drain();
    EXPECT_TRUE(model->notice().startsWith(QStringLiteral("Could not write ")))
        << model->notice().toStdString();
}

} // namespace
} // namespace kestrane::vellix
