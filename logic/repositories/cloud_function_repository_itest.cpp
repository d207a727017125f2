// The server functions client against kestrane-cloud: the functions that go through it
// ("create_new_project", "leave_project", "invite_user"), failures with the server's code and
// message, and an answer that is not a map.

#include "features/silverstack/silverstack_project.h"
#include "repositories/cloud_function_repository.h"
#include "repositories/projects_repository.h"

#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/firestore_emulator.h"
#include "firebase/functions/testing/cloud_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrane::repositories
{
namespace
{

using firebase::FunctionsException;
using test_support::LocalStack;

// The fixture for calls against the local stack. Each test gets its own session, and the
// repository under test uses that session's functions client, so calls run as whoever is signed in
// there. A second store client prepares documents and checks what the server functions have
// written.
class CloudFunctionsItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();
        auth = cloud->auth.get();
        repository = std::make_shared<FirebaseMobileCloudFunctionRepository>(*cloud->functions);
        // This client has a fixed token of its own, so its reads and writes do not depend on who
        // is signed in to the session, or whether anyone is.
        admin.emplace(test_support::emulatorOptions(LocalStack::get().projectId()),
            firebase::fixedToken(QStringLiteral("owner")));
    }

    template <typename T> T wait(QCoro::Task<T> task)
    {
        return test_support::wait(std::move(task));
    }
    void wait(QCoro::Task<void> task) { test_support::wait(std::move(task)); }

    // A new account, signed in.
    QString signUp(const QString &prefix) { return cloud->signUp(prefix); }

    // Waits for the answer; an exception of the call comes out here, in the test's own flow.
    QVariantMap call(const QString &name, const QVariantMap &arguments)
    {
        return wait(repository->call(name, arguments));
    }
    // What the call throws; a failure of the test when it succeeds.
    std::optional<FunctionsException> failureOf(const QString &name, const QVariantMap &arguments)
    {
        try {
            // Only the functions client's exception is caught. Another one, such as
            // CloudFunctionTypeError, passes through and fails the test.
            call(name, arguments);
        } catch (const FunctionsException &e) {
            return e;
        }
        // This records the failure but does not end the test, so callers have to check the
        // optional before they read it.
        ADD_FAILURE() << name.toStdString() << " succeeded";
        return std::nullopt;
    }

    // A missing document gives an empty map. Tests use that to check that a document is gone, but
    // a document without fields would look the same.
    QVariantMap read(const QString &path)
    {
        const auto snapshot = wait(admin->document(path).get());
        return snapshot.exists() ? snapshot.data() : QVariantMap();
    }
    // Turns a stored list into texts for a comparison; a field that is missing gives an empty
    // list.
    QStringList texts(const QVariant &list)
    {
        QStringList out;
        for (const QVariant &v : list.toList())
            out.append(v.toString());
        return out;
    }
    // A company whose administrator is the user.
    QString makeCompany(const QString &uid)
    {
        // Derived from the user's id, so tests that each sign up a new account do not share a
        // company in the stack they have in common.
        const QString id = QStringLiteral("company-") + uid;
        wait(admin->document(QStringLiteral("companies/") + id)
                 .set({ { QStringLiteral("name"), QStringLiteral("Studio") },
                     { QStringLiteral("admins"), QStringList { uid } },
                     { QStringLiteral("staff"), QStringList() } }));
        return id;
    }
    // The one project whose "users" hold the user.
    QString projectOf(const QString &uid)
    {
        const auto snapshot = wait(
            admin->collection(QStringLiteral("projects"))
                .where(QStringLiteral("users"), firebase::Query::Operator::ArrayContains, uid)
                .get());
        // No match and several matches both give an empty id, so one check for emptiness in the
        // caller covers both.
        return snapshot.size() == 1 ? snapshot.documents.front().id() : QString();
    }
    // The arguments of "invite_user". Name and project name are fixed; the tests vary the project,
    // the address, the permissions and whether the person is external.
    static QVariantMap invitation(const QString &projectId, const QString &email,
        const QVariantMap &permissions, bool external = false)
    {
        return { { QStringLiteral("userInfo"),
                     QVariantMap { { QStringLiteral("firstName"), QStringLiteral("Bo") },
                         { QStringLiteral("lastName"), QStringLiteral("Berg") },
                         { QStringLiteral("email"), email },
                         { QStringLiteral("permissions"), permissions } } },
            { QStringLiteral("externalUser"), external },
            { QStringLiteral("projectId"), projectId },
            { QStringLiteral("projectName"), QStringLiteral("Dailies") },
            { QStringLiteral("projectDemo"), false } };
    }

    // Declared before the repository, which only points to the session's functions client. Members
    // are destroyed in reverse order, so the client outlives the repository.
    std::optional<test_support::CloudSession> cloud;
    // Belongs to the session above and is valid only as long as that exists.
    firebase::FirebaseAuth *auth = nullptr;
    std::shared_ptr<FirebaseMobileCloudFunctionRepository> repository;
    std::optional<firebase::Firestore> admin;
};

