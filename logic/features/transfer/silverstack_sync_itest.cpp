// The syncer and the cloud side of a synced project against the local stack, on a generated
// Silverstack project: the first sync writes every clip, a changed row arrives as a changed
// document, a removed clip is removed, an edit made while the last save echoes back is not lost,
// and an empty or half-written local database removes nothing. A job's end reaches a second
// client through the push relay.

#include "features/transfer/silverstack_project_syncer.h"

#include "app/demo_account.h"
#include "features/jobs/jobs_repository.h"
#include "features/silverstack/silverstack_translate.h"
#include "features/silverstack/testing/silverstack_generator.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/testing/cloud_session.h"
#include "firebase/messaging/firebase_messaging.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "repositories/testing/cloud_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

using namespace std::chrono_literals;
using test_support::SilverstackDb;

const QString kDm = QStringLiteral("dm");

class SyncItest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        if (HasFatalFailure())
            return;
        put(projectPath(),
            { { QStringLiteral("name"), QStringLiteral("Feature") },
                { QStringLiteral("client"), QStringLiteral("Studio") },
                { QStringLiteral("silverstackProjectId"), QStringLiteral("ss-feature") },
                { QStringLiteral("users"), QVariantList { kDm } } });
        put(projectPath() + QStringLiteral("/users/") + kDm,
            { { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("transfers"), true } } } });
        dmDb.emplace(as(kDm));
        db.emplace(SilverstackDb::create(dir.filePath(QStringLiteral("Project.psdb"))));
    }
    void TearDown() override
    {
        if (syncer)
            wait(syncer->dispose());
        CloudTest::TearDown();
    }

    QString projectPath() const { return QStringLiteral("projects/") + projectId; }

    void start()
    {
        silverstack::SilverstackProjectDb::Options options;
        options.clock = &clock;
        reader = std::make_shared<silverstack::SilverstackProjectDb>(
            silverstack::SilverstackProject(db->path()), options);
        ASSERT_TRUE(until([&] { return reader->isOpen(); }));
        KestraneDbOptions cloudOptions;
        cloudOptions.db = &*dmDb;
        cloudOptions.clock = &clock;
        auto cloud = std::make_shared<KestraneDb>(http::HttpClient(), projectId, reader,
            dir.filePath(QStringLiteral("Thumbnails")),
            ThumbnailUploader { kDm, []() -> QCoro::Task<QString> { co_return QString(); } },
            cloudOptions);
        jobsRepository.emplace(*dmDb, nullptr);
        projects::Project project = projects::Project::empty();
        project.id = projectId;
        project.name = QStringLiteral("Feature");
        syncer = std::make_unique<SilverstackProjectSyncer>(
            *jobsRepository, cloud, reader, SyncProject(project));
    }

    // Moves the fake clock on a second at a time (the reader's polls, the 5-second audit and
    // the second look before deletions) while the cloud answers, until done holds.
    bool drive(const std::function<bool()> &done, int seconds = 60)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1s);
            // The reader's queries and the cloud's answers arrive meanwhile.
            test_support::processEventsUntil([] { return false; }, 200ms);
            if (done())
                return true;
        }
        return done();
    }

    QStringList cloudClipIds()
    {
        const firebase::QuerySnapshot clips
            = wait(admin->collection(projectPath() + QStringLiteral("/clips")).get());
        QStringList ids;
        for (const auto &document : clips.documents)
            ids.append(document.id());
        return ids;
    }
    QVariantMap cloudClip(const QString &id)
    {
        return read(projectPath() + QStringLiteral("/clips/") + id);
    }
    static QString documentId(const QString &name) { return name.left(name.lastIndexOf(u'.')); }
    QStringList localNames() const
    {
        QStringList names;
        for (const QVariant &name :
            db->column(QStringLiteral("SELECT ZNAME FROM ZRESOURCEOWNER ORDER BY Z_PK")))
            names.append(name.toString());
        return names;
    }

    QTemporaryDir dir;
    async::FakeClock clock;
    async::ScopedDefaultClock defaultClock { clock };
    std::optional<firebase::Firestore> dmDb;
    std::optional<SilverstackDb> db;
    std::optional<jobs::JobsRepository> jobsRepository;
    std::shared_ptr<silverstack::SilverstackProjectDb> reader;
    std::unique_ptr<SilverstackProjectSyncer> syncer;
};

TEST_F(SyncItest, WritesChangesAndRemovalsAndLosesNoEditMadeDuringTheEcho)
{
    db->addClips(30);
    const QStringList names = localNames();
    ASSERT_EQ(names.size(), 30);
    start();
    ASSERT_TRUE(drive([&] { return cloudClipIds().size() == 30; })) << cloudClipIds().size();
    const QVariantMap first = cloudClip(documentId(names[0]));
    EXPECT_EQ(first.value(QStringLiteral("name")), documentId(names[0]));

    // An edit right after the save, before the cloud's answer comes back through the audit.
    ASSERT_TRUE(drive([&] { return reader->lastUpdate() > 0; }, 5));
    const double mark = reader->lastUpdate();
    db->setClipValues(db->clipKey(names[1]),
        { { QStringLiteral("ZLABEL"), 3 }, { QStringLiteral("ZUPDATEDAT"), mark + 0.5 } });
    ASSERT_TRUE(drive([&] {
        return cloudClip(documentId(names[1])).value(QStringLiteral("label"))
            == silverstack::labelColour(3);
    }));

    // A changed row arrives as a changed document; the others stay as they were.
    db->setClipValues(db->clipKey(names[2]),
        { { QStringLiteral("ZLABEL"), 1 }, { QStringLiteral("ZUPDATEDAT"), mark + 10 } });
    ASSERT_TRUE(drive([&] {
        return cloudClip(documentId(names[2])).value(QStringLiteral("label"))
            == silverstack::labelColour(1);
    }));
    EXPECT_EQ(cloudClip(documentId(names[0])), first);

    // A removed clip is removed.
    db->exec(QStringLiteral("DELETE FROM ZRESOURCEOWNER WHERE Z_PK = ?"),
        { db->clipKey(names[3]) });
    ASSERT_TRUE(drive([&] { return cloudClipIds().size() == 29; })) << cloudClipIds().size();
    EXPECT_FALSE(cloudClipIds().contains(documentId(names[3])));
}

