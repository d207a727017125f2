/*
 * Tests the three-copies rule first through plain functions on hand-made lists, then through a
 * VellixCubit fed by fakes. The function tests pass destinations and files to combineBackups, hand
 * its result to evaluateBackups and read ids or names from the state. The cubit tests choose a
 * project, push lists into the shared fake and look at the state right after each push, so they
 * need fakes that deliver at once. Both groups measure report ages from kNow, where the fake clock
 * also starts, which lets a case sit exactly on the validity limit.
 */
#include "features/vellix/vellix_cubit.h"

#include "features/vellix/testing/backup_samples.h"
#include "features/vellix/testing/fake_vellix_repositories.h"
#include "repositories/testing/fake_project_clips.h"
#include "utils/record_reader.h"

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

using namespace std::chrono_literals;
using test_support::destination;
using test_support::file;
using test_support::idsOf;
using test_support::namesOf;

// The fixed "now" of these tests. Passing it in, or starting the fake clock at it, keeps the age
// cases independent of the real date.
const utils::DateTime kNow = utils::DateTime::utc(2024, 5, 3, 12, 0, 0, 0, 0);

// A positive age gives a moment before kNow and a negative one a moment after it: ago(1h) is 11:00
// on 3 May, ago(-24h) is 12:00 on 4 May.
utils::DateTime ago(std::chrono::microseconds age)
{
    return kNow.addMicroseconds(-age.count());
}

// The map has no "backupDestinations" key, and reading it must still succeed with an empty list.
// The other three keys are present, and the table below spoils each of them in turn.
TEST(VellixCheckTest, FileRecordsReadAndWriteTheirKeys)
{
    const QVariantMap map { { QStringLiteral("name"), QStringLiteral("A001.mov") },
        { QStringLiteral("size"), qint64(1024) },
        { QStringLiteral("backupIds"), QStringList { QStringLiteral("d1") } } };
    const FileInfo f = FileInfo::fromJson(map);
    EXPECT_EQ(f.toString(), QStringLiteral("FileInfo{name: A001.mov, size: 1024}"));
    EXPECT_TRUE(f.backupDestinations().isEmpty());
    // Compares the ids rather than the two records, since a record read back is a new one and
    // would be unequal by identity.
    EXPECT_EQ(FileInfo::fromJson(f.toJson()).backupIds(), f.backupIds());
    EXPECT_NE(FileInfo::fromJson(map), FileInfo::fromJson(map)) << "files compare by identity";

    // One value of an unacceptable type per key: a null name, a fractional size, a number among
    // the id strings, and a string where a destination record belongs.
    struct Bad {
        const char *key;
        QVariant value;
    } bad[] = { { "name", QVariant() }, { "size", 1.5 }, { "backupIds", QVariantList { 1 } },
        { "backupDestinations", QVariantList { QStringLiteral("d1") } } };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.key);
        QVariantMap broken = map;
        // Replaces the value of a key that the map has and adds "backupDestinations", which it
        // lacks, so each round breaks exactly one key of a fresh copy.
        broken.insert(QLatin1String(b.key), b.value);
        try {
            FileInfo::fromJson(broken);
            // Reached when fromJson accepts the broken map. The failure doesn't end the test, so
            // the remaining keys are still tried.
            ADD_FAILURE() << "read";
        } catch (const utils::RecordReadError &e) {
            EXPECT_EQ(e.record(), QStringLiteral("FileInfo"));
            EXPECT_EQ(e.key(), QLatin1String(b.key));
        }
    }
}

