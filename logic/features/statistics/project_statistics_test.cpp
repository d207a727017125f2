// The viewing statistics: the fold of the records into the summary, which records each load
// reads (a view still running is counted whole), the summary document and its versions, the
// texts of the totals and the charts, and the page's face over fakes.

#include "features/statistics/project_statistics_model.h"

#include "async/testing/run_task.h"
#include "async/testing/run_to_end.h"
#include "features/statistics/testing/statistics_sources_fake.h"
#include "features/statistics/testing/views_store_fake.h"
#include "features/users/testing/fake_members_repository.h"
#include "repositories/testing/cloud_test.h"
#include "repositories/testing/fake_project_clips.h"
#include "utils/record_reader.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace kestrane::statistics
{
namespace
{

using firebase::Timestamp;

const qint64 kDay = 1681300800; // 2023-04-12T12:00:00Z

// The key under which the summary keeps a day: local midnight as ISO text without a zone. It is
// computed in the machine's zone, so the expectations move with it.
QString dayOf(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime)
               .date()
               .toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral("T00:00:00.000");
}

// Runs one load of the summary to its end. An error inside the task is thrown again here, so the
// calling test fails with the original exception instead of reading a missing value.
ViewsCache update(test_support::ViewsStoreFake &store, const QString &projectId = QStringLiteral("p1"))
{
    auto outcome = kestrane::test_support::runTask(updateCache(store, projectId));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return *outcome.value;
}

// Sums one viewer's seconds over the days; a viewer without an entry gives 0, since value() then
// returns an empty container.
qint64 secondsOf(const ViewsCache &cache, const QString &user)
{
    qint64 s = 0;
    for (qint64 v : cache.cache.value(user))
        s += v;
    return s;
}

// Each record here stands for 5 played seconds, the fake's default, and a running view adds
// further records with the same start but a later write time. Searching by start alone would miss
// those, so the summary remembers two marks: the latest start and the latest write time.
TEST(ViewingStatistics, AViewStillRunningIsCountedWholeByLaterLoads)
{
    test_support::ViewsStoreFake store;
    // View A starts at 12:00, view B at 12:01; both are running.
    store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, kDay + 5);
    store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, kDay + 10);
    store.add(QStringLiteral("p1"), QStringLiteral("ben"), kDay + 60, kDay + 65);
    ViewsCache first = update(store);
    EXPECT_EQ(secondsOf(first, QStringLiteral("anna")), 10);
    EXPECT_EQ(secondsOf(first, QStringLiteral("ben")), 5);
    // maxDate is the latest start, ben's at 60 seconds; loggedAtMark is the latest write, ben's at
    // 65.
    EXPECT_EQ(first.maxDate, (Timestamp { kDay + 60, 0 }));
    EXPECT_EQ(first.loggedAtMark, (Timestamp { kDay + 65, 0 }));
    EXPECT_EQ(store.reads, 3);

    // Both views go on: their new records carry starts at or before the latest counted one.
    store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, kDay + 70);
    store.add(QStringLiteral("p1"), QStringLiteral("ben"), kDay + 60, kDay + 70);
    store.add(QStringLiteral("p1"), QStringLiteral("ben"), kDay + 60, kDay + 75);
    const ViewsCache second = update(store);
    EXPECT_EQ(secondsOf(second, QStringLiteral("anna")), 15);
    EXPECT_EQ(secondsOf(second, QStringLiteral("ben")), 15);
    EXPECT_EQ(store.reads, 6) << "only the three new records were read";

    // Nothing new: the same summary is written again.
    const QVariantMap written = store.caches.value(QStringLiteral("p1"));
    const ViewsCache third = update(store);
    EXPECT_EQ(store.caches.value(QStringLiteral("p1")), written);
    EXPECT_EQ(third.maxDate, second.maxDate);
    // A load without new records still writes the summary, hence three writes for three loads,
    // while the reads stay at 6.
    EXPECT_EQ(store.writes, 3);
    EXPECT_EQ(store.reads, 6);
}

