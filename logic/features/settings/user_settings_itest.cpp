// The view settings of a user on a device against the local stack, with the store's rules on:
// loading on a sign-in, restoring the last project, writing each change, the demo account, and
// the current project's changes.

#include "features/settings/user_settings.h"

#include "async/testing/recorder.h"
#include "async/uncaught_error.h"
#include "change_notifiers/current_project.h"
#include "firebase/functions/testing/cloud_session.h"
#include "repositories/database_repository.h"
#include "repositories/projects_repository.h"
#include "repositories/testing/cloud_test.h"
#include "utils/system_uuid.h"

namespace kestrane::settings
{
namespace
{

// A fixed device id makes the settings path predictable: users/alice/settings/device-1 for alice.
const QString kDevice = QStringLiteral("device-1");
const QString kDemo = QStringLiteral("demo-uid");

// Runs UserSettings on the real repositories, while sign-ins arrive through the users stream that
// the test feeds itself. This lets a test report one uid and sign the client in as another. A test
// puts its documents first, then calls start() and then signs in.
class UserSettingsTest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        // alice belongs to p1 and the newer p2, which comes first in her list.
        put(QStringLiteral("projects/p1"), projectDoc(QStringLiteral("2024-01-01T10:00:00.000Z")));
        put(QStringLiteral("projects/p2"), projectDoc(QStringLiteral("2024-02-01T10:00:00.000Z")));
        for (const QString &p : { QStringLiteral("p1"), QStringLiteral("p2") })
            put(QStringLiteral("projects/%1/users/alice").arg(p),
                { { QStringLiteral("permissions"), QVariantMap {} } });
    }
    void TearDown() override
    {
        // Reverse order of start(): settings holds references to the other three and current is
        // built on projects, so each goes before what it uses.
        settings.reset();
        current.reset();
        projects.reset();
        database.reset();
        CloudTest::TearDown();
    }

    static QVariantMap projectDoc(const QString &createdOn)
    {
        return { { QStringLiteral("name"), QStringLiteral("P") },
            { QStringLiteral("client"), QStringLiteral("C") },
            { QStringLiteral("createdOn"), createdOn },
            { QStringLiteral("users"), QStringList { QStringLiteral("alice") } } };
    }

    // The settings of the user, whose client is signed in as `signedInAs` (the user by default).
    void start(const QString &uid, const QString &signedInAs = QString())
    {
        const firebase::Firestore db = as(signedInAs.isEmpty() ? uid : signedInAs);
        database = std::make_unique<repositories::DatabaseRepository>(db);
        projects = std::make_unique<repositories::ProjectsRepository>(db, nullptr);
        current = std::make_unique<change_notifiers::CurrentProject>(*projects);
        current->setCurrentUserId(uid);
        signedIn = uid;
        UserIdentity identity;
        identity.userChanges = users.stream();
        // Read through the fixture at each call, so it gives the uid of the latest start().
        identity.currentUserId = [this] { return signedIn; };
        identity.deviceId = [] { return kDevice; };
        identity.demoUserId = kDemo;
        settings = std::make_unique<UserSettings>(*current, *projects, *database, identity);
        // The count runs on when start() is called again, so tests compare it with a value taken
        // beforehand instead of with zero.
        QObject::connect(settings.get(), &state::ChangeNotifier::changed, [this] { ++notified; });
    }
    // Signs the user in and waits for the settings to be loaded.
    void signIn()
    {
        const int before = notified;
        users.add(signedIn);
        // A failed ASSERT leaves only this helper: the test is marked as failed, but its body runs
        // on.
        ASSERT_TRUE(until([&] { return notified > before; }));
    }
    QString settingsPath(const QString &uid) const
    {
        return QStringLiteral("users/") + uid + QStringLiteral("/settings/") + kDevice;
    }
    // The order is that of the switches in UserSettingsData, and the expected lists below follow
    // it; a false in third place, for instance, means that the comments are closed.
    static std::vector<bool> flags(const UserSettings &s)
    {
        return { s.showUncircled(), s.metadataOpen(), s.commentsOpen(), s.showTimecode(),
            s.zoomedIn(), s.showReadJobs() };
    }

    async::StreamController<std::optional<QString>> users;
    QString signedIn;
    int notified = 0;
    std::unique_ptr<repositories::DatabaseRepository> database;
    std::unique_ptr<repositories::ProjectsRepository> projects;
    std::unique_ptr<change_notifiers::CurrentProject> current;
    std::unique_ptr<UserSettings> settings;
};