// Which files lack backups, and the state that follows, for the lists of both collections.
TEST(VellixCheckTest, TheStateTable)
{
    // The names sort opposite to the ids: "LTO C" (d3), "Master A" (d2), "Shuttle B" (d1). A state
    // that kept the order of the input would therefore fail the cases that expect d3, d2, d1.
    const auto d1 = destination(QStringLiteral("d1"), QStringLiteral("Shuttle B"), ago(1h));
    const auto d2 = destination(QStringLiteral("d2"), QStringLiteral("Master A"), ago(1h));
    const auto d3 = destination(QStringLiteral("d3"), QStringLiteral("LTO C"), ago(1h));
    const QStringList all { QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3") };
    // A row's lacking list is compared for "bad" alone, while destinationIds is compared for both
    // kinds. Note the difference between two good rows: with no files at all the destinations are
    // dropped too, but with nothing except agent files d1 stays in the state.
    struct Case {
        const char *name;
        QList<BackupDestination> destinations;
        QList<FileInfo> files;
        const char *kind; // "good" or "bad"
        QStringList lacking;
        QStringList destinationIds;
    } cases[] = {
        { "no files, no destinations", {}, {}, "good", {}, {} },
        { "no files", { d1, d2, d3 }, {}, "good", {}, {} },
        { "files without destinations lack every backup", {},
            { file(QStringLiteral("b.mov"), all), file(QStringLiteral("a.mov"), {}) }, "bad",
            { QStringLiteral("a.mov"), QStringLiteral("b.mov") }, {} },
        { "enough", { d1, d2, d3 }, { file(QStringLiteral("a.mov"), all) }, "good", {},
            { QStringLiteral("d3"), QStringLiteral("d2"), QStringLiteral("d1") } },
        { "too few", { d1, d2, d3 },
            { file(QStringLiteral("z.mov"), { QStringLiteral("d1"), QStringLiteral("d2") }),
                file(QStringLiteral("a.mov"), all),
                file(QStringLiteral("m.mov"), { QStringLiteral("d3") }) },
            "bad", { QStringLiteral("m.mov"), QStringLiteral("z.mov") },
            { QStringLiteral("d3"), QStringLiteral("d2"), QStringLiteral("d1") } },
        { "the same destination listed twice counts once", { d1, d2, d3 },
            { file(QStringLiteral("a.mov"),
                { QStringLiteral("d1"), QStringLiteral("d1"), QStringLiteral("d2") }) },
            "bad", { QStringLiteral("a.mov") },
            { QStringLiteral("d3"), QStringLiteral("d2"), QStringLiteral("d1") } },
        { "an id that names no destination gives nothing", { d1, d2 },
            { file(QStringLiteral("a.mov"), all) }, "bad", { QStringLiteral("a.mov") },
            { QStringLiteral("d2"), QStringLiteral("d1") } },
        { "agent files are not judged", { d1 },
            { file(QStringLiteral("file_list-2024.txt"), {}),
                file(QStringLiteral("quorvane.toml.bak"), {}), file(QStringLiteral("day.mhl"), {}),
                file(QStringLiteral("x.pfncopy"), {}), file(QStringLiteral("rsync_log-1"), {}),
                file(QStringLiteral("fseventsd-uuid"), {}) },
            "good", {}, { QStringLiteral("d1") } },
        { "endings are case-sensitive", { d1 }, { file(QStringLiteral("DAY.MHL"), {}) }, "bad",
            { QStringLiteral("DAY.MHL") }, { QStringLiteral("d1") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VellixState state = evaluateBackups(combineBackups(c.destinations, c.files, kNow));
        if (QLatin1String(c.kind) == QLatin1String("good")) {
            // Must be an ASSERT: the next line dereferences what as() returns, which needs the
            // state to be of that kind. A failure here ends the whole table, not just this row.
            ASSERT_TRUE(state.is<VellixState::Good>()) << state.toString().toStdString();
            EXPECT_EQ(idsOf(state.as<VellixState::Good>()->destinations), c.destinationIds);
        } else {
            ASSERT_TRUE(state.is<VellixState::Bad>()) << state.toString().toStdString();
            EXPECT_EQ(namesOf(state.as<VellixState::Bad>()->files), c.lacking);
            EXPECT_EQ(idsOf(state.as<VellixState::Bad>()->destinations), c.destinationIds);
        }
    }
}

// A report counts for less than 365 days; a disabled destination never counts; a report dated
// after now counts.
TEST(VellixCheckTest, WhichDestinationsCount)
{
    // 365 × 86,400 s = 31,536,000 s, held in microseconds so that a row can lie a single
    // microsecond inside the limit. The limit itself is already too old.
    const std::chrono::microseconds year = 31536000s;
    struct Case {
        const char *name;
        std::chrono::microseconds age;
        bool enabled;
        bool counts;
    } cases[] = {
        { "365 days to the microsecond", year, true, false },
        { "one microsecond younger", year - 1us, true, true },
        { "one second younger", year - 1s, true, true },
        { "one second older", year + 1s, true, false },
        { "fresh but disabled", 1s, false, false },
        { "dated a day after now", -24h, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = destination(QStringLiteral("d"), QStringLiteral("D"), ago(c.age), c.enabled);
        EXPECT_EQ(destinationCounts(d, kNow), c.counts);
        // With two fresh copies besides it, the file is fine exactly when it counts.
        const auto f1 = destination(QStringLiteral("f1"), QStringLiteral("F1"), ago(1s));
        const auto f2 = destination(QStringLiteral("f2"), QStringLiteral("F2"), ago(1s));
        // f1 and f2 give two copies that count, one short of kMinimalBackups. The destination
        // under test thus decides the result: 2 + 1 = 3 is good, 2 + 0 is bad.
        const VellixState state = evaluateBackups(combineBackups({ d, f1, f2 },
            { file(QStringLiteral("a.mov"),
                { QStringLiteral("d"), QStringLiteral("f1"), QStringLiteral("f2") }) },
            kNow));
        EXPECT_EQ(state.is<VellixState::Good>(), c.counts) << state.toString().toStdString();
    }
}

// The ids are d3, d1, d2 and d1 is 400 days old, so d3, d2 must remain. Sorting by name (A, B) or
// following the destination list would give d2, d3 instead, so the expected order can come from
// backupIds alone.
TEST(VellixCheckTest, TheFilesKeepTheDestinationsThatCountInTheOrderOfTheirIds)
{
    const auto old = destination(QStringLiteral("d1"), QStringLiteral("Old"), ago(400 * 24h));
    const auto a = destination(QStringLiteral("d2"), QStringLiteral("A"), ago(1h));
    const auto b = destination(QStringLiteral("d3"), QStringLiteral("B"), ago(1h));
    const FileInfo reported = file(QStringLiteral("a.mov"),
        { QStringLiteral("d3"), QStringLiteral("d1"), QStringLiteral("d2") });
    const BackupCheck check = combineBackups({ old, a, b }, { reported }, kNow);
    // Stops the test before first() is called, which must not happen on an empty list.
    ASSERT_EQ(check.files.size(), 1);
    EXPECT_EQ(idsOf(check.files.first().backupDestinations()),
        (QStringList { QStringLiteral("d3"), QStringLiteral("d2") }));
    EXPECT_TRUE(reported.backupDestinations().isEmpty()) << "the reported record stays as it was";
}

// Gives each test a signed-in user, a current project that can be switched, and a cubit on fake
// lists. The cubit is a local of the test, so it is destroyed before the clock, the current
// project and the fake data that it uses.
class VellixCubitTest : public ::testing::Test
{
protected:
    // Starting the clock at kNow makes an age given to ago() the same age that the cubit sees,
    // until a test advances the clock.
    VellixCubitTest()
        : clock(async::toTimePoint(kNow.toQDateTime()))
    {
        current.setCurrentUserId(QStringLiteral("u1"));
    }
    // Sets the id first and then has the fake deliver that project. An empty id names no project,
    // so there is nothing to deliver.
    void choose(const QString &id)
    {
        current.setCurrentProjectId(id);
        if (!id.isEmpty())
            projects.deliver(id);
    }
    // The cubit takes ownership of the repository, so the test reaches its lists through shared
    // afterwards. The clock is merely borrowed and must outlive the cubit.
    std::unique_ptr<VellixCubit> make()
    {
        return std::make_unique<VellixCubit>(
            current, std::make_unique<test_support::FakeVellixRepository>(shared), &clock);
    }
    // Pushes the destinations before the files. For a project that has reported nothing yet, the
    // state therefore changes on the second push, when both lists are there.
    void report(const QString &project, QList<BackupDestination> d, QList<FileInfo> f)
    {
        shared->destinations[project].add(d);
        shared->files[project].add(f);
    }

    async::FakeClock clock;
    // Declared before current, which is built from it and so needs it to exist first and to be
    // destroyed later.
    test_support::ChosenProjectFake projects;
    change_notifiers::CurrentProject current { projects };
    std::shared_ptr<test_support::FakeVellixRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixRepository::Shared>();
};

TEST_F(VellixCubitTest, FollowsTheCurrentProjectAndJudgesOnceBothListsCame)
{
    // The project is chosen before the cubit exists, so the id checked below must have been picked
    // up by the constructor and not by a later notice.
    choose(QStringLiteral("p1"));
    auto cubit = make();
    EXPECT_EQ(cubit->projectId(), QStringLiteral("p1"));
    EXPECT_TRUE(cubit->state().is<VellixState::Initial>());
    const auto d = destination(QStringLiteral("d1"), QStringLiteral("D"), ago(1h));
    shared->destinations[QStringLiteral("p1")].add({ d });
    EXPECT_TRUE(cubit->state().is<VellixState::Initial>()) << "the files have not come yet";
    shared->files[QStringLiteral("p1")].add(
        { file(QStringLiteral("a.mov"), { QStringLiteral("d1") }) });
    // One destination counts and three are needed, so the first judgement is bad.
    ASSERT_TRUE(cubit->state().is<VellixState::Bad>());
    // A new report of either side is judged with the latest list of the other.
    const auto d2 = destination(QStringLiteral("d2"), QStringLiteral("E"), ago(1h));
    const auto d3 = destination(QStringLiteral("d3"), QStringLiteral("F"), ago(1h));
    // Three destinations are now known, but the latest file list still names d1 alone. The file
    // keeps one copy and the state stays bad until the files are reported again with all three
    // ids.
    shared->destinations[QStringLiteral("p1")].add({ d, d2, d3 });
    EXPECT_TRUE(cubit->state().is<VellixState::Bad>());
    shared->files[QStringLiteral("p1")].add({ file(QStringLiteral("a.mov"),
        { QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3") }) });
    EXPECT_TRUE(cubit->state().is<VellixState::Good>()) << cubit->state().toString().toStdString();
    EXPECT_EQ(cubit->destinations().size(), 3);
    EXPECT_EQ(cubit->files().size(), 1);
}

TEST_F(VellixCubitTest, TheCheckRunsOnTheClocksTimeAtEachReport)
{
    choose(QStringLiteral("p1"));
    auto cubit = make();
    // One second short of 365 days old at the start, so all three destinations still count in the
    // first check.
    const utils::DateTime reported = ago(31536000s - 1s);
    QList<BackupDestination> three;
    for (const char *id : { "d1", "d2", "d3" })
        three.append(destination(QLatin1String(id), QLatin1String(id), reported));
    report(QStringLiteral("p1"), three,
        { file(QStringLiteral("a.mov"),
            { QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3") }) });
    EXPECT_TRUE(cubit->state().is<VellixState::Good>());
    clock.advance(1s); // now the reports are 365 days old
    // The same file record contents are sent again and no destination has changed, so the passing
    // of one second is what turns the result: the age is now exactly 365 days, which is no longer
    // less than the limit.
    shared->files[QStringLiteral("p1")].add({ file(QStringLiteral("a.mov"),
        { QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3") }) });
    EXPECT_TRUE(cubit->state().is<VellixState::Bad>());
}

TEST_F(VellixCubitTest, SwitchingProjectsRestartsAndAnEmptyIdKeepsTheState)
{
    choose(QStringLiteral("p1"));
    auto cubit = make();
    // A file with no destinations gives bad, while p2 below reports two empty lists and gives
    // good. The differing results show which project the state belongs to.
    report(QStringLiteral("p1"), {}, { file(QStringLiteral("a.mov"), {}) });
    ASSERT_TRUE(cubit->state().is<VellixState::Bad>());

    choose(QStringLiteral("p2"));
    EXPECT_EQ(cubit->projectId(), QStringLiteral("p2"));
    EXPECT_FALSE(shared->files[QStringLiteral("p1")].hasListener()) << "p1 is no longer followed";
    report(QStringLiteral("p2"), {}, {});
    EXPECT_TRUE(cubit->state().is<VellixState::Good>());

    // Clearing the current project is not a switch: the id, the state and the subscription of p2
    // must all survive it.
    current.setCurrentProjectId(QString());
    EXPECT_EQ(cubit->projectId(), QStringLiteral("p2"));
    EXPECT_TRUE(cubit->state().is<VellixState::Good>());
    EXPECT_TRUE(shared->files[QStringLiteral("p2")].hasListener()) << "the check of p2 runs on";

    choose(QStringLiteral("p1"));
    EXPECT_EQ(cubit->projectId(), QStringLiteral("p1"));
    EXPECT_FALSE(shared->files[QStringLiteral("p2")].hasListener());
    // The file has another name than in the first report for p1, so a state left over from that
    // time can't pass.
    report(QStringLiteral("p1"), {}, { file(QStringLiteral("b.mov"), {}) });
    EXPECT_EQ(namesOf(cubit->state().as<VellixState::Bad>()->files),
        QStringList { QStringLiteral("b.mov") });

    // Closing must release both lists; the sum is taken over the files and the destinations of all
    // projects.
    cubit->close();
    EXPECT_EQ(shared->files.listened() + shared->destinations.listened(), 0);
}

TEST_F(VellixCubitTest, StatesCompareTheirRecordsByIdentity)
{
    const auto d = destination(QStringLiteral("d1"), QStringLiteral("D"), ago(1h));
    const FileInfo f = file(QStringLiteral("a.mov"), {});
    // Both states hold the same records d and f and are equal. The next comparison swaps f for a
    // new record with the same name, which is enough to make the states differ.
    EXPECT_EQ(VellixState::bad({ d }, { f }), VellixState::bad({ d }, { f }));
    EXPECT_NE(VellixState::bad({ d }, { f }),
        VellixState::bad({ d }, { file(QStringLiteral("a.mov"), {}) }));
    // A good result without destinations is still a result and must not be taken for the state
    // before the first check.
    EXPECT_NE(VellixState::good({}), VellixState::initial());
    EXPECT_EQ(
        VellixState::good({}).toString(), QStringLiteral("VellixState.good(destinations: [])"));
    EXPECT_EQ(VellixState::bad({}, { f }).toString(),
        QStringLiteral(
            "VellixState.bad(destinations: [], files: [FileInfo{name: a.mov, size: 1024}])"));
}

} // namespace
} // namespace kestrane::vellix
