// The projects, companies and users repositories and the current project against the local
// stack, with the document store's rules on.

#include "change_notifiers/current_project.h"
#include "repositories/companies_repository.h"
#include "repositories/projects_repository.h"
#include "repositories/testing/cloud_test.h"
#include "repositories/users_repository.h"

namespace kestrane::repositories
{
namespace
{

using firebase::FirestoreException;
using projects::Project;
using test_support::CloudStreamRecorder;

// A server functions client that records the calls.
class RecordingFunctions : public CloudFunctionRepository
{
public:
    // Records before it completes, so once the wait() on createProject or leave has returned, the
    // call can be read from calls. The returned map has content no test looks at.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override
    {
        calls.append({ name, arguments });
        co_return QVariantMap { { QStringLiteral("ignored"), 1 } };
    }
    // In order of arrival; CreateAndLeaveSendTheirArgumentMaps relies on this when it reads index
    // 0 as the creation and index 1 as the leave.
    QList<QPair<QString, QVariantMap>> calls;
};

// Documents are set up through the administrator's client, while the repository under test either
// signs in as a user with repositoryAs, where the rules decide, or takes *admin, where they do not
// get in the way.
class ProjectsRepositoryTest : public test_support::CloudTest
{
protected:
    void SetUp() override
    {
        // The base part comes first because it creates the store client and the log that the tests
        // use. The recorder is made anew for each test, so calls starts out empty.
        CloudTest::SetUp();
        functions = std::make_shared<RecordingFunctions>();
    }

    // Without deletedOn the key is left out altogether, which is what makes a project unarchived.
    // There is no "company" entry either; a test that needs one inserts it afterwards.
    QVariantMap projectDoc(const QString &name, const QString &createdOn,
        std::optional<QString> deletedOn = std::nullopt,
        QStringList users = { QStringLiteral("alice") })
    {
        QVariantMap map { { QStringLiteral("name"), name },
            { QStringLiteral("client"), QStringLiteral("C") },
            { QStringLiteral("createdOn"), createdOn }, { QStringLiteral("users"), users } };
        if (deletedOn)
            map.insert(QStringLiteral("deletedOn"), *deletedOn);
        return map;
    }
    // Writes the member document only: the project's "users" list, which projectsOfUser searches,
    // has to name the uid separately. The document is replaced as a whole, so a second call for
    // the same uid drops the earlier permissions.
    void addMember(const QString &project, const QString &uid, QVariantMap permissions)
    {
        put(QStringLiteral("projects/%1/users/%2").arg(project, uid),
            { { QStringLiteral("firstName"), uid },
                { QStringLiteral("permissions"), permissions } });
    }
    ProjectsRepository repositoryAs(const QString &uid)
    {
        // The uid decides who is signed in, not whose data is asked for; the repository methods
        // take the user id again as an argument, so a test can let one user ask for another's
        // projects. The fixed UUID keeps the hardware's own out of the test.
        return ProjectsRepository(as(uid), functions, QStringLiteral("MACHINE-UUID"));
    }
    static QStringList names(const QList<Project> &list)
    {
        QStringList n;
        for (const auto &p : list)
            n.append(p.name);
        return n;
    }