// The given summary claims 100 seconds for anna, while the store holds two records of 5. A result
// of 10 therefore shows that the summary was dropped and all records were read; 105 shows that it
// was kept and just the record written after the mark was added.
TEST(ViewingStatistics, WhichSummariesAreTakenAndWhenAllRecordsAreReadAgain)
{
    struct Case {
        const char *name;
        std::optional<QVariantMap> document;
        qint64 expected; // anna's seconds after the load
    };
    const QVariantMap counted { { QStringLiteral("anna"),
        QVariantMap { { dayOf(kDay), qint64(100) } } } };
    // The mark equals the first record's write time, so that record counts as already included and
    // the one written at kDay + 10 does not.
    const QVariant mark = QVariant::fromValue(Timestamp { kDay + 5, 0 });
    const QVariant start = QVariant::fromValue(Timestamp { kDay, 0 });
    const Case cases[] = {
        { "no summary: every record", std::nullopt, 10 },
        { "version 0: rebuilt",
            QVariantMap { { QStringLiteral("version"), 0 }, { QStringLiteral("cache"), counted },
                { QStringLiteral("maxDate"), start }, { QStringLiteral("loggedAtMark"), mark } },
            10 },
        { "no version: rebuilt",
            QVariantMap { { QStringLiteral("cache"), counted }, { QStringLiteral("maxDate"), start },
                { QStringLiteral("loggedAtMark"), mark } },
            10 },
        { "an older writer's summary without the write-time mark: rebuilt",
            QVariantMap { { QStringLiteral("version"), 0.1 }, { QStringLiteral("cache"), counted },
                { QStringLiteral("maxDate"), start } },
            10 },
        { "unreadable: rebuilt",
            QVariantMap { { QStringLiteral("version"), 0.1 },
                { QStringLiteral("cache"), QStringLiteral("x") }, { QStringLiteral("maxDate"), start } },
            10 },
        { "a summary of this version: the records after it",
            QVariantMap { { QStringLiteral("version"), 0.1 }, { QStringLiteral("cache"), counted },
                { QStringLiteral("maxDate"), start }, { QStringLiteral("loggedAtMark"), mark } },
            105 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ViewsStoreFake store;
        store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, kDay + 5);
        store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, kDay + 10);
        if (c.document)
            store.caches.insert(QStringLiteral("p1"), *c.document);
        const ViewsCache cache = update(store);
        EXPECT_EQ(secondsOf(cache, QStringLiteral("anna")), c.expected);
        const QVariantMap written = store.caches.value(QStringLiteral("p1"));
        EXPECT_EQ(written.value(QStringLiteral("version")).toDouble(), 0.1);
        EXPECT_EQ(written.value(QStringLiteral("cache")).toMap().value(QStringLiteral("anna"))
                      .toMap()
                      .value(dayOf(kDay))
                      .toLongLong(),
            c.expected);
        EXPECT_EQ(written.value(QStringLiteral("maxDate")).value<Timestamp>(), (Timestamp { kDay, 0 }));
    }
}

// A record without a write time can be found just by a start later than maxDate, and one having
// both can match both searches, so the load must not count it twice.
TEST(ViewingStatistics, RecordsOfWritersWithoutAWriteTimeAreFoundByTheirStart)
{
    test_support::ViewsStoreFake store;
    store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, std::nullopt);
    store.add(QStringLiteral("p1"), QStringLiteral("anna"), kDay, std::nullopt);
    EXPECT_EQ(secondsOf(update(store), QStringLiteral("anna")), 10);
    // ben's first record has a start alone and 7 seconds; the second has a write time too and 5
    // seconds. Together 12, where counting the second twice would give 17.
    store.add(QStringLiteral("p1"), QStringLiteral("ben"), kDay + 100, std::nullopt, 7);
    store.add(QStringLiteral("p1"), QStringLiteral("ben"), kDay + 200, kDay + 201);
    const ViewsCache cache = update(store);
    EXPECT_EQ(secondsOf(cache, QStringLiteral("anna")), 10);
    EXPECT_EQ(secondsOf(cache, QStringLiteral("ben")), 12) << "the record found both ways counts once";
}