TEST_F(SyncItest, AnEmptyOrHalfWrittenDatabaseRemovesNothing)
{
    // The names the project will have once written whole.
    QTemporaryDir scratch;
    SilverstackDb whole = SilverstackDb::create(scratch.filePath(QStringLiteral("Whole.psdb")));
    whole.addClips(10);
    QStringList ids;
    for (const QVariant &name :
        whole.column(QStringLiteral("SELECT ZNAME FROM ZRESOURCEOWNER ORDER BY Z_PK")))
        ids.append(documentId(name.toString()));
    for (const QString &id : ids)
        put(projectPath() + QStringLiteral("/clips/") + id, { { QStringLiteral("name"), id } });

    // Nothing local yet: nothing goes.
    start();
    EXPECT_FALSE(drive([&] { return cloudClipIds().size() < 10; }, 15));
    EXPECT_GT(log->count(QStringLiteral("SilverstackProjectSyncer"),
                  QStringLiteral("Silverstack lists no clips while the cloud holds 10")),
        0);

    // One clip, then the other nine a moment later: nothing goes either.
    db->addClips(1);
    drive([] { return false; }, 2);
    db->addClips(9, 2);
    EXPECT_FALSE(drive([&] { return cloudClipIds().size() < 10; }, 20));
    EXPECT_EQ(cloudClipIds().size(), 10);
}

// The stack's own project and accounts: the server function checks the caller's right and
// hands the notification to the push relay, from which a second client receives it.
TEST(JobNotificationItest, ReachesASecondClientThroughTheRelay)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    using test_support::LocalStack;
    if (LocalStack::get().value(QStringLiteral("FIRESTORE_EMULATOR_HOST")).isEmpty())
        GTEST_SKIP() << "no Firestore emulator in the local stack";
    test_support::CloudSession session;
    const app::DemoAccount demo = app::demoAccount();
    const auto who = test_support::wait(
        session.auth->signInWithEmailAndPassword(demo.email, demo.password));
    const QString uid = who.uid;
    const firebase::FirestoreOptions options
        = test_support::emulatorOptions(LocalStack::get().projectId());
    firebase::Firestore admin(options, firebase::fixedToken(QStringLiteral("owner")));
    const QString projectId = test_support::uniqueProjectId(QStringLiteral("notify"));
    const QString name = QStringLiteral("Notify ") + projectId;
    test_support::wait(admin.document(QStringLiteral("projects/") + projectId)
                                .set({ { QStringLiteral("name"), name },
                                    { QStringLiteral("users"), QVariantList { uid } } }));
    test_support::wait(
        admin.document(QStringLiteral("projects/") + projectId + QStringLiteral("/users/") + uid)
            .set({ { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("transfers"), true } } } }));

    // The second client: its own messaging client, its token in the user's document.
    QTemporaryDir dir;
    firebase::FirebaseApp app { firebase::FirebaseOptions {} };
    firebase::MessagingOptions messagingOptions;
    messagingOptions.relayHost = LocalStack::get().value(QStringLiteral("KESTRANE_PUSH_RELAY_HOST"));
    messagingOptions.tokenFile = dir.filePath(QStringLiteral("token.json"));
    messagingOptions.pollSeconds = 5;
    firebase::FirebaseMessaging messaging(app, messagingOptions);
    std::vector<firebase::RemoteMessage> received;
    async::Subscription listening = messaging.onMessage().listen(
        [&](const firebase::RemoteMessage &m) { received.push_back(m); });
    const std::optional<QString> token = test_support::runToEnd(messaging.getToken());
    ASSERT_TRUE(token);
    const QString device = QStringLiteral("itest-") + projectId;
    test_support::wait(admin.document(QStringLiteral("users/") + uid)
                                .set({ { QStringLiteral("notificationTokens"),
                                         QVariantMap { { device, *token } } } },
                                    firebase::SetOption::Merge));

    repositories::FirebaseMobileCloudFunctionRepository calls(*session.functions);
    jobs::JobsRepository repository(admin,
        std::shared_ptr<repositories::CloudFunctionRepository>(
            &calls, [](repositories::CloudFunctionRepository *) {}));
    const jobs::JobNotification notification { name, QStringLiteral("Copy job A001 finished successfully") };
    test_support::wait(repository.sendNotification(notification));
    EXPECT_TRUE(test_support::processEventsUntil([&] { return !received.empty(); }, 20s));
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().notification.value().title, name);
    EXPECT_EQ(received.front().notification.value().body, notification.body);

    // A project the caller holds no right in is refused.
    EXPECT_ANY_THROW(test_support::wait(repository.sendNotification(
        { QStringLiteral("Someone else's project"), QStringLiteral("x") })));

    test_support::wait(admin.document(QStringLiteral("users/") + uid)
                                .set({ { QStringLiteral("notificationTokens"),
                                         QVariantMap { { device,
                                             QVariant::fromValue(
                                                 firebase::FieldValue::deleteField()) } } } },
                                    firebase::SetOption::Merge));
}

} // namespace
} // namespace kestrane::transfer