// Each row is a call that the server refuses, and the code and message must reach the caller
// unchanged.
TEST_F(CloudFunctionsItest, FailuresCarryTheServersCodeAndMessage)
{
    struct Case {
        const char *what;
        bool signedIn;
        QString function;
        QVariantMap arguments;
        QString code;
        QString message; // empty: any
    };
    // The row without a user has to stay first: the later rows sign up an account, and nothing in
    // this test signs it out again.
    const Case cases[] = {
        { "no user", false, QStringLiteral("leave_project"),
            { { QStringLiteral("projectId"), QStringLiteral("p") } },
            QStringLiteral("unauthenticated"),
            QStringLiteral("The function must be called while signed in.") },
        { "unknown function", true, QStringLiteral("no_such_function"), {},
            QStringLiteral("not-found"),
            QStringLiteral("Function no_such_function does not exist in region europe-west1.") },
        { "bad argument", true, QStringLiteral("leave_project"),
            { { QStringLiteral("projectId"), QStringLiteral("a/b") } },
            QStringLiteral("invalid-argument"),
            QStringLiteral("The argument \"projectId\" must name a project.") },
        { "no such project", true, QStringLiteral("leave_project"),
            { { QStringLiteral("projectId"), QStringLiteral("missing-project") } },
            QStringLiteral("not-found"), QStringLiteral("There is no project missing-project.") },
    };
    for (const Case &c : cases) {
        // Adds the row's name to a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.what);
        // Signs up once, at the first row that needs a user; the rows after it find that user
        // still signed in.
        if (c.signedIn && !auth->currentUser())
            signUp(QStringLiteral("fn-errors"));
        const auto failure = failureOf(c.function, c.arguments);
        // Ends the test when the call succeeded, since the lines below read the optional.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), c.code);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure->message(), c.message);
        }
    }
}

// The server function itself succeeds here. The error comes from the repository's check of the
// answer, so it is not a FunctionsException and failureOf would not catch it.
TEST_F(CloudFunctionsItest, AnAnswerThatIsNotAMapIsATypeError)
{
    signUp(QStringLiteral("fn-type"));
    // "create_support_ticket" answers the ticket's id, a text.
    EXPECT_THROW(call(QStringLiteral("create_support_ticket"),
                     { { QStringLiteral("message"), QStringLiteral("type check") },
                         { QStringLiteral("logs"), QString() } }),
        CloudFunctionTypeError);
}