TEST(ViewingStatistics, DaysUsersTextsAndTheSizeLimit)
{
    ViewsCache cache;
    DayKeys days;
    // The third record has neither viewer nor seconds: it is kept under the empty user ID with 0
    // seconds. Day one sums to 5400 + 30 = 5430, day two to 7470.
    cache.fold({ ClipView { QStringLiteral("anna"), Timestamp { kDay, 0 }, 5400, std::nullopt },
                   ClipView { QStringLiteral("ben"), Timestamp { kDay, 0 }, 30, std::nullopt },
                   ClipView { std::nullopt, Timestamp { kDay + 86400, 0 }, std::nullopt,
                       std::nullopt },
                   ClipView { QStringLiteral("ben"), Timestamp { kDay + 86400, 0 }, 7470,
                       std::nullopt } },
        days);
    const QList<DailyStat> daily = dailyStats(cache);
    // In the order of first appearance: the record without a viewer ("") comes first.
    ASSERT_EQ(daily.size(), 2);
    EXPECT_EQ(daily[0].day, dayOf(kDay + 86400));
    EXPECT_EQ(daily[0].seconds, 7470);
    EXPECT_EQ(daily[1].day, dayOf(kDay));
    EXPECT_EQ(daily[1].seconds, 5430);
    const QList<UserStat> users = userStats(cache);
    ASSERT_EQ(users.size(), 3);
    // The largest sum comes first: ben with 30 + 7470 = 7500, then anna with 5400, then the record
    // without a viewer.
    EXPECT_EQ(users[0].userId, QStringLiteral("ben"));
    EXPECT_EQ(users[0].seconds, 7500);
    EXPECT_EQ(users[2].seconds, 0);

    // Hours come from whole minutes: 5430 seconds are 90 full minutes, so 1.5 and not 1.51, and 59
    // seconds give 0.0. 691200 seconds are eight days, written as a week and a day without the
    // empty units.
    struct Case {
        qint64 seconds;
        const char *text;
        double hours;
    } cases[] = { { 5430, "1h, 30min", 1.5 }, { 7500, "2h, 5min", 2.08 }, { 59, "0min", 0.0 },
        { 0, "0min", 0.0 }, { 691200, "1w, 1d", 192.0 } };
    for (const Case &c : cases) {
        EXPECT_EQ(minutesText(c.seconds), QLatin1String(c.text)) << c.seconds;
        EXPECT_DOUBLE_EQ(hoursOf(c.seconds), c.hours) << c.seconds;
    }

    const ClipView view = ClipView::fromJson({ { QStringLiteral("userId"), QStringLiteral("u1") },
        { QStringLiteral("startedAt"), QVariant::fromValue(Timestamp { kDay, 0 }) },
        { QStringLiteral("playedSeconds"), qint64(5) } });
    EXPECT_EQ(view.toString(),
        QStringLiteral("ClipView{userId: u1, startedAt: ")
            + QDateTime::fromSecsSinceEpoch(kDay, Qt::LocalTime)
                  .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
            + QStringLiteral(", playedSeconds: 5}"));
    EXPECT_THROW(ClipView::fromJson({ { QStringLiteral("startedAt"), QStringLiteral("today") } }),
        utils::RecordReadError);

    // A summary beyond the store's limit is kept in memory only.
    test_support::ViewsStoreFake store;
    // Each pair of user and day gets one record, so nothing folds together: 40,000 day entries
    // with keys of 23 characters each, 920,000 characters before any other content.
    for (int user = 0; user < 400; ++user)
        for (int day = 0; day < 100; ++day)
            store.add(QStringLiteral("p1"), QStringLiteral("user-%1").arg(user), kDay + day * 86400,
                kDay + day * 86400 + 1);
    // The appender is attached just around this load, so the count below covers its messages
    // alone.
    auto log = std::make_shared<test_support::RecordingAppender>();
    logging::Logger::root().addAppender(log);
    const ViewsCache big = update(store);
    logging::Logger::root().removeAppender(log);
    EXPECT_GT(big.documentBytes(), ViewsCache::kMaxDocumentBytes);
    EXPECT_EQ(store.writes, 0);
    EXPECT_EQ(log->count(QStringLiteral("ProjectStatisticsPage"), QStringLiteral("The viewing statistics of p1 are not kept")), 1);
}

// The three outcomes: a last name shortened to its initial, no last name and so neither blank nor
// dot, and an unknown ID.
TEST(ViewingStatistics, UserLabels)
{
    users::UserInfo anna;
    anna.id = QStringLiteral("a");
    anna.firstName = QStringLiteral("Anna");
    anna.lastName = QStringLiteral("Kowalski");
    users::UserInfo ben;
    ben.id = QStringLiteral("b");
    ben.firstName = QStringLiteral("Ben");
    EXPECT_EQ(userLabel({ anna, ben }, QStringLiteral("a")), QStringLiteral("Anna K."));
    EXPECT_EQ(userLabel({ anna, ben }, QStringLiteral("b")), QStringLiteral("Ben"));
    EXPECT_EQ(userLabel({ anna, ben }, QStringLiteral("gone")), QString());
}

// Gives the tests a model over fakes. sources() hands the fakes to the model, and the tests
// deliver data through them to move a suspended load on.
class StatisticsModelTest : public ::testing::Test, protected test_support::StatisticsSourcesFake
{
protected:
    browser::ClipWithDetails clip(double duration, qint64 mp4, qint64 original)
    {
        browser::ClipWithDetails c;
        c.name = QStringLiteral("c%1").arg(++made);
        c.duration = duration;
        c.mp4Size = mp4;
        c.fileSize = original;
        return c;
    }
    // Runs the event loop until the condition holds or five seconds pass; a suspended load can go
    // on while the loop runs.
    bool until(const std::function<bool()> &done)
    {
        return test_support::processEventsUntil(done, std::chrono::seconds(5));
    }