    std::shared_ptr<RecordingFunctions> functions;
};

TEST_F(ProjectsRepositoryTest, ProjectsOfUserSortsLiveAndLeavesOutBadDocuments)
{
    put(QStringLiteral("projects/jan"),
        projectDoc(QStringLiteral("January"), QStringLiteral("2024-01-10T10:00:00.000Z")));
    put(QStringLiteral("projects/mar"),
        projectDoc(QStringLiteral("March"), QStringLiteral("2024-03-10T10:00:00.000Z")));
    // June and Old separate the two sort keys: Old was created later (August against June) but
    // archived earlier (1 June against 1 July), so it must come last if "deletedOn" is compared
    // before "createdOn".
    put(QStringLiteral("projects/jun"),
        projectDoc(QStringLiteral("June"), QStringLiteral("2024-06-10T10:00:00.000Z"),
            QStringLiteral("2024-07-01T10:00:00.000Z")));
    put(QStringLiteral("projects/old"),
        projectDoc(QStringLiteral("Old"), QStringLiteral("2024-08-10T10:00:00.000Z"),
            QStringLiteral("2024-06-01T10:00:00.000Z")));
    // The "users" list holds alice, so the query finds this document, but its name is a number and
    // it cannot be parsed. It must cost one log record and not the whole list.
    put(QStringLiteral("projects/bad"),
        { { QStringLiteral("name"), 42 },
            { QStringLiteral("users"), QStringList { QStringLiteral("alice") } } });
    put(QStringLiteral("projects/other"),
        projectDoc(QStringLiteral("Other"), QStringLiteral("2024-01-10T10:00:00.000Z"),
            std::nullopt, { QStringLiteral("bob") }));

    ProjectsRepository repo = repositoryAs(QStringLiteral("alice"));
    CloudStreamRecorder<QList<Project>> lists;
    lists.listen(repo.projectsOfUser(QStringLiteral("alice")));
    // until() runs the event loop for up to 20 seconds and gives false on a timeout. The ASSERT is
    // needed because last() on a recorder without values would read the back of an empty vector.
    ASSERT_TRUE(until([&] { return !lists.values.empty(); }));
    EXPECT_EQ(names(lists.last()),
        (QStringList { QStringLiteral("March"), QStringLiteral("January"), QStringLiteral("June"),
            QStringLiteral("Old") }));
    EXPECT_EQ(log->count(QStringLiteral("SnapshotParsing"), QStringLiteral("Failed to parse ")), 1);

    // Archiving moves March behind the unarchived ones, restoring brings it back.
    Project march;
    // The id is all that archive and restore need here; the other fields stay at their defaults
    // and must not end up in the document.
    march.id = QStringLiteral("mar");
    // Listing worked without a member document, but archiving is refused to a member without the
    // admin right, so alice gets it first.
    addMember(
        QStringLiteral("mar"), QStringLiteral("alice"), { { QStringLiteral("admin"), true } });
    wait(repo.archive(march));
    const QString deletedOn
        = read(QStringLiteral("projects/mar")).value(QStringLiteral("deletedOn")).toString();
    EXPECT_TRUE(deletedOn.endsWith(QLatin1Char('Z'))) << deletedOn.toStdString();
    // The date, the T and the time to the second, as in 2024-07-01T10:00:00, take 10 + 1 + 8 = 19
    // characters, so index 19 is where the fraction starts. Together with the Z this is the form
    // projectDoc writes.
    EXPECT_EQ(deletedOn.indexOf(QLatin1Char('.')), 19) << deletedOn.toStdString();
    // January is now the one unarchived project. March follows it because its "deletedOn" is the
    // present time, later than June's and Old's dates in 2024.
    ASSERT_TRUE(until([&] { return names(lists.last()).first() == QStringLiteral("January"); }));
    EXPECT_EQ(names(lists.last()).at(1), QStringLiteral("March"));
    wait(repo.restore(march));
    // Restoring has to remove the key, not blank it; read() gives an empty map for a missing
    // document, but the list check below would then fail.
    EXPECT_FALSE(read(QStringLiteral("projects/mar")).contains(QStringLiteral("deletedOn")));
    ASSERT_TRUE(until([&] { return names(lists.last()).first() == QStringLiteral("March"); }));
}

TEST_F(ProjectsRepositoryTest, ProjectIsJoinedWithTheMembersPermissionsLive)
{
    put(QStringLiteral("projects/p"),
        projectDoc(QStringLiteral("P"), QStringLiteral("2024-01-10T10:00:00.000Z")));
    // A right stored as false counts as not given, so the list expected below holds metadata and
    // leaves out admin.
    addMember(QStringLiteral("p"), QStringLiteral("alice"),
        { { QStringLiteral("metadata"), true }, { QStringLiteral("admin"), false } });
    ProjectsRepository repo = repositoryAs(QStringLiteral("alice"));
    CloudStreamRecorder<Project> project;
    project.listen(repo.project(QStringLiteral("alice"), QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !project.values.empty(); }));
    EXPECT_EQ(project.last().name, QStringLiteral("P"));
    EXPECT_EQ(project.last().permissions, QList<users::Permission> { users::Permission::metadata });