// Takes a project through its life with the projects repository on top of the function repository:
// created, not to be left by its only administrator, then left once there is a second one.
TEST_F(CloudFunctionsItest, ProjectsAreCreatedAndLeftThroughTheRepository)
{
    const QString uid = signUp(QStringLiteral("fn-project"));
    const QString companyId = makeCompany(uid);
    // The last argument is the machine's id, which is expected again in the lock field of the
    // created project.
    ProjectsRepository projects(*admin, repository, QStringLiteral("MACHINE-UUID-1"));

    silverstack::SilverstackProjectBase silverstack;
    silverstack.id = QStringLiteral("ss-42");
    silverstack.name = QStringLiteral("Night Shoot");
    silverstack.production = QStringLiteral("Acme");
    silverstack.createdOn = utils::DateTime::utc(2024, 5, 3, 10, 30);
    wait(projects.createProject(silverstack, companyId));

    // The account is new, so the only project that lists it is the one just created.
    const QString projectId = projectOf(uid);
    ASSERT_FALSE(projectId.isEmpty());
    const QVariantMap project = read(QStringLiteral("projects/") + projectId);
    EXPECT_EQ(project.value(QStringLiteral("name")).toString(), silverstack.name);
    // The production of the source project becomes the client of the new one.
    EXPECT_EQ(project.value(QStringLiteral("client")).toString(), silverstack.production);
    EXPECT_EQ(project.value(QStringLiteral("silverstackProjectId")).toString(), silverstack.id);
    EXPECT_EQ(project.value(QStringLiteral("silverstackLockToUuid")).toString(),
        QStringLiteral("MACHINE-UUID-1"));
    // The time is stored as ISO 8601 text, so it is compared as text and not as a timestamp.
    EXPECT_EQ(project.value(QStringLiteral("createdOn")).toString(),
        silverstack.createdOn.toIso8601String());
    EXPECT_EQ(
        project.value(QStringLiteral("company")).toMap().value(QStringLiteral("id")), companyId);

    // Leaving needs nothing but the project's id, so the other fields keep their defaults.
    projects::Project created;
    created.id = projectId;
    // The only administrator cannot leave: the server's refusal reaches the caller.
    try {
        wait(projects.leave(created));
        // Reached only when leave does not throw. The failure is recorded without an exception, so
        // the handler below does not see it.
        ADD_FAILURE() << "the last administrator left";
    } catch (const FunctionsException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("failed-precondition"));
        EXPECT_EQ(e.message(), QStringLiteral("The last administrator cannot leave the project."));
    }
    // With a second administrator invited, leaving succeeds.
    const QVariantMap invited = call(QStringLiteral("invite_user"),
        invitation(projectId, LocalStack::uniqueEmail(QStringLiteral("fn-second")),
            { { QStringLiteral("admin"), true } }));
    // The id the server gave the invited person; after the user has left, it must be the only
    // entry in both lists.
    const QString second = invited.value(QStringLiteral("userId")).toString();
    ASSERT_FALSE(second.isEmpty());
    wait(projects.leave(created));
    const QVariantMap after = read(QStringLiteral("projects/") + projectId);
    EXPECT_EQ(texts(after.value(QStringLiteral("users"))), QStringList { second });
    EXPECT_EQ(texts(after.value(QStringLiteral("admins"))), QStringList { second });
    // An empty map stands for a missing document: the membership record goes too, not just the
    // entries in the project's lists.
    EXPECT_TRUE(
        read(QStringLiteral("projects/") + projectId + QStringLiteral("/users/") + uid).isEmpty());
}