    int made = 0;
};

TEST_F(StatisticsModelTest, AnAdministratorSeesTheTotalsAndBars)
{
    store->add(QStringLiteral("p1"), QStringLiteral("a"), kDay, kDay + 1, 5430);
    store->add(QStringLiteral("p1"), QStringLiteral("gone"), kDay, kDay + 2, 2070);
    // The permission must be set before the model exists, because its constructor starts the load,
    // which runs up to its first wait at once; busy() is therefore true right away.
    choose({ users::Permission::admin });
    ProjectStatisticsModel model(sources());
    EXPECT_TRUE(model.busy());
    // The clips are asked for after the summary is updated, so the test waits for the listener
    // before delivering them.
    ASSERT_TRUE(until([&] { return clips.details(QStringLiteral("p1")).hasListener(); }));
    clips.details(QStringLiteral("p1"))
        .add({ clip(3600.4, 1000, 2000000), clip(3899.3, 234, 1000000) });
    ASSERT_TRUE(until([&] { return !model.busy(); }));
    EXPECT_EQ(model.errorText(), QString());
    // 5430 + 2070 = 7500 seconds viewed; the clips' 3600.4 + 3899.3 rounds to 7500 as well. The
    // sizes add up to 1234 and 3,000,000 bytes, shown in decimal units.
    EXPECT_EQ(model.totalViewed(), QStringLiteral("2h, 5min"));
    EXPECT_EQ(model.totalDuration(), QStringLiteral("2h, 5min"));
    EXPECT_EQ(model.totalOnline(), QStringLiteral("1.23 kB"));
    EXPECT_EQ(model.totalOriginal(), QStringLiteral("3.00 MB"));
    ASSERT_EQ(model.dailyBars().size(), 1);
    EXPECT_DOUBLE_EQ(model.dailyBars()[0].toMap().value(QStringLiteral("hours")).toDouble(), 2.08);

    // The member list arrives after the load has ended, and the labels follow without another
    // load.
    users::UserInfo anna;
    anna.id = QStringLiteral("a");
    anna.firstName = QStringLiteral("Anna");
    anna.lastName = QStringLiteral("Kowalski");
    members.members(QStringLiteral("p1")).add({ anna });
    const QVariantList bars = model.userBars();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0].toMap().value(QStringLiteral("label")), QStringLiteral("Anna K."));
    EXPECT_DOUBLE_EQ(bars[0].toMap().value(QStringLiteral("hours")).toDouble(), 1.5);
    EXPECT_EQ(bars[1].toMap().value(QStringLiteral("label")), QString()) << "a viewer who left";
}

TEST_F(StatisticsModelTest, OnlyAdministratorsAndARefusedReadIsShown)
{
    choose({});
    {
        // The scope ends this model before the project is delivered again below; it would
        // otherwise react to the change and load too.
        ProjectStatisticsModel model(sources());
        EXPECT_FALSE(model.adminView());
        EXPECT_EQ(model.errorText(),
            QStringLiteral("Only the project's administrators see its statistics."));
        // load() returned before followUsers() and before touching the store.
        EXPECT_FALSE(members.members(QStringLiteral("p1")).hasListener());
        EXPECT_EQ(store->reads, 0);
    }
    store->failure = firebase::FirestoreException::Code::PermissionDenied;
    projects.deliver(QStringLiteral("p1"), { users::Permission::admin });
    ProjectStatisticsModel model(sources());
    ASSERT_TRUE(until([&] { return !model.busy(); }));
    EXPECT_EQ(model.errorText(), QStringLiteral("Reading the viewing statistics was refused."));
    EXPECT_EQ(store->writes, 0);

    // Refreshed once the read is allowed.
    store->failure.reset();
    model.refresh();
    ASSERT_TRUE(until([&] { return clips.details(QStringLiteral("p1")).hasListener(); }));
    clips.details(QStringLiteral("p1")).add({});
    ASSERT_TRUE(until([&] { return !model.busy(); }));
    EXPECT_EQ(model.errorText(), QString());
    EXPECT_EQ(model.totalViewed(), QStringLiteral("0min"));
    // No views at all still produce a stored summary.
    EXPECT_EQ(store->writes, 1);
}

} // namespace
} // namespace kestrane::statistics