    // The member document changes: same project, new permissions.
    wait(admin->document(QStringLiteral("projects/p/users/alice"))
             .set({ { QStringLiteral("permissions"),
                      QVariantMap { { QStringLiteral("comments"), true } } } },
                 firebase::SetOption::Merge));
    ASSERT_TRUE(
        until([&] { return project.last().permissions.contains(users::Permission::comments); }));
    // The merge above adds comments inside the stored map and leaves metadata there as true. A
    // plain set would have replaced the whole document, and this check would fail.
    EXPECT_TRUE(project.last().permissions.contains(users::Permission::metadata));
    EXPECT_EQ(project.last().name, QStringLiteral("P"));

    // The project document changes: new name, permissions kept.
    wait(admin->document(QStringLiteral("projects/p"))
             .update(QVariantMap { { QStringLiteral("name"), QStringLiteral("P2") } }));
    ASSERT_TRUE(until([&] { return project.last().name == QStringLiteral("P2"); }));
    // A change of the project document alone must be joined with the latest permissions, comments
    // included, and not with those of the first event.
    EXPECT_TRUE(project.last().permissions.contains(users::Permission::comments));
    EXPECT_TRUE(project.errors.empty());
}

TEST_F(ProjectsRepositoryTest, ProjectEdgeCases)
{
    // The administrator's client is not held by the rules, so a missing document is reported as
    // missing here and not as a refusal, which RulesRefuseWhoLacksTheRight covers.
    ProjectsRepository repo(*admin, functions, QStringLiteral("MACHINE-UUID"));
    // No project document: the placeholder, once the (missing) member document has answered.
    CloudStreamRecorder<Project> missing;
    missing.listen(repo.project(QStringLiteral("alice"), QStringLiteral("nothing")));
    ASSERT_TRUE(until([&] { return !missing.values.empty(); }));
    EXPECT_TRUE(missing.last().isPlaceholder());
    EXPECT_TRUE(missing.last().permissions.isEmpty());

    // A member document without a permissions map is an error event, not an empty list.
    put(QStringLiteral("projects/p"),
        projectDoc(QStringLiteral("P"), QStringLiteral("2024-01-10T10:00:00.000Z")));
    // "permissions" is a string here where a map is expected. Reading that as no rights would hide
    // a damaged document, hence the error event.
    put(QStringLiteral("projects/p/users/alice"),
        { { QStringLiteral("permissions"), QStringLiteral("admin") } });
    CloudStreamRecorder<Project> broken;
    broken.listen(repo.project(QStringLiteral("alice"), QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !broken.errors.empty(); }));
    // The project document itself is readable, yet no value may be delivered from it before the
    // permissions are known.
    EXPECT_TRUE(broken.values.empty());

    // No member document: an empty permission list.
    CloudStreamRecorder<Project> stranger;
    stranger.listen(repo.project(QStringLiteral("bob"), QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !stranger.values.empty(); }));
    EXPECT_EQ(stranger.last().name, QStringLiteral("P"));
    EXPECT_TRUE(stranger.last().permissions.isEmpty());

    // Without a UUID the lock is stored as null, not removed.
    wait(repo.setSilverstackLockUuid(QStringLiteral("U-1"), QStringLiteral("p")));
    EXPECT_EQ(read(QStringLiteral("projects/p"))
                  .value(QStringLiteral("silverstackLockToUuid"))
                  .toString(),
        QStringLiteral("U-1"));
    wait(repo.setSilverstackLockUuid(std::nullopt, QStringLiteral("p")));
    const QVariantMap stored = read(QStringLiteral("projects/p"));
    // A missing key and a stored null both give a null value, so contains() is what tells the two
    // apart.
    ASSERT_TRUE(stored.contains(QStringLiteral("silverstackLockToUuid")));
    EXPECT_TRUE(stored.value(QStringLiteral("silverstackLockToUuid")).isNull());

    // Comes last since it deletes the project the steps above use. Deleting a document in
    // Firestore leaves its subcollections in place, so the member document is still there
    // afterwards.
    Project p;
    p.id = QStringLiteral("p");
    wait(repo.remove(p));
    EXPECT_FALSE(exists(QStringLiteral("projects/p")));
    EXPECT_TRUE(exists(QStringLiteral("projects/p/users/alice")));
}