// Invites a guest, invites the same guest again with other permissions, and then tries two
// invitations that must be refused.
TEST_F(CloudFunctionsItest, AnAdministratorInvitesAPersonByAddress)
{
    const QString uid = signUp(QStringLiteral("fn-invite"));
    wait(repository->call(QStringLiteral("create_new_project"),
        { { QStringLiteral("name"), QStringLiteral("Invites") },
            { QStringLiteral("createdOn"), QStringLiteral("2024-05-03T10:30:00.000Z") },
            { QStringLiteral("companyId"), makeCompany(uid) } }));
    const QString projectId = projectOf(uid);
    ASSERT_FALSE(projectId.isEmpty());

    const QString email = LocalStack::uniqueEmail(QStringLiteral("fn-guest"));
    // The address is sent in capitals while the stored one must equal the original, so the server
    // has to bring it to one form. Otherwise the second invitation could create a second person.
    const QVariantMap answer = call(QStringLiteral("invite_user"),
        invitation(projectId, email.toUpper(),
            { { QStringLiteral("dailies"), false }, { QStringLiteral("comments"), true } }, true));
    const QString guest = answer.value(QStringLiteral("userId")).toString();
    ASSERT_FALSE(guest.isEmpty());
    EXPECT_NE(guest, uid);

    const QVariantMap member
        = read(QStringLiteral("projects/") + projectId + QStringLiteral("/users/") + guest);
    EXPECT_EQ(member.value(QStringLiteral("email")).toString(), email);
    EXPECT_EQ(member.value(QStringLiteral("firstName")).toString(), QStringLiteral("Bo"));
    EXPECT_TRUE(member.value(QStringLiteral("externalUser")).toBool());
    const QVariantMap permissions = member.value(QStringLiteral("permissions")).toMap();
    EXPECT_TRUE(permissions.value(QStringLiteral("comments")).toBool());
    EXPECT_FALSE(permissions.value(QStringLiteral("dailies")).toBool());
    // This permission was never sent. A missing entry reads as false, so the check holds whether
    // the server stores false or nothing.
    EXPECT_FALSE(permissions.value(QStringLiteral("admin")).toBool());
    const QVariantMap project = read(QStringLiteral("projects/") + projectId);
    EXPECT_TRUE(texts(project.value(QStringLiteral("users"))).contains(guest));
    // The guest is in the project's list of users, but without the admin permission not in the
    // list of administrators.
    EXPECT_FALSE(texts(project.value(QStringLiteral("admins"))).contains(guest));

    // The same address again is the same person, who keeps what they had and gains the new.
    const QVariantMap again = call(QStringLiteral("invite_user"),
        invitation(projectId, email,
            { { QStringLiteral("download"), true }, { QStringLiteral("dailies"), false } }));
    // The address is now in its original form and still leads to the same id as the one in
    // capitals.
    EXPECT_EQ(again.value(QStringLiteral("userId")).toString(), guest);
    const QVariantMap changed
        = read(QStringLiteral("projects/") + projectId + QStringLiteral("/users/") + guest)
              .value(QStringLiteral("permissions"))
              .toMap();
    EXPECT_TRUE(changed.value(QStringLiteral("download")).toBool());
    // The second invitation does not mention comments. The permission is still there, so the new
    // ones are merged into the old ones and do not replace them.
    EXPECT_TRUE(changed.value(QStringLiteral("comments")).toBool());

    // A member who is not an administrator is refused; so is a permission that does not exist.
    wait(auth->signOut());
    // Signs in a new account that nobody has invited to the project; both refused calls below are
    // made as this user.
    signUp(QStringLiteral("fn-outsider"));
    const auto refused = failureOf(QStringLiteral("invite_user"),
        invitation(projectId, LocalStack::uniqueEmail(QStringLiteral("fn-other")), {}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QStringLiteral("permission-denied"));
    const auto unknown = failureOf(QStringLiteral("invite_user"),
        invitation(projectId, email, { { QStringLiteral("owner"), true } }));
    ASSERT_TRUE(unknown);
    // The same user got "permission-denied" above. Here the unknown permission "owner" is reported
    // instead, so the server looks at the arguments before it looks at the caller's rights.
    EXPECT_EQ(unknown->code(), QStringLiteral("invalid-argument"));
}

// Needs neither the fixture nor a call: the client is looked up when functions is first used, and
// only its identity and its region are compared.
TEST(CloudFunctionRepository, RepositoriesShareTheRegionsClient)
{
    // The factory returns the interface, but functions belongs to the concrete class, hence the
    // cast. It gives null for another class, which the assertion below catches.
    auto first = std::dynamic_pointer_cast<FirebaseMobileCloudFunctionRepository>(
        getCloudFunctionRepository());
    auto second = std::dynamic_pointer_cast<FirebaseMobileCloudFunctionRepository>(
        getCloudFunctionRepository());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Compares addresses: the two repositories are different objects, but each lookup for the
    // region returned the same client.
    EXPECT_EQ(&first->functions(), &second->functions());
    EXPECT_EQ(first->functions().options().region, QStringLiteral("europe-west1"));
}

} // namespace
} // namespace kestrane::repositories
