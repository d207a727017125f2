// The projects feature against the local stack: a project made through the creation page shows
// up in the list, is archived and restored by its administrator, a second member who is no
// administrator is refused by the rules when archiving and leaves, and deleting the project
// removes its documents below it too.

#include "async/testing/run_to_end.h"
#include "change_notifiers/value_notifier.h"
#include "features/projects/add_project_page_model.h"
#include "features/projects/projects_cubit.h"
#include "features/projects/testing/project_samples.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "firebase/functions/firebase_functions.h"
#include "firebase/functions/testing/cloud_session.h"
#include "repositories/projects_repository.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrane::projects
{
namespace
{

using test_support::processEventsUntil;
using test_support::runToEnd;

// The server functions of kestrane-cloud, called as the signed-in user.
class StackFunctions : public repositories::CloudFunctionRepository
{
public:
    explicit StackFunctions(firebase::FirebaseFunctions &functions)
        : m_functions(functions)
    {
    }
    // A FunctionsException leaves this method as a CloudFunctionError with the same code and
    // message, so the repository above meets the error type of its own interface and not the one
    // of the client library.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override
    {
        QJsonValue answer;
        // The failure is kept here and thrown only after the catch block has ended, when the
        // caught exception is already gone.
        std::optional<repositories::CloudFunctionError> failure;
        try {
            auto calling
                = m_functions.httpsCallable(name).call(QJsonObject::fromVariantMap(arguments));
            answer = co_await std::move(calling);
        } catch (const firebase::FunctionsException &e) {
            failure.emplace(e.code(), QString::fromUtf8(e.what()));
        }
        if (failure)
            throw *failure;
        // An answer that is no JSON object becomes an empty map, because toObject() gives an empty
        // object for other kinds of value.
        co_return answer.toObject().toVariantMap();
    }

private:
    // Not owned. In Person the session that holds the functions client is declared before calls,
    // so it is destroyed after it.
    firebase::FirebaseFunctions &m_functions;
};

// One signed-up user with their own clients.
struct Person {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // cubit goes before the current user and the repository it was built on, and the session goes
    // last of these.
    std::optional<test_support::CloudSession> cloud;
    std::shared_ptr<StackFunctions> calls;
    std::unique_ptr<repositories::ProjectsRepository> projects;
    change_notifiers::CurrentUser currentUser;
    std::unique_ptr<ProjectsCubit> cubit;
    QString uid;

    // The session comes first, because the uid, the functions client and the token provider are
    // taken from it. The current user is set before the cubit is made, so the cubit starts with
    // somebody signed in.
    void signUp(const QString &prefix)
    {
        cloud.emplace();
        uid = cloud->signUp(prefix);
        calls = std::make_shared<StackFunctions>(*cloud->functions);
        projects = std::make_unique<repositories::ProjectsRepository>(
            firebase::Firestore(test_support::stackFirestoreOptions(), cloud->auth->tokenProvider()),
            calls,
            QStringLiteral("MACHINE"));
        users::UserInfo me;
        me.id = uid;
        currentUser.setValue(me);
        cubit = std::make_unique<ProjectsCubit>(currentUser, *projects);
        // The cubit is its own context object, so the connection ends with it. The lambda holds
        // the address of this Person, which therefore must not be moved or copied once signed up.
        QObject::connect(cubit.get(), &state::CubitBase::stateChanged, cubit.get(), [this] {
            if (const auto *loaded = cubit->state().as<ProjectsState::LoadSuccess>())
                lastList = loaded->projects;
            states.append(cubit->state());
        });
    }
    // The project in the latest list (success states come between the lists), if it holds it.
    std::optional<Project> listed(const QString &projectId) const
    {
        // Before the first list the answer is the same as for a project that is not in the list;
        // hasList() tells the two apart.
        if (lastList)
            for (const Project &p : *lastList)
                if (p.id == projectId)
                    return p;
        return std::nullopt;
    }
    // True from the first loaded list on, even an empty one, which is what a new user without
    // projects waits for.
    bool hasList() const { return lastList.has_value(); }
    // Searches all states recorded since signUp, so a success state counts even when a new list
    // has already replaced it.
    bool reached(const ProjectsState &state) const { return states.contains(state); }

    std::optional<QList<Project>> lastList;
    QList<ProjectsState> states;
};

class ProjectsItest : public test_support::StackDocumentsTest
{
protected:
    // A cubit is null when the test stopped before that person signed up. Closing happens here,
    // while the current users and repositories still exist.
    void TearDown() override
    {
        for (Person *p : { &alice, &bob })
            if (p->cubit)
                p->cubit->close();
    }
    bool until(const std::function<bool()> &done)
    {
        // The limit turns an event that does not come into a failed assertion instead of a test
        // that hangs.
        return processEventsUntil(done, std::chrono::seconds(20));
    }
    // Reads through admin rather than through a person's own client, so the answer does not depend
    // on what that person may see.
    bool exists(const QString &path) { return runToEnd(admin->document(path).get()).exists(); }

    Person alice;
    Person bob;
};

TEST_F(ProjectsItest, CreateListArchiveRestoreLeaveAndDelete)
{
    // Recording starts before anyone signs up; the refused archive is recognised by its log entry
    // further down.
    test_support::ScopedLogRecorder log;
    alice.signUp(QStringLiteral("alice"));
    const QString companyId = firebase::generateDocumentId();
    runToEnd(admin->document(QStringLiteral("companies/") + companyId)
                 .set({ { QStringLiteral("name"), QStringLiteral("Acme") },
                     { QStringLiteral("admins"), QVariantList { alice.uid } } }));
    ASSERT_TRUE(until([&] { return alice.hasList(); }));

    // Through the creation page: the project arrives in the list and becomes current.
    change_notifiers::ValueNotifier<QString> current;
    // The callbacks below hold current, companyId and alice by reference. All of them are declared
    // before the page and so outlive it.
    AddProjectPageModel::Sources s;
    s.functions = alice.calls;
    s.projects = alice.projects.get();
    s.currentProject = &current;
    s.currentProjectId = [&] { return current.value(); };
    s.setCurrentProjectId = [&](const QString &id) { current.setValue(id); };
    s.companyId = [&] { return companyId; };
    s.userId = [&] { return alice.uid; };
    AddProjectPageModel page(s);
    page.chooseMetadataType(QStringLiteral("ale"));
    page.continueWith(QStringLiteral("Night Shoot"), QStringLiteral("Acme Films"));
    // Either outcome ends the wait, so a failed creation is reported at once with its text and not
    // after the full time limit.
    ASSERT_TRUE(until([&] { return page.step() == 1 || !page.error().isEmpty(); }))
        << page.error().toStdString();
    ASSERT_TRUE(page.error().isEmpty()) << page.error().toStdString();
    const QString projectId = current.value();
    ASSERT_TRUE(until([&] { return alice.listed(projectId).has_value(); }));
    // A copy taken before archiving, so its deletedOn is empty. The same copy is passed to
    // archive, restore and remove, and the expected success states are built from it.
    const Project created = *alice.listed(projectId);
    EXPECT_EQ(created.name, QStringLiteral("Night Shoot"));
    EXPECT_EQ(created.client, QStringLiteral("Acme Films"));
    EXPECT_EQ(created.admins, QStringList { alice.uid });
    EXPECT_EQ(created.users, QStringList { alice.uid });

    // A second member who is no administrator.
    bob.signUp(QStringLiteral("bob"));
    // Bob's membership is written in two places: the users list of the project and his own
    // document below it, whose permissions grant user but not admin.
    runToEnd(admin->document(QStringLiteral("projects/") + projectId)
                 .update(QVariantMap {
                     { QStringLiteral("users"), QVariantList { alice.uid, bob.uid } } }));
    runToEnd(admin->document(QStringLiteral("projects/%1/users/%2").arg(projectId, bob.uid))
                 .set({ { QStringLiteral("firstName"), QStringLiteral("Bob") },
                     { QStringLiteral("permissions"),
                         QVariantMap { { QStringLiteral("user"), true },
                             { QStringLiteral("admin"), false } } } }));
    ASSERT_TRUE(until([&] { return bob.listed(projectId).has_value(); }));

    // The rules refuse his archive; the holder logs it and emits nothing.
    const ProjectsState before = bob.cubit->state();
    auto refused = bob.cubit->archive(*bob.listed(projectId));
    ASSERT_TRUE(until([&] {
        return !log->messages(QStringLiteral("ProjectsCubit"), logging::Level::Severe).isEmpty();
    }));
    EXPECT_TRUE(log->messages(QStringLiteral("ProjectsCubit"), logging::Level::Severe)
                    .first()
                    .startsWith(QStringLiteral("Could not archive project: ")));
    EXPECT_EQ(bob.cubit->state(), before);
    EXPECT_FALSE(runToEnd(admin->document(QStringLiteral("projects/") + projectId).get())
                     .data()
                     .contains(QStringLiteral("deletedOn")));

    // The administrator archives and restores.
    auto archiving = alice.cubit->archive(created);
    // The new list and the success state are separate events, so the wait asks for both and does
    // not depend on which comes first.
    ASSERT_TRUE(until([&] {
        const auto p = alice.listed(projectId);
        return p && p->deletedOn.has_value()
            && alice.reached(ProjectsState::projectArchived(created));
    }));
    auto restoring = alice.cubit->restore(created);
    ASSERT_TRUE(until([&] {
        const auto p = alice.listed(projectId);
        return p && !p->deletedOn.has_value()
            && alice.reached(ProjectsState::projectRestored(created));
    }));

    // Bob leaves: the project goes from his list.
    const Project bobsView = *bob.listed(projectId);
    auto leaving = bob.cubit->leave(bobsView);
    ASSERT_TRUE(until([&] {
        return bob.reached(ProjectsState::projectLeft(bobsView)) && !bob.listed(projectId);
    }));
    EXPECT_FALSE(exists(QStringLiteral("projects/%1/users/%2").arg(projectId, bob.uid)));

    // Deleting removes the member documents below the project as well.
    const QString member = QStringLiteral("projects/%1/users/%2").arg(projectId, alice.uid);
    // Without this check a document that was never there would pass for a deleted one at the end.
    ASSERT_TRUE(exists(member));
    auto removing = alice.cubit->remove(created);
    ASSERT_TRUE(until([&] {
        return alice.reached(ProjectsState::projectDeleted(created)) && !alice.listed(projectId);
    }));
    // This check waits, unlike the one after leaving, because the documents below may still be
    // there when the project has already gone from the list.
    EXPECT_TRUE(until([&] { return !exists(member); }));
}

} // namespace
} // namespace kestrane::projects