TEST_F(ProjectsRepositoryTest, CreateAndLeaveSendTheirArgumentMaps)
{
    ProjectsRepository repo(*admin, functions, QStringLiteral("MACHINE-UUID"));
    // The names change on the way: production is sent as "client" and id as
    // "silverstackProjectId", while the lock takes the repository's machine UUID, not anything
    // from the source.
    silverstack::SilverstackProjectBase source;
    source.id = QStringLiteral("ss-1");
    source.name = QStringLiteral("Feature");
    source.production = QStringLiteral("Studio");
    source.createdOn = utils::DateTime::utc(2024, 2, 3, 4, 5, 6);
    wait(repo.createProject(source, QStringLiteral("co")));
    Project p;
    p.id = QStringLiteral("p1");
    wait(repo.leave(p));
    ASSERT_EQ(functions->calls.size(), 2);
    EXPECT_EQ(functions->calls[0].first, QStringLiteral("create_new_project"));
    const QVariantMap args = functions->calls[0].second;
    EXPECT_EQ(args.value(QStringLiteral("name")).toString(), QStringLiteral("Feature"));
    EXPECT_EQ(args.value(QStringLiteral("client")).toString(), QStringLiteral("Studio"));
    EXPECT_EQ(
        args.value(QStringLiteral("createdOn")).toString(), source.createdOn.toIso8601String());
    // The rounded constant is sent, not the quotient 16 / 9: the comparison allows a difference of
    // 4 units in the last place, and 1.7777777... is far outside that.
    EXPECT_DOUBLE_EQ(args.value(QStringLiteral("aspectRatio")).toDouble(), 1.77778);
    EXPECT_EQ(
        args.value(QStringLiteral("silverstackProjectId")).toString(), QStringLiteral("ss-1"));
    EXPECT_EQ(args.value(QStringLiteral("silverstackLockToUuid")).toString(),
        QStringLiteral("MACHINE-UUID"));
    EXPECT_EQ(args.value(QStringLiteral("companyId")).toString(), QStringLiteral("co"));
    EXPECT_EQ(functions->calls[1].first, QStringLiteral("leave_project"));
    // Compares the whole map, so an additional argument would fail the test; the checks on the
    // creation look at single keys and would let one pass.
    EXPECT_EQ(functions->calls[1].second,
        (QVariantMap { { QStringLiteral("projectId"), QStringLiteral("p1") } }));
    EXPECT_EQ(
        log->count(QStringLiteral("IProjectsRepository"), QStringLiteral("Creating Feature")), 1);
}

TEST_F(ProjectsRepositoryTest, RulesRefuseWhoLacksTheRight)
{
    // Both are in the "users" list, so the member documents added next are the one difference
    // between them: admin for alice, metadata for bob.
    put(QStringLiteral("projects/p"),
        projectDoc(QStringLiteral("P"), QStringLiteral("2024-01-10T10:00:00.000Z"), std::nullopt,
            { QStringLiteral("alice"), QStringLiteral("bob") }));
    addMember(QStringLiteral("p"), QStringLiteral("alice"), { { QStringLiteral("admin"), true } });
    addMember(QStringLiteral("p"), QStringLiteral("bob"), { { QStringLiteral("metadata"), true } });
    Project p;
    p.id = QStringLiteral("p");

    // A member who is not an administrator cannot archive or delete; an administrator can.
    ProjectsRepository bob = repositoryAs(QStringLiteral("bob"));
    EXPECT_EQ(errorOf(bob.archive(p)), FirestoreException::Code::PermissionDenied);
    // A refused delete leaves the project in place, which the steps for alice and eve below depend
    // on.
    EXPECT_EQ(errorOf(bob.remove(p)), FirestoreException::Code::PermissionDenied);
    ProjectsRepository alice = repositoryAs(QStringLiteral("alice"));
    EXPECT_EQ(errorOf(alice.archive(p)), FirestoreException::Code::Ok);

    // Someone who is not a member cannot follow the project's member document: for them the
    // project cannot be read, it is the placeholder.
    ProjectsRepository eve = repositoryAs(QStringLiteral("eve"));
    CloudStreamRecorder<Project> project;
    // Eve asks under her own id, so the refusal comes from her not being a member. It must arrive
    // as a value and not as an error.
    project.listen(eve.project(QStringLiteral("eve"), QStringLiteral("p")));
    ASSERT_TRUE(until([&] { return !project.values.empty(); }));
    // The whole project is compared, so a name or permission that came through from the real
    // document would show.
    EXPECT_EQ(project.values.back(), Project::placeholder());
    EXPECT_TRUE(project.errors.empty());
    // Nor list another user's projects.
    CloudStreamRecorder<QList<Project>> lists;
    // In contrast to project(), a refused list is an error event; an empty list would look like a
    // user without projects.
    lists.listen(eve.projectsOfUser(QStringLiteral("alice")));
    ASSERT_TRUE(until([&] { return !lists.errors.empty(); }));
    EXPECT_TRUE(lists.values.empty());
}