// Written out by hand, so that a changed default in UserSettingsData fails the test instead of
// changing the expectation with it.
const std::vector<bool> kDefaultFlags { true, false, true, true, false, true };

TEST_F(UserSettingsTest, ASignInLoadsTheStoredSettingsOrWritesTheDefaults)
{
    struct Case {
        const char *what;
        QString uid;
        std::optional<QVariantMap> stored;
        std::vector<bool> flags;
        QString project;
        // The document afterwards: the stored one untouched, or the defaults written.
        bool defaultsWritten;
    };
    // With only zoomedIn stored, the fifth flag turns true, the others keep their defaults, and
    // the project is p2, the first in alice's list; the document stays as it was. In the last case
    // one value of the wrong type voids the whole document: its valid p1 is ignored too, and the
    // result is that of a first sign-in, with p2 chosen and the defaults written over it.
    const Case cases[] = {
        { "first sign-in on this device", QStringLiteral("alice"), std::nullopt, kDefaultFlags,
            QStringLiteral("p2"), true },
        { "a user without projects", QStringLiteral("bob"), std::nullopt, kDefaultFlags, QString(),
            true },
        { "only one key stored", QStringLiteral("alice"),
            QVariantMap { { QStringLiteral("zoomedIn"), true } },
            { true, false, true, true, true, true }, QStringLiteral("p2"), false },
        { "every key stored", QStringLiteral("alice"),
            QVariantMap { { QStringLiteral("currentProjectId"), QStringLiteral("p1") },
                { QStringLiteral("showUncircled"), false },
                { QStringLiteral("metadataOpen"), true }, { QStringLiteral("commentsOpen"), false },
                { QStringLiteral("showTimecode"), false }, { QStringLiteral("zoomedIn"), true },
                { QStringLiteral("showReadJobs"), false } },
            { false, true, false, false, true, false }, QStringLiteral("p1"), false },
        { "a key of the wrong type", QStringLiteral("alice"),
            QVariantMap { { QStringLiteral("showUncircled"), QStringLiteral("yes") },
                { QStringLiteral("currentProjectId"), QStringLiteral("p1") } },
            kDefaultFlags, QStringLiteral("p2"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Four of the five rounds use alice's path, so what one round wrote must not reach the
        // next.
        wait(admin->document(settingsPath(c.uid)).remove());
        if (c.stored)
            put(settingsPath(c.uid), *c.stored);
        start(c.uid);
        // Added before the sign-in, so that the empty history checked below shows that the load
        // cleared it.
        settings->addSearchHistoryEntry(QStringLiteral("old query"));
        signIn();

        EXPECT_EQ(flags(*settings), c.flags);
        EXPECT_EQ(current->currentProjectId(), c.project);
        EXPECT_TRUE(settings->searchHistory().isEmpty());
        const QVariantMap doc = read(settingsPath(c.uid));
        if (c.defaultsWritten) {
            UserSettingsData defaults;
            // Assigning even an empty project makes the id present, so bob's document must hold an
            // empty text and not the null written for an absent id.
            defaults.currentProjectId = c.project;
            EXPECT_EQ(doc, defaults.toJson());
        } else {
            EXPECT_EQ(doc, *c.stored);
        }
        // settings refers to the repositories and the current project, which the next start()
        // replaces before it, so it has to go first.
        settings.reset();
    }
}

TEST_F(UserSettingsTest, EachChangeIsWrittenAndNotifiedOnceWritten)
{
    start(QStringLiteral("alice"));
    signIn();
    // Taken after the load, so that only the notices of the two changes below count.
    const int before = notified;
    settings->setZoomedIn(true);
    settings->setShowReadJobs(false);
    EXPECT_TRUE(settings->zoomedIn()); // at once
    EXPECT_EQ(notified, before); // the notice waits for the write
    ASSERT_TRUE(until([&] { return notified == before + 2; }));
    const QVariantMap doc = read(settingsPath(QStringLiteral("alice")));
    EXPECT_EQ(doc.value(QStringLiteral("zoomedIn")), QVariant(true));
    EXPECT_EQ(doc.value(QStringLiteral("showReadJobs")), QVariant(false));
    // A key that was not changed is still there, so a change writes its own key and does not
    // replace the document.
    EXPECT_EQ(doc.value(QStringLiteral("showUncircled")), QVariant(true));
    EXPECT_EQ(
        log->count(QStringLiteral("UserSettings"), QStringLiteral("Setting zoomedIn to true")), 1);

    // The scene searches, most recent first, each once; emptied at the next load.
    for (const char *q : { "a", "b", "a" })
        settings->addSearchHistoryEntry(QString::fromLatin1(q));
    EXPECT_EQ(
        settings->searchHistory(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));

    // A sign-out keeps everything.
    users.add(std::nullopt);
    // A sign-out sends no notice to wait for, because onUser returns at once, so the test lets the
    // event loop come to rest instead.
    settle();
    EXPECT_TRUE(settings->zoomedIn());
    EXPECT_EQ(current->currentProjectId(), QStringLiteral("p2"));

    // Choosing another project stores it.
    current->setCurrentProjectId(QStringLiteral("p1"));
    // The load left p2 as the last project id, so p1 counts as a new choice. Its write runs
    // detached, hence the repeated reading.
    ASSERT_TRUE(until([&] {
        return read(settingsPath(QStringLiteral("alice"))).value(QStringLiteral("currentProjectId"))
            == QStringLiteral("p1");
    }));
}

TEST_F(UserSettingsTest, TheDemoAccountsChangesAreNotSavedButItsFirstDefaultsAre)
{
    // Makes the demo account the only user of p1; p2 stays alice's. The first project found for
    // the demo account is therefore p1.
    put(QStringLiteral("projects/p1"),
        { { QStringLiteral("name"), QStringLiteral("Demo") },
            { QStringLiteral("createdOn"), QStringLiteral("2024-01-01T10:00:00.000Z") },
            { QStringLiteral("users"), QStringList { kDemo } } });
    put(QStringLiteral("projects/p1/users/") + kDemo,
        { { QStringLiteral("permissions"), QVariantMap {} } });
    start(kDemo);
    signIn();
    UserSettingsData defaults;
    defaults.currentProjectId = QStringLiteral("p1");
    // The load writes missing defaults without going through setDbEntry, where the demo account is
    // held back.
    EXPECT_EQ(read(settingsPath(kDemo)), defaults.toJson());

    const int before = notified;
    settings->setMetadataOpen(true);
    // No wait is needed: for the demo account setDbEntry has nothing to await, so the notice comes
    // before setMetadataOpen returns.
    EXPECT_EQ(notified, before + 1);
    EXPECT_TRUE(settings->metadataOpen());
    EXPECT_EQ(log->count(QStringLiteral("UserSettings"),
                  QStringLiteral("Not saving metadataOpen for demo user")),
        1);
    // Gives a write that should not happen the time to show up before the document is compared.
    settle();
    EXPECT_EQ(read(settingsPath(kDemo)), defaults.toJson());
}

TEST_F(UserSettingsTest, AnUnreadableProjectIsReplacedByTheUsersFirstProject)
{
    put(settingsPath(QStringLiteral("alice")),
        { { QStringLiteral("currentProjectId"), QStringLiteral("p1") } });
    start(QStringLiteral("alice"));
    signIn();
    ASSERT_EQ(current->currentProjectId(), QStringLiteral("p1"));
    // The id is set before the project has been read. Waiting for the project itself makes sure
    // that p1 was readable before it is spoiled.
    ASSERT_TRUE(until([&] { return current->project().id == QStringLiteral("p1"); }));

    // p1 can no longer be read as a project.
    put(QStringLiteral("projects/p1"),
        { { QStringLiteral("name"), 5 }, { QStringLiteral("users"), QStringList {} } });
    // The number 5 is no valid name, so the project turns into the placeholder and
    // replaceInvalidProject looks for another. p1 no longer lists alice, which leaves p2 as her
    // first project.
    ASSERT_TRUE(until([&] { return current->currentProjectId() == QStringLiteral("p2"); }));
    // A single line means a single replacement: the switch to p2 does not start another one.
    EXPECT_EQ(log->count(QStringLiteral("UserSettings"),
                  QStringLiteral("Invalid project, trying to get another one")),
        1);
    // The replacement sets the current project first and writes it afterwards, so the document
    // needs a wait of its own.
    ASSERT_TRUE(until([&] {
        return read(settingsPath(QStringLiteral("alice"))).value(QStringLiteral("currentProjectId"))
            == QStringLiteral("p2");
    }));
}

// An administrator removes the member from the project the member is looking at: the member's
// reads of it are refused from then on, the project becomes the placeholder and the member's
// settings choose another of their projects (or none), with nothing left for the error guard.
TEST_F(UserSettingsTest, AMemberRemovedByAnAdministratorLeavesTheProject)
{
    struct Case {
        const char *what;
        bool otherProject;
        // Staff of the project's company still read the project's document, not its members'.
        bool companyStaff;
        QString next;
    };
    const Case cases[] = {
        { "with another project", true, false, QStringLiteral("p2") },
        { "without another project", false, false, QString() },
        { "staff of the project's company", true, true, QStringLiteral("p2") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // carol administers p1, of which alice is a member.
        put(QStringLiteral("projects/p1"),
            { { QStringLiteral("name"), QStringLiteral("P1") },
                { QStringLiteral("client"), QStringLiteral("C") },
                { QStringLiteral("createdOn"), QStringLiteral("2024-01-01T10:00:00.000Z") },
                { QStringLiteral("users"),
                    QStringList { QStringLiteral("alice"), QStringLiteral("carol") } },
                { QStringLiteral("admins"), QStringList { QStringLiteral("carol") } },
                { QStringLiteral("company"),
                    QVariantMap { { QStringLiteral("id"), QStringLiteral("co") } } } });
        put(QStringLiteral("companies/co"),
            { { QStringLiteral("name"), QStringLiteral("Co") },
                { QStringLiteral("staff"),
                    c.companyStaff ? QStringList { QStringLiteral("alice") } : QStringList {} } });
        put(QStringLiteral("projects/p1/users/carol"),
            { { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("admin"), true } } } });
        put(QStringLiteral("projects/p1/users/alice"),
            { { QStringLiteral("permissions"),
                QVariantMap { { QStringLiteral("metadata"), true } } } });
        // The store keeps its documents between the rounds: the second removes p2, and the third
        // has to put it back.
        if (c.otherProject)
            put(QStringLiteral("projects/p2"),
                projectDoc(QStringLiteral("2024-02-01T10:00:00.000Z")));
        else
            wait(admin->document(QStringLiteral("projects/p2")).remove());
        // The round before left its own next project in alice's settings, so p1 is chosen again
        // here.
        put(settingsPath(QStringLiteral("alice")),
            { { QStringLiteral("currentProjectId"), QStringLiteral("p1") } });

        // Set up before start(), so that errors from the load are gathered along with those from
        // the removal.
        test_support::UncaughtErrors uncaught;
        start(QStringLiteral("alice"));
        signIn();
        // The name comes from the project's document and the permission checked next from alice's
        // member document, so both have been read before she is removed.
        ASSERT_TRUE(until([&] { return current->project().name == QStringLiteral("P1"); }));
        ASSERT_EQ(current->project().permissions,
            QList<users::Permission> { users::Permission::metadata });

        // The removal runs through a client signed in as carol, so the rules judge it by her
        // rights as administrator of p1 and not by those of the test's own access.
        repositories::DatabaseRepository carol(as(QStringLiteral("carol")));
        wait(carol.removeUser(QStringLiteral("p1"), QStringLiteral("alice")));
        ASSERT_FALSE(exists(QStringLiteral("projects/p1/users/alice")));

        // The id alone could already be right while the old project is still shown, so the project
        // is checked too: it must be neither p1 nor the placeholder that comes in between. Without
        // a next project it must equal the empty project.
        ASSERT_TRUE(until([&] {
            return current->currentProjectId() == c.next
                && current->project().id != QStringLiteral("p1")
                && current->project().id != QLatin1String(projects::kInvalidProjectId)
                && (!c.next.isEmpty() || current->project() == projects::Project::empty());
        })) << current->currentProjectId().toStdString()
            << " " << current->project().id.toStdString();
        // Read as text, so a missing project matches an empty next, whichever way the document
        // holds it.
        ASSERT_TRUE(until([&] {
            return read(settingsPath(QStringLiteral("alice")))
                       .value(QStringLiteral("currentProjectId"))
                       .toString()
                == c.next;
        }));
        // Leaves time for late events, so that a jump back to p1 or a late error would still be
        // seen by the checks below.
        settle();
        EXPECT_EQ(current->currentProjectId(), c.next);
        EXPECT_EQ(uncaught.texts(), std::vector<std::string> {});
        settings.reset();
        current.reset();
    }
}

TEST_F(UserSettingsTest, AWriteTheRulesRefuseReachesTheErrorGuardAndNotifiesNobody)
{
    std::vector<std::exception_ptr> uncaught;
    const auto previous = async::setUncaughtErrorHandler(
        [&uncaught](std::exception_ptr e) { uncaught.push_back(e); });
    // The client is signed in as eve while the settings are alice's: eve may not write them.
    put(settingsPath(QStringLiteral("alice")), UserSettingsData().toJson());
    start(QStringLiteral("alice"), QStringLiteral("eve"));
    // Not signIn(): this load fails and never notifies, so the wait in there would run out.
    users.add(QStringLiteral("alice"));
    ASSERT_TRUE(until([&] { return !uncaught.empty(); })); // the read is refused too
    // Drops the error of the refused read, so that the front one examined below belongs to the
    // write.
    uncaught.clear();
    const int before = notified;
    settings->setCommentsOpen(false);
    ASSERT_TRUE(until([&] { return !uncaught.empty(); }));
    // The handler fills a local vector, so it must not stay in place longer than that vector
    // lives.
    async::setUncaughtErrorHandler(previous);
    EXPECT_EQ(notified, before);
    // setSwitch changed the value in memory before the write was refused, and nothing takes it
    // back; the document, checked last, still holds true.
    EXPECT_FALSE(settings->commentsOpen());
    try {
        // An exception_ptr does not show its type, so it is thrown again to be caught by type and
        // to read its code.
        std::rethrow_exception(uncaught.front());
    } catch (const firebase::FirestoreException &e) {
        EXPECT_EQ(e.code(), firebase::FirestoreException::Code::PermissionDenied);
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
    EXPECT_TRUE(
        read(settingsPath(QStringLiteral("alice"))).value(QStringLiteral("commentsOpen")).toBool());
}

// The identity of the authentication client, against kestrane-cloud and the stack's store with
// its rules: a sign-in loads (here: writes) the user's settings for this machine with the user's
// own ID token, a sign-out leaves them.
TEST(UserIdentityItest, FollowsTheAuthenticationClientsSignInsOnThisMachine)
{
    KESTRANE_REQUIRE_LOCAL_STACK();
    test_support::CloudSession cloud;
    const firebase::Firestore db(
        test_support::emulatorOptions(test_support::LocalStack::get().projectId()),
        cloud.auth->tokenProvider());
    repositories::DatabaseRepository database(db);
    repositories::ProjectsRepository projects(db, nullptr);
    change_notifiers::CurrentProject current(projects);
    // The identity keeps a reference to the authentication client, so cloud is declared before
    // settings and is destroyed after it.
    UserSettings settings(
        current, projects, database, UserIdentity::of(*cloud.auth, QStringLiteral("demo-uid")));
    int notified = 0;
    QObject::connect(&settings, &state::ChangeNotifier::changed, [&notified] { ++notified; });

    const QString uid = cloud.signUp(QStringLiteral("settings"));
    // Signing up also signs the user in, which starts the load. A report that nobody is signed in
    // sends no notice, so the first one counted is that of the load.
    ASSERT_TRUE(test_support::processEventsUntil([&] { return notified == 1; }));
    // A second client with its own token reads the documents, so the checks do not depend on who
    // is signed in.
    const firebase::Firestore admin(
        test_support::emulatorOptions(test_support::LocalStack::get().projectId()),
        firebase::fixedToken(QStringLiteral("owner")));
    // UserIdentity::of takes the device id from the machine, so the path is built from the same
    // call and not from kDevice.
    const QString path
        = QStringLiteral("users/") + uid + QStringLiteral("/settings/") + utils::getSystemUUID();
    const auto stored = test_support::wait(admin.document(path).get());
    ASSERT_TRUE(stored.exists()) << path.toStdString();
    // A new user has no projects, so the load stores an empty id. It is given here explicitly,
    // because a default UserSettingsData has no id and would be written with null.
    EXPECT_EQ(stored.data(), UserSettingsData { QString() }.toJson());

    // A change is written under the signed-in user; after the sign-out nothing is loaded again.
    settings.setZoomedIn(true);
    // The second notice follows the finished write, so the document can be read right away.
    ASSERT_TRUE(test_support::processEventsUntil([&] { return notified == 2; }));
    EXPECT_TRUE(test_support::wait(admin.document(path).get())
                    .data()
                    .value(QStringLiteral("zoomedIn"))
                    .toBool());
    test_support::runToEnd(cloud.auth->signOut());
    EXPECT_TRUE(settings.zoomedIn());
}

} // namespace
} // namespace kestrane::settings
