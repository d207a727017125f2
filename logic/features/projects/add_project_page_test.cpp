/*
 * Follows the page model through success, failure, repeated presses and closing, with fakes in
 * place of the server function, the project list and the navigator. The fixture wires the current
 * project as a real loop: the model's setter changes a notifier, and that notifier calls the model
 * back. The setter, the navigator and the URL launcher write to one event log, so their order can
 * be compared. Where a test must act while the server call is pending, a gate holds the answer
 * until it is opened.
 */
#include "features/projects/add_project_page_model.h"

#include "async/testing/task_result.h"
#include "change_notifiers/value_notifier.h"
#include "features/navigation/testing/recording_services.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/projects/testing/project_samples.h"
#include "features/users/testing/fake_members_repository.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace kestrane::projects
{
namespace
{

using test_support::sampleProject;

// Owns the fakes that the page's sources point to or capture; the pages are locals of the tests
// and so are gone before them.
class AddProjectPageTest : public ::testing::Test
{
protected:
    // The server function answers with the new project's id.
    AddProjectPageTest()
    {
        functions->answer = { { QStringLiteral("projectId"), QStringLiteral("new-1") } };
    }
    // The page reads the current id while it is constructed, so a test that wants another starting
    // project sets current before calling this.
    std::unique_ptr<AddProjectPageModel> makePage()
    {
        AddProjectPageModel::Sources s;
        s.functions = functions;
        s.projects = &repository;
        s.currentProject = &current;
        s.currentProjectId = [this] { return current.value(); };
        // Setting the value notifies the page, so onCurrentProject runs from within this call,
        // after the event was logged.
        s.setCurrentProjectId = [this](const QString &id) {
            events.append(QStringLiteral("current:") + id);
            current.setValue(id);
        };
        s.companyId = [] { return QStringLiteral("company-1"); };
        s.userId = [] { return QStringLiteral("me"); };
        s.navigator = navigator;
        s.launchUrl
            = [this](const QUrl &url) { events.append(QStringLiteral("open:") + url.path()); };
        return std::make_unique<AddProjectPageModel>(s);
    }

    std::shared_ptr<test_support::RecordingFunctions> functions
        = std::make_shared<test_support::RecordingFunctions>();
    test_support::FakeProjectsRepository repository;
    change_notifiers::ValueNotifier<QString> current { QStringLiteral("old") };
    std::shared_ptr<test_support::EventLog> eventLog = std::make_shared<test_support::EventLog>();
    // A reference into eventLog, which must therefore be declared first.
    QStringList &events = eventLog->events;
    std::shared_ptr<test_support::RecordingNavigator> navigator
        = std::make_shared<test_support::RecordingNavigator>(eventLog);
};

TEST_F(AddProjectPageTest, AleProjectIsCreatedAwaitedMadeCurrentAndConfirmed)
{
    test_support::ScopedLogRecorder log;
    auto page = makePage();
    EXPECT_EQ(page->metadataType(), ProjectMetadataType::silverstack);
    EXPECT_EQ(page->initialProjectId(), QStringLiteral("old"));
    page->chooseMetadataType(QStringLiteral("ale"));
    // A second of slack keeps the later comparison independent of how finely createdOn is written.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    page->continueWith(QStringLiteral("Night Shoot"), QString());

    // No gate is set, so the fake answers at once and create has already reached its wait when
    // continueWith returns.
    ASSERT_EQ(functions->calls.size(), 1);
    EXPECT_EQ(functions->calls[0].first, QStringLiteral("create_new_project"));
    const QVariantMap args = functions->calls[0].second;
    // QVariantMap keeps its keys sorted, so the expected names are alphabetical and not in the
    // order they were inserted.
    EXPECT_EQ(args.keys(),
        (QStringList { QStringLiteral("aspectRatio"), QStringLiteral("client"),
            QStringLiteral("companyId"), QStringLiteral("createdOn"), QStringLiteral("name") }));
    EXPECT_EQ(args.value(QStringLiteral("name")), QStringLiteral("Night Shoot"));
    EXPECT_EQ(args.value(QStringLiteral("client")).toString(), QString()); // empty, not null
    EXPECT_FALSE(args.value(QStringLiteral("client")).isNull());
    EXPECT_EQ(args.value(QStringLiteral("companyId")), QStringLiteral("company-1"));
    // The type is checked as well as the value, since a text holding the same digits would also
    // convert to this double.
    EXPECT_EQ(args.value(QStringLiteral("aspectRatio")).typeId(), QMetaType::Double);
    EXPECT_EQ(args.value(QStringLiteral("aspectRatio")).toDouble(), 1.77778);
    const QString createdOn = args.value(QStringLiteral("createdOn")).toString();
    EXPECT_TRUE(createdOn.endsWith(QLatin1Char('Z'))) << createdOn.toStdString();
    EXPECT_GE(QDateTime::fromString(createdOn, Qt::ISODateWithMs), before);
    EXPECT_EQ(log->messages(QStringLiteral("AddProjectPage"), logging::Level::Info),
        QStringList { QStringLiteral("Creating Night Shoot") });

    // Busy until the project is in the user's list and current.
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(page->step(), 0);
    ASSERT_TRUE(repository.listened(QStringLiteral("me")));
    // A list without new-1 must leave the page waiting: nothing is made current and the step stays
    // 0.
    repository.lists(QStringLiteral("me"))
        .add({ sampleProject(QStringLiteral("p1"), QStringLiteral("A")) });
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(page->confirmationReached());
    repository.lists(QStringLiteral("me"))
        .add({ sampleProject(QStringLiteral("new-1"), QStringLiteral("Night Shoot")) });
    // One delivery runs the whole chain: the list callback sets the current project, the notifier
    // calls onCurrentProject, and the step becomes 1. The listener is gone as soon as the id is
    // found.
    EXPECT_EQ(events, QStringList { QStringLiteral("current:new-1") });
    EXPECT_FALSE(repository.listened(QStringLiteral("me")));
    EXPECT_EQ(page->step(), 1);
    EXPECT_TRUE(page->confirmationReached());

    page->selectStep(0);
    EXPECT_EQ(page->step(), 0);
    EXPECT_TRUE(page->busy()); // stays set while the page lives
    // The type is still ale and the name is valid, so only the busy state can refuse this press.
    page->continueWith(QStringLiteral("Night Shoot"), QString());
    EXPECT_EQ(functions->calls.size(), 1);
    // Reaching the confirmation once is enough to allow going back to it.
    page->selectStep(1);
    page->close();
    EXPECT_EQ(events.last(), QStringLiteral("go:/projects"));
}

TEST_F(AddProjectPageTest, OnlyTheCreatedProjectMovesToTheConfirmation)
{
    current.setValue(QString()); // nothing current when the page opens
    auto page = makePage();
    page->selectStep(1); // not reached: no tap
    EXPECT_EQ(page->step(), 0);
    // This page has created nothing, so a change of the current project, whatever its id, must not
    // open the confirmation.
    current.setValue(QStringLiteral("somebody-elses"));
    EXPECT_EQ(page->step(), 0);
    EXPECT_FALSE(page->confirmationReached());
}

TEST_F(AddProjectPageTest, NamesClientsAndTheSilverstackBranch)
{
    auto page = makePage();
    EXPECT_EQ(page->nameError(QString()), QStringLiteral("Please enter a project name"));
    EXPECT_EQ(page->nameError(QStringLiteral("   ")), QString()); // spaces are a name
    page->continueWith(QStringLiteral("X"), QStringLiteral("Y")); // Silverstack: nothing made
    EXPECT_TRUE(functions->calls.isEmpty());
    page->openDocumentation();
    EXPECT_EQ(events, QStringList { QStringLiteral("open:/docs/silverstack_link") });

    page->chooseMetadataType(QStringLiteral("ale"));
    // An empty name is refused before the busy state is set, so the form stays usable.
    page->continueWith(QString(), QStringLiteral("Client"));
    EXPECT_TRUE(functions->calls.isEmpty());
    EXPECT_FALSE(page->busy());
    // The name is not trimmed: three spaces pass the check and the call goes out.
    page->continueWith(QStringLiteral("   "), QStringLiteral("Studio"));
    ASSERT_EQ(functions->calls.size(), 1);
    EXPECT_EQ(functions->calls[0].second.value(QStringLiteral("client")), QStringLiteral("Studio"));
}

TEST_F(AddProjectPageTest, AFailedCreationEndsTheBusyStateAndShowsTheError)
{
    test_support::ScopedLogRecorder log;
    // Makes the fake call fail with this message, as the server would by refusing the request.
    functions->failure = QStringLiteral("The project needs a name.");
    auto page = makePage();
    page->chooseMetadataType(QStringLiteral("ale"));
    page->continueWith(QStringLiteral("A"), QString());
    EXPECT_FALSE(page->busy());
    // The page shows the bare message of the CloudFunctionError, while the log line below carries
    // its whole what() text.
    EXPECT_EQ(page->error(), QStringLiteral("The project needs a name."));
    EXPECT_EQ(page->step(), 0);
    EXPECT_EQ(log->messages(QStringLiteral("AddProjectPage"), logging::Level::Severe),
        QStringList { QStringLiteral("Could not create project: ")
            + QString::fromUtf8(repositories::CloudFunctionError(
                QStringLiteral("internal"), QStringLiteral("The project needs a name."))
                                    .what()) });
    // A new try is possible and clears the error.
    functions->failure.clear();
    // The ended busy state lets this call through, and create empties the error before it asks the
    // server.
    page->continueWith(QStringLiteral("A"), QString());
    EXPECT_EQ(functions->calls.size(), 2);
    EXPECT_TRUE(page->error().isEmpty());
}

TEST_F(AddProjectPageTest, ASecondContinueWhileBusyCreatesNothing)
{
    test_support::ProjectsGate gate;
    functions->gate = &gate;
    auto page = makePage();
    page->chooseMetadataType(QStringLiteral("ale"));
    // create runs up to the gated answer before it returns, so the busy state is already set when
    // the second call begins.
    auto first = page->create(QStringLiteral("A"), QString());
    auto second = page->create(QStringLiteral("A"), QString());
    // The second task ended at the guard without suspending, while the first still waits at the
    // gate.
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(functions->calls.size(), 1);
    gate.open();
    // Lets the first creation finish while the page it works on still exists.
    test_support::drain(first);
    EXPECT_TRUE(first.isReady());
}

TEST_F(AddProjectPageTest, ClosingThePageEndsTheWork)
{
    // The two cases close the page at the two points where it waits: during the server call, and
    // later while listening for the project in the list.
    struct Case {
        const char *name;
        bool closeBeforeAnswer;
    } cases[] = { { "closed before the answer", true }, { "closed while waiting", false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test_support::FakeProjectsRepository repo;
        // Both cases share the fixture, so traces of the first are removed before the second.
        repository.calls.clear();
        events.clear();
        test_support::ProjectsGate gate;
        functions->gate = &gate;
        auto page = makePage();
        page->chooseMetadataType(QStringLiteral("ale"));
        auto task = page->create(QStringLiteral("A"), QString());
        if (c.closeBeforeAnswer)
            page->close();
        gate.open();
        test_support::drain(task);
        ASSERT_TRUE(task.isReady());
        // With the page still open the answer has led to a subscription, which close must then
        // end.
        if (!c.closeBeforeAnswer) {
            EXPECT_TRUE(repository.listened(QStringLiteral("me")));
            page->close();
        }
        EXPECT_FALSE(repository.listened(QStringLiteral("me")));
        // The project turns up after the page has closed. The log must hold only the navigation
        // and no "current:new-1".
        repository.lists(QStringLiteral("me"))
            .add({ sampleProject(QStringLiteral("new-1"), QStringLiteral("A")) });
        EXPECT_EQ(events, QStringList { QStringLiteral("go:/projects") });
    }
    // A page destroyed while waiting lets go of the list too.
    functions->gate = nullptr;
    auto page = makePage();
    page->chooseMetadataType(QStringLiteral("ale"));
    page->continueWith(QStringLiteral("B"), QString());
    EXPECT_TRUE(repository.listened(QStringLiteral("me")));
    // close is not called here, so the destructor alone has to end the subscription.
    page.reset();
    EXPECT_FALSE(repository.listened(QStringLiteral("me")));
}

TEST(ProjectMetadataTypeTest, TextForms)
{
    // These forms carry the type's name, unlike the bare "ale" and "silverstack" that
    // metadataTypeName gives to the page.
    EXPECT_EQ(toString(ProjectMetadataType::silverstack),
        QStringLiteral("ProjectMetadataType.silverstack"));
    EXPECT_EQ(toString(ProjectMetadataType::ale), QStringLiteral("ProjectMetadataType.ale"));
}

} // namespace
} // namespace kestrane::projects