TEST_F(ProjectsRepositoryTest, CompanyProjectsCompanyAndItsUsers)
{
    put(QStringLiteral("companies/co"),
        { { QStringLiteral("name"), QStringLiteral("Co") }, { QStringLiteral("logo"), QString() },
            { QStringLiteral("admins"), QStringList { QStringLiteral("alice") } },
            { QStringLiteral("staff"), QStringList() } });
    QVariantMap inCompany
        = projectDoc(QStringLiteral("A"), QStringLiteral("2024-01-10T10:00:00.000Z"));
    // The link to the company is stored in the project as a map with the company's id. Project b
    // has no such map and must not be listed.
    inCompany.insert(QStringLiteral("company"),
        QVariantMap { { QStringLiteral("id"), QStringLiteral("co") },
            { QStringLiteral("name"), QStringLiteral("Co") } });
    put(QStringLiteral("projects/a"), inCompany);
    put(QStringLiteral("projects/b"),
        projectDoc(QStringLiteral("B"), QStringLiteral("2024-01-10T10:00:00.000Z")));
    put(QStringLiteral("companies/co/users/u1"),
        { { QStringLiteral("firstName"), QStringLiteral("Una") },
            { QStringLiteral("email"), QStringLiteral("u1@example.com") } });
    put(QStringLiteral("companies/co/users/u2"), { { QStringLiteral("firstName"), 7 } });

    ProjectsRepository projectsRepo = repositoryAs(QStringLiteral("alice"));
    CloudStreamRecorder<QList<Project>> companyProjects;
    companyProjects.listen(projectsRepo.projectsOfCompany(QStringLiteral("co")));
    ASSERT_TRUE(until([&] { return !companyProjects.values.empty(); }));
    EXPECT_EQ(names(companyProjects.last()), QStringList { QStringLiteral("A") });

    CompaniesRepository companies(as(QStringLiteral("alice")));
    company::Company wanted;
    wanted.id = QStringLiteral("co");
    CloudStreamRecorder<company::Company> company;
    // Only the id of wanted is set; the name has to come from the stored document, and a later
    // change to it must arrive as a further event.
    company.listen(companies.watchCompany(wanted));
    ASSERT_TRUE(until([&] { return !company.values.empty(); }));
    EXPECT_EQ(company.last().id, QStringLiteral("co"));
    wait(admin->document(QStringLiteral("companies/co"))
             .update(QVariantMap { { QStringLiteral("name"), QStringLiteral("Co 2") } }));
    ASSERT_TRUE(until([&] { return company.last().name == QStringLiteral("Co 2"); }));

    UsersRepository usersRepo(as(QStringLiteral("alice")));
    CloudStreamRecorder<QList<users::UserInfo>> users;
    users.listen(usersRepo.usersOfCompany(QStringLiteral("co")));
    ASSERT_TRUE(until([&] { return !users.values.empty(); }));
    ASSERT_EQ(users.last().size(), 1); // u2 is unreadable and left out
    EXPECT_EQ(users.last().first().id, QStringLiteral("u1"));
    // u3 has no email and still counts, so the new list holds u1 and u3 while u2 stays out.
    put(QStringLiteral("companies/co/users/u3"),
        { { QStringLiteral("firstName"), QStringLiteral("Tri") } });
    ASSERT_TRUE(until([&] { return users.last().size() == 2; }));

    // A missing company is an error event.
    company::Company none;
    none.id = QStringLiteral("none");
    CloudStreamRecorder<company::Company> missing;
    // The repository is a temporary that is gone at the end of this statement, so the subscription
    // has to keep working without it.
    missing.listen(CompaniesRepository(*admin).watchCompany(none));
    ASSERT_TRUE(until([&] { return !missing.errors.empty(); }));
}

