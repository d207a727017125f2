// The viewing statistics of the seeded demo project against the local stack: an administrator
// of the project (a member made for the test and removed at its end) loads them while a view is
// still running, refreshes and sees the view counted whole; the demo user, who is no
// administrator, is refused the records and the summary.

#include "features/statistics/project_statistics_model.h"

#include "features/reports/testing/demo_project_session.h"
#include "repositories/database_repository.h"

#include <QDateTime>

namespace kestrane::statistics
{
namespace
{

class StatisticsItest : public test_support::DemoProjectSession
{
protected:
    void SetUp() override
    {
        DemoProjectSession::SetUp();
        if (IsSkipped())
            return;
        adminSession.emplace();
        adminId = adminSession->signUp(QStringLiteral("stats-admin"));
        memberPath = QStringLiteral("projects/%1/users/%2").arg(test_support::kDemoProjectId, adminId);
        test_support::wait(admin->document(memberPath)
                                    .set({ { QStringLiteral("firstName"), QStringLiteral("Stella") },
                                        { QStringLiteral("lastName"), QStringLiteral("Tistic") },
                                        { QStringLiteral("permissions"),
                                            QVariantMap { { QStringLiteral("admin"), true } } } }));
        adminDb.emplace(*options, adminSession->auth->tokenProvider());
    }
    void TearDown() override
    {
        if (!admin || memberPath.isEmpty())
            return;
        // The test's records, the summary and the member go again.
        const QString base = QStringLiteral("projects/") + test_support::kDemoProjectId;
        const firebase::QuerySnapshot views = test_support::wait(
            admin->collection(base + QStringLiteral("/clipViews"))
                .where(QStringLiteral("userId"), firebase::Query::Operator::Equal, adminId)
                .get());
        for (const firebase::DocumentSnapshot &d : views.documents)
            test_support::wait(admin->document(d.path()).remove());
        test_support::wait(admin->document(base + QStringLiteral("/clipViewsCache/cache")).remove());
        test_support::wait(admin->document(memberPath).remove());
    }
    void logView(repositories::DatabaseRepository &database, const QDateTime &startedAt)
    {
        test_support::wait(database.logClipView(test_support::kDemoProjectId,
            { { QStringLiteral("userId"), adminId }, { QStringLiteral("clipId"), QStringLiteral("A001C001") },
                { QStringLiteral("startedAt"), startedAt }, { QStringLiteral("playedSeconds"), qint64(5) } }));
    }

    std::optional<test_support::CloudSession> adminSession;
    QString adminId;
    QString memberPath;
    std::optional<firebase::Firestore> adminDb;
};

TEST_F(StatisticsItest, AnAdministratorSeesARunningViewCountedWhole)
{
    repositories::DatabaseRepository database(*adminDb);
    repositories::ClipsRepository clips(*adminDb);
    current.setCurrentUserId(adminId);
    chooseDemoProject({ users::Permission::admin });
    // A view that started a minute ago and is still running.
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-60);
    logView(database, started);
    logView(database, started);
    ProjectStatisticsModel model({ &current, &database, &clips,
        std::make_shared<StatisticsRepository>(*adminDb), nullptr });
    const auto mine = [&] {
        for (const UserStat &u : model.perUser())
            if (u.userId == adminId)
                return u.seconds;
        return qint64(-1);
    };
    ASSERT_TRUE(until([&] { return !model.loading(); }));
    EXPECT_EQ(model.errorText(), QString());
    EXPECT_EQ(mine(), 10);
    // The demo project's five clips of 3 s, their camera files.
    EXPECT_EQ(model.totalDuration(), QStringLiteral("0min"));
    EXPECT_EQ(model.totalOriginal(), QStringLiteral("6.00 GB"));

    // The view goes on: its records carry the same start.
    logView(database, started);
    logView(database, started);
    model.refresh();
    ASSERT_TRUE(until([&] { return !model.loading(); }));
    EXPECT_EQ(mine(), 20) << "every record of the running view is counted";
    ASSERT_TRUE(until([&] {
        for (const QVariant &bar : model.userBars())
            if (bar.toMap().value(QStringLiteral("label")) == QStringLiteral("Stella T."))
                return true;
        return false;
    }));

    // The summary that the administrator wrote.
    const QVariantMap cache = test_support::wait(
        admin->document(QStringLiteral("projects/%1/clipViewsCache/cache").arg(test_support::kDemoProjectId))
            .get())
                                  .data();
    EXPECT_EQ(cache.value(QStringLiteral("version")).toDouble(), 0.1);
    EXPECT_TRUE(cache.contains(QStringLiteral("loggedAtMark")));
}

TEST_F(StatisticsItest, TheDemoUserIsRefusedTheRecordsAndTheSummary)
{
    StatisticsRepository statistics(*db);
    try {
        test_support::wait(updateCache(statistics, test_support::kDemoProjectId));
        ADD_FAILURE() << "read";
    } catch (const firebase::RemoteError &e) {
        EXPECT_EQ(e.status(), firebase::RemoteStatus::Refused) << e.what();
    }
    try {
        test_support::wait(statistics.writeCache(test_support::kDemoProjectId, {}));
        ADD_FAILURE() << "written";
    } catch (const firebase::RemoteError &e) {
        EXPECT_EQ(e.status(), firebase::RemoteStatus::Refused) << e.what();
    }
}

} // namespace
} // namespace kestrane::statistics
