// The projects page and the project creation loaded from the module into a window, on fake
// sources: no QML warnings, the parts that matter are shown, and presses reach the faces. With
// KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "change_notifiers/value_notifier.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/projects/add_project_page_model.h"
#include "features/projects/projects_page_model.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/projects/testing/project_samples.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/screen_test.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::projects
{
namespace
{

using test_support::sampleProject;

// Appends to out without clearing it, so a caller that reuses one list for a second card must
// clear it first; otherwise value(0) would still be the first card's item.
void collect(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    out.append(test_support::SceneWindows::findAll(root, name));
}

QList<QQuickItem *> visibleItems(QQuickWindow &window, const QString &name)
{
    // Popups live in the overlay.
    return test_support::SceneWindows::findAll(window.contentItem(), name);
}

// Records each navigation as one entry, for example "go:/projects", and moves nowhere, so a test
// can compare the whole list and notice an extra or missing step.
struct Navigator : navigation::INavigator {
    void go(const QString &location) override { events.append(QStringLiteral("go:") + location); }
    QStringList events;
};

class FakeFunctions : public repositories::CloudFunctionRepository
{
public:
    // The call is recorded before the wait, so a test can see what was sent while the answer is
    // still held back. Whatever function is called, the answer is the project id new-1, which the
    // stepper test later feeds into the user's list.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap arguments) override
    {
        calls.append(name + QLatin1Char(' ') + arguments.value(QStringLiteral("name")).toString());
        auto waiting = gate.wait();
        co_await std::move(waiting);
        co_return QVariantMap { { QStringLiteral("projectId"), QStringLiteral("new-1") } };
    }
    QStringList calls;
    // Starts closed, so a call stays pending until the test opens the gate; once open, it lets
    // later calls through without waiting.
    test_support::ProjectsGate gate;
};

class ProjectsScreens : public test_support::PageScreenTest
{
protected:
    void SetUp() override
    {
        // The messenger is not made anew for each test, so a notice left by an earlier one could
        // still be up. The loop runs until nothing is showing, because hiding one notice may bring
        // up the next.
        while (authentication::rootScaffoldMessengerKey().showing())
            authentication::rootScaffoldMessengerKey().hideCurrentSnackBar();
    }

    // Puts RootNotices after the page in the same window, so notices sent to the root messenger
    // can appear in the pictures. The caller keeps ownership of the model, which must outlive the
    // window.
    std::unique_ptr<QQuickWindow> show(const QString &body, QObject *model, int height = 760)
    {
        return showPage(QSize(1100, height), body + QStringLiteral("\nRootNotices {}"), model,
            QUrl(QStringLiteral("qrc:/test/ProjectsShot.qml")));
    }

    // These pictures are not checked for colours: only drawn and written.
    void shoot(QQuickWindow &window, const QString &name)
    {
        scene.shoot(window, name, {}, test_support::SceneWindows::Picture::Any);
    }

};

// Walks the list page with three projects: one the user administers, one where the user is a plain
// member, and an archived one. The locals are destroyed in reverse order, so the window goes
// before the model, and the model before the cubit, user and repository it works with.
TEST_F(ProjectsScreens, ProjectsListWithCardsMenusAndTheTypedNameDialog)
{
    change_notifiers::CurrentUser currentUser;
    users::UserInfo me;
    me.id = QStringLiteral("me");
    currentUser.setValue(me);
    test_support::FakeProjectsRepository repository;
    ProjectsCubit cubit(currentUser, repository);
    Project active = sampleProject(
        QStringLiteral("p1"), QStringLiteral("Night Shoot"), { QStringLiteral("me") });
    Project member = sampleProject(QStringLiteral("p2"), QStringLiteral("Harbour Documentary"),
        { QStringLiteral("boss") }, { QStringLiteral("boss"), QStringLiteral("me") });
    // sampleProject fills in a client text, so it is emptied here for the check that this card
    // then has no subtitle.
    member.client.clear();
    Project archived = sampleProject(QStringLiteral("p3"), QStringLiteral("Winter Commercial"),
        { QStringLiteral("me"), QStringLiteral("boss") }, {}, utils::DateTime::utc(2024, 9, 2, 9));
    repository.lists(QStringLiteral("me")).add({ active, member, archived });

    auto navigator = std::make_shared<Navigator>();
    QStringList current;
    ProjectsPageModel::Sources sources;
    sources.cubit = &cubit;
    sources.currentUser = &currentUser;
    sources.navigator = navigator;
    sources.setCurrentProjectId = [&](const QString &id) { current.append(id); };
    sources.demoUserId = QStringLiteral("demo-uid");
    sources.localeName = QStringLiteral("en_US");
    ProjectsPageModel model(sources);

    auto window
        = show(QStringLiteral("ProjectsPage { anchors.fill: parent; model: window.pageModel }"),
            &model, 1100);
    ASSERT_TRUE(window);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("projectCard")).size(), 3);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("addProjectButton")).size(), 1);
    const auto cards = visibleItems(*window, QStringLiteral("projectCard"));
    // Ends the test here if the count is off, since the indexing below would otherwise run past
    // the end of the list; the EXPECT above only reports it.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_DOUBLE_EQ(cards[0]->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(cards[2]->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(cards[0]->width(), 700);
    // No subtitle where the client is empty.
    QList<QQuickItem *> clients;
    collect(cards[1], QStringLiteral("projectClient"), clients);
    EXPECT_TRUE(clients.isEmpty());
    shoot(*window, QStringLiteral("projects_list"));

    // The archived card cannot be chosen; the active one closes the page, then becomes current.
    QList<QQuickItem *> pictures;
    collect(cards[2], QStringLiteral("projectPicture"), pictures);
    click(*window, pictures.value(0));
    EXPECT_TRUE(current.isEmpty());
    pictures.clear();
    collect(cards[0], QStringLiteral("projectPicture"), pictures);
    click(*window, pictures.value(0));
    EXPECT_EQ(navigator->events, QStringList { QStringLiteral("go:/") });
    EXPECT_EQ(current, QStringList { QStringLiteral("p1") });

    // Archive from the first card's menu: the dialog asks for the name.
    model.choose(0, int(MenuChoice::archive));
    settle();
    shoot(*window, QStringLiteral("projects_confirm_dialog"));
    // Differs from the project's name only in case and must not archive: the calls checked further
    // down hold a single entry, which comes from the exact name sent after retry().
    model.confirmation()->submit(QStringLiteral("night shoot"));
    settle();
    shoot(*window, QStringLiteral("projects_confirmation_required"));
    model.confirmation()->retry();
    model.confirmation()->submit(QStringLiteral("Night Shoot"));
    settle();
    EXPECT_EQ(repository.calls, QStringList { QStringLiteral("archive p1") });
    EXPECT_EQ(authentication::rootScaffoldMessengerKey().text(),
        QStringLiteral("'Night Shoot' archived."));
    shoot(*window, QStringLiteral("projects_archived_notice"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit.close();
}

// Follows one project creation from the choice of branch to the confirmation, with the function
// call held at the gate so that the busy state can be checked.
TEST_F(ProjectsScreens, StepperWithBothBranchesAndTheConfirmation)
{
    auto functions = std::make_shared<FakeFunctions>();
    test_support::FakeProjectsRepository repository;
    // The model gets this notifier and also the two functions that read and write it, so all three
    // work on one value.
    change_notifiers::ValueNotifier<QString> current { QStringLiteral("old") };
    auto navigator = std::make_shared<Navigator>();
    AddProjectPageModel::Sources s;
    s.functions = functions;
    s.projects = &repository;
    s.currentProject = &current;
    s.currentProjectId = [&] { return current.value(); };
    s.setCurrentProjectId = [&](const QString &id) { current.setValue(id); };
    s.companyId = [] { return QStringLiteral("company-1"); };
    s.userId = [] { return QStringLiteral("me"); };
    s.navigator = navigator;
    s.launchUrl = [](const QUrl &) {};
    AddProjectPageModel model(s);

    auto window = show(
        QStringLiteral("AddProjectPage { anchors.fill: parent; model: window.pageModel }"), &model);
    ASSERT_TRUE(window);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("silverstackPart")).size(), 1);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("silverstackOk")).size(), 1);
    EXPECT_TRUE(visibleItems(*window, QStringLiteral("continueButton")).isEmpty());
    shoot(*window, QStringLiteral("add_project_silverstack"));

    click(*window, visibleItems(*window, QStringLiteral("aleTile")).value(0));
    EXPECT_EQ(model.metadataType(), ProjectMetadataType::ale);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("projectNameField")).size(), 1);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("cancelButton")).size(), 1);

    // An empty name is refused under the field; nothing is sent.
    click(*window, visibleItems(*window, QStringLiteral("continueButton")).value(0));
    EXPECT_TRUE(functions->calls.isEmpty());
    EXPECT_EQ(visibleItems(*window, QStringLiteral("projectNameError")).size(), 1);
    shoot(*window, QStringLiteral("add_project_ale_empty_name"));

    QQuickItem *name = visibleItems(*window, QStringLiteral("projectNameField")).value(0);
    ASSERT_TRUE(name);
    // Sets the property directly instead of sending key events; that the text still reaches the
    // model is shown by the recorded call, "create_new_project Night Shoot".
    name->setProperty("text", QStringLiteral("Night Shoot"));
    click(*window, visibleItems(*window, QStringLiteral("continueButton")).value(0));
    EXPECT_EQ(functions->calls, QStringList { QStringLiteral("create_new_project Night Shoot") });
    EXPECT_EQ(visibleItems(*window, QStringLiteral("busyCircle")).size(), 1);
    shoot(*window, QStringLiteral("add_project_busy"));
    // The gate is still closed, so the first call is pending; a second press must not send
    // another, and the count stays at 1.
    click(*window, visibleItems(*window, QStringLiteral("continueButton")).value(0));
    EXPECT_EQ(functions->calls.size(), 1);

    // First the call answers with the id new-1, then a project with that id appears in the user's
    // list, and the confirmation step is expected after both. The settle() between them lets the
    // held call resume, which happens through the event queue.
    functions->gate.open();
    settle();
    repository.lists(QStringLiteral("me"))
        .add({ sampleProject(QStringLiteral("new-1"), QStringLiteral("Night Shoot")) });
    settle();
    EXPECT_EQ(model.step(), 1);
    EXPECT_EQ(visibleItems(*window, QStringLiteral("confirmationContent")).size(), 1);
    shoot(*window, QStringLiteral("add_project_confirmation"));
    click(*window, visibleItems(*window, QStringLiteral("continueButton")).value(0));
    EXPECT_EQ(navigator->events, QStringList { QStringLiteral("go:/projects") });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace kestrane::projects