TEST_F(ProjectsRepositoryTest, CurrentProjectFollowsProjectAndPermissions)
{
    put(QStringLiteral("projects/p"),
        projectDoc(QStringLiteral("P"), QStringLiteral("2024-01-10T10:00:00.000Z")));
    addMember(
        QStringLiteral("p"), QStringLiteral("alice"), { { QStringLiteral("metadata"), true } });
    ProjectsRepository repo(*admin, functions);
    // Declared after repo, which it is built on, and so destroyed before it.
    change_notifiers::CurrentProject current(repo);
    struct Counter {
        int n = 0;
        int count() const { return n; }
    } notified;
    // Counts every change signal. How many arrive while documents load is not fixed, so the later
    // checks compare with a count taken just before the step.
    QObject::connect(&current, &state::ChangeNotifier::changed, [&notified] { ++notified.n; });

    // A project id without a user is dropped again at once.
    current.setCurrentProjectId(QStringLiteral("p"));
    EXPECT_TRUE(current.currentProjectId().isEmpty());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(
        log->count(QStringLiteral("CurrentProject"), QStringLiteral("Setting project id: p")), 1);

    current.setCurrentUserId(QStringLiteral("alice"));
    current.setCurrentProjectId(QStringLiteral("p"));
    current.setCurrentProjectId(QStringLiteral("p"));
    // One record is from the attempt without a user, one from the first of the two calls above;
    // setting the same id again does nothing and logs nothing.
    EXPECT_EQ(
        log->count(QStringLiteral("CurrentProject"), QStringLiteral("Setting project id: p")), 2);
    ASSERT_TRUE(until([&] { return current.project().name == QStringLiteral("P"); }));
    EXPECT_EQ(
        current.project().permissions, QList<users::Permission> { users::Permission::metadata });

    wait(admin->document(QStringLiteral("projects/p/users/alice"))
             .set({ { QStringLiteral("permissions"),
                      QVariantMap { { QStringLiteral("metadata"), false } } } },
                 firebase::SetOption::Merge));
    ASSERT_TRUE(until([&] { return current.project().permissions.isEmpty(); }));

    // Another user: the project id stays, the project is read again with their permissions.
    addMember(QStringLiteral("p"), QStringLiteral("bob"), { { QStringLiteral("admin"), true } });
    // Bob's member document is written before the switch, so the first answer for him already
    // carries his rights.
    current.setCurrentUserId(QStringLiteral("bob"));
    EXPECT_EQ(current.currentProjectId(), QStringLiteral("p"));
    EXPECT_EQ(current.project().name, QStringLiteral("P")); // still visible meanwhile
    ASSERT_TRUE(
        until([&] { return current.project().permissions.contains(users::Permission::admin); }));

    // Taken after the last awaited change, so that the logout accounts for exactly one more
    // notification although it clears the user, the project id and the project.
    const int before = notified.count();
    wait(current.logout());
    EXPECT_EQ(notified.count(), before + 1);
    EXPECT_TRUE(current.currentProjectId().isEmpty());
    EXPECT_TRUE(current.currentUserId().isEmpty());
    EXPECT_EQ(current.project(), Project::empty());
    // Nothing arrives after the logout.
    wait(admin->document(QStringLiteral("projects/p"))
             .update(QVariantMap { { QStringLiteral("name"), QStringLiteral("P3") } }));
    // An absence cannot be awaited, so events run for 300 ms; a subscription left open by the
    // logout would deliver P3 in that time and raise the count.
    settle();
    EXPECT_EQ(notified.count(), before + 1);
    // A second logout without a project notifies nobody.
    wait(current.logout());
    EXPECT_EQ(notified.count(), before + 1);
}

} // namespace
} // namespace kestrane::repositories
