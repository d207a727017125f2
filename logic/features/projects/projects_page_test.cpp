/*
 * Checks the menu rules, the typed-name rule and the card dates as plain functions, and then the
 * page model with a real cubit over a fake repository. In the page tests a list added to the fake
 * passes through the cubit into the model within the same call, so the checks follow directly
 * without an event loop. Repository calls are recorded by the fake, while navigation and the
 * choice of the current project share one event log, which makes their order visible. Notices run
 * on a fake clock that the test advances by hand.
 */
#include "async/clock.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/navigation/testing/recording_services.h"
#include "features/projects/project_menu.h"
#include "features/projects/projects_page_model.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/projects/testing/project_samples.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/testing/english_texts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kestrane::projects
{
namespace
{

using test_support::sampleProject;
using Stage = ProjectConfirmation::Stage;

// Handed to the functions and the page directly, so the tests do not depend on the configured demo
// account.
const QString kDemo = QStringLiteral("demo-uid");

// Who sees which entry: (administrator, number of administrators, archived, demo).
struct MenuCase {
    bool admin;
    // The total number of administrators, which includes the user when admin is true.
    int admins;
    bool archived;
    bool demo;
    QList<MenuChoice> expected;
};

const MenuCase kMenuCases[] = {
    // A member who is no administrator: only leave, and not even that for the demo account.
    { false, 1, false, false, { MenuChoice::leave } },
    { false, 2, true, false, { MenuChoice::leave } },
    { false, 1, false, true, {} },
    { false, 3, true, true, {} },
    // The only administrator: archive or restore, and delete; no leave.
    { true, 1, false, false, { MenuChoice::archive, MenuChoice::remove } },
    { true, 1, true, false, { MenuChoice::restore, MenuChoice::remove } },
    { true, 1, false, true, { MenuChoice::archive, MenuChoice::remove } },
    // With another administrator beside them leave is offered too, also to the demo account.
    { true, 2, false, false, { MenuChoice::archive, MenuChoice::leave, MenuChoice::remove } },
    { true, 3, true, false, { MenuChoice::restore, MenuChoice::leave, MenuChoice::remove } },
    { true, 2, true, true, { MenuChoice::restore, MenuChoice::leave, MenuChoice::remove } },
};

TEST(ProjectMenuTest, EntriesFollowAdministratorsArchiveAndDemo)
{
    for (const MenuCase &c : kMenuCases) {
        const QString uid = c.demo ? kDemo : QStringLiteral("me");
        QStringList admins;
        if (c.admin)
            admins.append(uid);
        // Fills up with strangers to the wanted number. For an administrator and 3 the list starts
        // as { me } and gains other-1 and other-2; for a plain member and 2 it becomes other-0 and
        // other-1.
        while (admins.size() < c.admins)
            admins.append(QStringLiteral("other-%1").arg(admins.size()));
        Project p = sampleProject(QStringLiteral("p"), QStringLiteral("P"), admins);
        // Having a value in deletedOn is what makes a project archived; the date itself plays no
        // part in the menu.
        if (c.archived)
            p.deletedOn = utils::DateTime::utc(2024, 6, 1);
        // Names the row of the table in a failure message, since all rows run through the same
        // expectation.
        SCOPED_TRACE(::testing::Message() << "admin " << c.admin << ", admins " << c.admins
                                          << ", archived " << c.archived << ", demo " << c.demo);
        EXPECT_EQ(menuChoices(p, uid, kDemo), c.expected);
    }
}

// Here "me" is a member and the project carries the admin permission, but only "a" is listed in
// admins. The menu goes by that list, so leave is the only entry.
TEST(ProjectMenuTest, AdministratorMeansListedInAdminsNotHoldingThePermission)
{
    Project p = sampleProject(QStringLiteral("p"), QStringLiteral("P"), { QStringLiteral("a") },
        { QStringLiteral("a"), QStringLiteral("me") });
    p.permissions = { users::Permission::admin };
    EXPECT_EQ(menuChoices(p, QStringLiteral("me"), kDemo), QList<MenuChoice> { MenuChoice::leave });
}

TEST(ProjectMenuTest, TextFormsAndTheTypedNameRule)
{
    EXPECT_EQ(toString(MenuChoice::archive), QStringLiteral("MenuChoice.archive"));
    // The text form says delete while the enumerator is called remove, as delete is a keyword in
    // C++.
    EXPECT_EQ(toString(MenuChoice::remove), QStringLiteral("MenuChoice.delete"));
    // The comparison is exact: another case, a space before or after, a part of the name and an
    // empty input all fail to confirm.
    const struct {
        const char *typed;
        bool confirms;
    } cases[] = { { "Night Shoot", true }, { "night shoot", false }, { "Night Shoot ", false },
        { " Night Shoot", false }, { "", false }, { "Night", false } };
    for (const auto &c : cases)
        EXPECT_EQ(confirmsProjectName(QString::fromUtf8(c.typed), QStringLiteral("Night Shoot")),
            c.confirms)
            << c.typed;
}

TEST(ProjectMenuTest, CardDatesFollowTheLocale)
{
    // Noon in local time lies far from both ends of the day. The locale then decides the order of
    // the parts and the form of the month.
    const utils::DateTime date = utils::DateTime::local(2024, 3, 5, 12, 0);
    EXPECT_EQ(formatCardDate(date, QStringLiteral("en_US")), QStringLiteral("Mar 5, 2024"));
    EXPECT_EQ(formatCardDate(date, QStringLiteral("de")), QStringLiteral("5. März 2024"));
}

// Joins a real cubit, a fake repository and recording services. Each test makes its own page,
// before or after the first list, depending on which start it wants to see.
class ProjectsPageTest : public ::testing::Test
{
protected:
    // The expected titles, notices and menu texts below are the English ones, so these must be
    // loaded before any test of the suite runs.
    static void SetUpTestSuite() { test_support::loadEnglishTexts(); }

    void SetUp() override
    {
        // The user is set before the cubit is made, so the cubit begins with the list of "me", the
        // one the tests feed.
        user.id = QStringLiteral("me");
        currentUser.setValue(user);
        cubit = std::make_unique<ProjectsCubit>(currentUser, repository);
    }
    // Closed here, while the current user and the repository it was built on still exist.
    void TearDown() override { cubit->close(); }

    std::unique_ptr<ProjectsPageModel> makePage()
    {
        ProjectsPageModel::Sources sources;
        sources.cubit = cubit.get();
        sources.currentUser = &currentUser;
        // Written to the same log as the navigator's entries, so a test can tell whether the page
        // was left before or after the project was chosen.
        sources.setCurrentProjectId
            = [this](const QString &id) { events.append(QStringLiteral("current:") + id); };
        sources.navigator = navigator;
        sources.messenger = &messenger;
        sources.demoUserId = kDemo;
        sources.localeName = QStringLiteral("en_US");
        return std::make_unique<ProjectsPageModel>(sources);
    }

    QVariant role(ProjectsPageModel &page, int row, int role)
    {
        return page.data(page.index(row), role);
    }
    QStringList menuTexts(ProjectsPageModel &page, int row)
    {
        QStringList out;
        for (const QVariant &e : role(page, row, ProjectsPageModel::MenuRole).toList())
            out.append(e.toMap().value(QStringLiteral("text")).toString());
        return out;
    }

    // The order of these members matters: the messenger takes the clock's address, the cubit is
    // made from the current user and the repository, and events and navigator both need eventLog
    // to exist.
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger { &clock };
    users::UserInfo user;
    change_notifiers::CurrentUser currentUser;
    test_support::FakeProjectsRepository repository;
    std::unique_ptr<ProjectsCubit> cubit;
    std::shared_ptr<test_support::EventLog> eventLog = std::make_shared<test_support::EventLog>();
    QStringList &events = eventLog->events;
    std::shared_ptr<test_support::RecordingNavigator> navigator
        = std::make_shared<test_support::RecordingNavigator>(eventLog);
    // The user is its only administrator and it is not archived, so its card offers archive and
    // delete but not leave.
    const Project mine = sampleProject(
        QStringLiteral("p1"), QStringLiteral("Night Shoot"), { QStringLiteral("me") });
    // The user is only a member here and the project is archived, so its card offers nothing but
    // leave and cannot be selected.
    const Project theirs = sampleProject(QStringLiteral("p2"), QStringLiteral("Day Shoot"),
        { QStringLiteral("boss") }, { QStringLiteral("boss"), QStringLiteral("me") },
        utils::DateTime::utc(2024, 7, 1, 12));
};

TEST_F(ProjectsPageTest, CardsShowNamesClientsDatesAndTheEntriesOfTheUser)
{
    auto page = makePage();
    // The page was made before any list came, so it took the loading state from the cubit at its
    // start.
    EXPECT_EQ(page->body(), ProjectsPageModel::Body::Progress);
    repository.lists(QStringLiteral("me")).add({ mine, theirs });
    EXPECT_EQ(page->body(), ProjectsPageModel::Body::List);
    ASSERT_EQ(page->rowCount(), 2);
    EXPECT_EQ(
        role(*page, 0, ProjectsPageModel::NameRole).toString(), QStringLiteral("Night Shoot"));
    EXPECT_EQ(role(*page, 0, ProjectsPageModel::ClientRole).toString(),
        QStringLiteral("Client of Night Shoot"));
    EXPECT_FALSE(role(*page, 0, ProjectsPageModel::ArchivedRole).toBool());
    EXPECT_EQ(role(*page, 0, ProjectsPageModel::DateTextRole).toString(),
        QStringLiteral("Created on Mar 5, 2024"));
    EXPECT_TRUE(role(*page, 1, ProjectsPageModel::ArchivedRole).toBool());
    EXPECT_EQ(role(*page, 1, ProjectsPageModel::DateTextRole).toString(),
        QStringLiteral("Archived on Jul 1, 2024"));
    EXPECT_EQ(menuTexts(*page, 0),
        (QStringList { QStringLiteral("Archive project"), QStringLiteral("Delete project") }));
    EXPECT_EQ(menuTexts(*page, 1), QStringList { QStringLiteral("Leave project") });
    EXPECT_TRUE(page->showAddButton());

    // The demo account sees no add button and, where it is no administrator, no entries.
    user.id = kDemo;
    currentUser.setValue(user);
    EXPECT_FALSE(page->showAddButton());
    // Must do nothing for the demo account even when called directly; the empty event log at the
    // end shows that no navigation happened.
    page->addProject();
    // No list was added for the demo user, so the rows are still those loaded for "me"; only the
    // entries are worked out anew for the new id.
    EXPECT_TRUE(menuTexts(*page, 1).isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ProjectsPageTest, TheListStaysUntilTheNextLoadSuccess)
{
    // The list comes before the page this time, so the page has to pick it up from the cubit's
    // current state and not from a signal.
    repository.lists(QStringLiteral("me")).add({ mine });
    auto page = makePage();
    EXPECT_EQ(page->body(), ProjectsPageModel::Body::List);
    // The id stays the same; a change of any other field of the user is still enough to make the
    // cubit load again.
    user.firstName = QStringLiteral("Changed");
    currentUser.setValue(user); // the holder goes through loadInProgress again
    EXPECT_EQ(cubit->state(), ProjectsState::loadInProgress());
    EXPECT_EQ(page->body(), ProjectsPageModel::Body::List);
    EXPECT_EQ(page->rowCount(), 1);
    repository.lists(QStringLiteral("me")).add({ mine, theirs });
    EXPECT_EQ(page->rowCount(), 2);
}

// A new list reaches the view as the rows that come, go and move, never as a reset: the view
// keeps its place and the cards that stay.
TEST_F(ProjectsPageTest, ANewListMovesInsertsAndRemovesRowsWithoutAReset)
{
    // The name follows from the id, so two projects made from the same id are equal and a card
    // that stays counts as unchanged.
    auto project = [](const char *id) {
        return sampleProject(QString::fromLatin1(id),
            QStringLiteral("Project ") + QLatin1String(id), { QStringLiteral("me") });
    };
    // Inserts and removes count rows, moves count signals. In "swap, drop and add" a, b, c, d
    // loses a and c (2 removes), which leaves b, d; then d moves before b (1 move) and e is added
    // at the end (1 insert), giving d, b, e.
    struct Case {
        const char *name;
        QList<const char *> before, after;
        int inserts, removes, moves;
    } cases[] = {
        { "first list", {}, { "a", "b" }, 2, 0, 0 },
        { "one more at the top", { "a", "b" }, { "c", "a", "b" }, 1, 0, 0 },
        { "one gone from the middle", { "a", "b", "c" }, { "a", "c" }, 0, 1, 0 },
        { "last to the top", { "a", "b", "c" }, { "c", "a", "b" }, 0, 0, 1 },
        { "swap, drop and add", { "a", "b", "c", "d" }, { "d", "b", "e" }, 1, 2, 1 },
        { "all gone", { "a", "b" }, {}, 0, 2, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The page is new for each case but the cubit is shared, so it opens with the list that
        // the case before left behind.
        auto page = makePage();
        QList<Project> before, after;
        for (const char *id : c.before)
            before.append(project(id));
        for (const char *id : c.after)
            after.append(project(id));
        auto &list = repository.lists(QStringLiteral("me"));
        // An empty start adds nothing and so needs a cubit without any list yet. Only the first
        // case has that, which is why the case with the empty start has to stay at the top.
        if (!before.isEmpty())
            list.add(before);
        ASSERT_EQ(page->rowCount(), before.size());
        // A persistent index follows its row through inserts, removes and moves. In "last to the
        // top" it marks a at row 0 and should end at row 1. It stays invalid when no card is kept,
        // as in "all gone".
        QPersistentModelIndex firstKept;
        for (int row = 0; row < page->rowCount() && !firstKept.isValid(); ++row)
            if (after.contains(page->projects()[row]))
                firstKept = page->index(row);

        // Counting starts once the first list is in place, so only the steps from before to after
        // are counted.
        int resets = 0, inserts = 0, removes = 0, moves = 0;
        QObject::connect(page.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        // Both ends of the range are included: a signal for rows 0 to 1 adds 2.
        QObject::connect(page.get(), &QAbstractItemModel::rowsInserted,
            [&](const QModelIndex &, int first, int last) { inserts += last - first + 1; });
        QObject::connect(page.get(), &QAbstractItemModel::rowsRemoved,
            [&](const QModelIndex &, int first, int last) { removes += last - first + 1; });
        QObject::connect(page.get(), &QAbstractItemModel::rowsMoved, [&] { ++moves; });
        list.add(after);

        EXPECT_EQ(resets, 0);
        EXPECT_EQ(inserts, c.inserts);
        EXPECT_EQ(removes, c.removes);
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(page->projects(), after);
        ASSERT_EQ(page->rowCount(), after.size());
        for (int row = 0; row < after.size(); ++row)
            EXPECT_EQ(role(*page, row, ProjectsPageModel::ProjectIdRole).toString(), after[row].id);
        // A card that stays is still the same row for the view, wherever it went.
        if (firstKept.isValid())
            EXPECT_EQ(firstKept.data(ProjectsPageModel::ProjectIdRole).toString(),
                after[firstKept.row()].id);
    }
}

TEST_F(ProjectsPageTest, SelectingLeavesThePageFirstAndArchivedCardsCannotBeSelected)
{
    auto page = makePage();
    repository.lists(QStringLiteral("me")).add({ mine, theirs });
    // The archived card is tried first, while the log is still empty, so any reaction to it would
    // show.
    page->select(1);
    EXPECT_TRUE(events.isEmpty());
    page->select(0);
    // The order is the point: the page is left before the current project changes.
    EXPECT_EQ(events, (QStringList { QStringLiteral("go:/"), QStringLiteral("current:p1") }));
    page->addProject();
    EXPECT_EQ(events.last(), QStringLiteral("go:/projects/createNewProject"));
}

// Archive, delete and leave run only when the project's name is typed exactly.
TEST_F(ProjectsPageTest, TypedNameConfirmation)
{
    struct Case {
        const char *name;
        int row;
        MenuChoice choice;
        QStringList typed; // answers in order; "<cancel>" cancels, "<ok>" presses the alert's OK
        QString title;
        QString button;
        QStringList calls;
    } cases[] = {
        { "exact name archives", 0, MenuChoice::archive, { QStringLiteral("Night Shoot") },
            QStringLiteral("Archive 'Night Shoot'"), QStringLiteral("ARCHIVE"),
            { QStringLiteral("archive p1") } },
        { "other case asks again, then cancel", 0, MenuChoice::remove,
            { QStringLiteral("night shoot"), QStringLiteral("<cancel>") },
            QStringLiteral("Delete 'Night Shoot'"), QStringLiteral("Delete"), {} },
        { "extra space, OK, then the name", 0, MenuChoice::remove,
            { QStringLiteral("Night Shoot "), QStringLiteral("<ok>"),
                QStringLiteral("Night Shoot") },
            QStringLiteral("Delete 'Night Shoot'"), QStringLiteral("Delete"),
            { QStringLiteral("delete p1") } },
        { "cancelled dialog", 1, MenuChoice::leave, { QStringLiteral("<cancel>") },
            QStringLiteral("Leave 'Day Shoot'"), QStringLiteral("LEAVE"), {} },
        { "leave with the name", 1, MenuChoice::leave, { QStringLiteral("Day Shoot") },
            QStringLiteral("Leave 'Day Shoot'"), QStringLiteral("LEAVE"),
            { QStringLiteral("leave p2") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The repository is shared by all cases, so the calls of the case before must not count
        // here.
        repository.calls.clear();
        auto page = makePage();
        repository.lists(QStringLiteral("me")).add({ mine, theirs });
        page->choose(c.row, int(c.choice));
        // Choosing only opens the question; nothing has reached the repository yet.
        EXPECT_EQ(page->confirmation()->stage(), Stage::Asking);
        EXPECT_EQ(page->confirmation()->title(), c.title);
        EXPECT_EQ(page->confirmation()->button(), c.button);
        const QString name = c.row == 0 ? mine.name : theirs.name;
        EXPECT_EQ(page->confirmation()->hint(),
            QStringLiteral("Please type '") + name + QStringLiteral("'."));
        // The case with the extra space runs like this: "Night Shoot " leads to Retry, OK returns
        // to Asking, and the exact name ends at None with the call "delete p1".
        for (const QString &answer : c.typed) {
            // Checked before each answer, so a wrong name that already set off the action would be
            // caught at the next step.
            EXPECT_TRUE(repository.calls.isEmpty());
            if (answer == QLatin1String("<cancel>")) {
                page->confirmation()->cancel();
            } else if (answer == QLatin1String("<ok>")) {
                EXPECT_EQ(page->confirmation()->stage(), Stage::Retry);
                page->confirmation()->retry();
                EXPECT_EQ(page->confirmation()->stage(), Stage::Asking);
                EXPECT_EQ(page->confirmation()->title(), c.title); // the same texts again
            } else {
                page->confirmation()->submit(answer);
                // After the exact name the stage is None, which the check behind the loop covers,
                // together with the cancelled cases.
                if (answer != name)
                    EXPECT_EQ(page->confirmation()->stage(), Stage::Retry);
            }
        }
        EXPECT_EQ(page->confirmation()->stage(), Stage::None);
        EXPECT_EQ(repository.calls, c.calls);
    }
}

TEST_F(ProjectsPageTest, RestoreRunsAtOnceAndEntriesTheCardDoesNotOfferDoNothing)
{
    auto page = makePage();
    Project archivedMine = mine;
    archivedMine.deletedOn = utils::DateTime::utc(2024, 8, 1);
    repository.lists(QStringLiteral("me")).add({ archivedMine, theirs });
    // Both choices are valid numbers for existing rows, so it is the comparison with the card's
    // own entries that stops them and not the range check.
    page->choose(1, int(MenuChoice::remove)); // not an administrator there
    page->choose(0, int(MenuChoice::archive)); // already archived
    EXPECT_EQ(page->confirmation()->stage(), Stage::None);
    page->choose(0, int(MenuChoice::restore));
    // A restore asks for no name, so the call is made without the confirmation leaving None.
    EXPECT_EQ(page->confirmation()->stage(), Stage::None);
    EXPECT_EQ(repository.calls, QStringList { QStringLiteral("restore p1") });
}

TEST_F(ProjectsPageTest, ArchivingShowsANoticeWhoseRestoreRestoresAndTellsSo)
{
    auto page = makePage();
    repository.lists(QStringLiteral("me")).add({ mine });
    page->choose(0, int(MenuChoice::archive));
    // The fake answers at once, so the archive has succeeded and its notice is up when this call
    // returns.
    page->confirmation()->submit(QStringLiteral("Night Shoot"));
    ASSERT_TRUE(messenger.showing());
    EXPECT_EQ(messenger.text(), QStringLiteral("'Night Shoot' archived."));
    EXPECT_EQ(messenger.actionLabel(), QStringLiteral("Restore"));
    EXPECT_EQ(messenger.current()->duration, std::chrono::seconds(4));

    // The action goes through the cubit, whose success state then brings the second notice; that
    // one has no action of its own.
    messenger.triggerAction();
    EXPECT_EQ(repository.calls,
        (QStringList { QStringLiteral("archive p1"), QStringLiteral("restore p1") }));
    ASSERT_TRUE(messenger.showing());
    EXPECT_EQ(messenger.text(), QStringLiteral("'Night Shoot' restored."));
    EXPECT_TRUE(messenger.actionLabel().isEmpty());
    // Exactly the duration of the notice, so it must be gone at four seconds and not only after
    // them.
    clock.advance(std::chrono::seconds(4));
    EXPECT_FALSE(messenger.showing());

    // Leaving and deleting show nothing; neither does a failed archive.
    page->choose(0, int(MenuChoice::remove));
    page->confirmation()->submit(QStringLiteral("Night Shoot"));
    // Set after the deletion has been confirmed, so only the archive that follows is refused.
    repository.failure = QStringLiteral("refused");
    page->choose(0, int(MenuChoice::archive));
    page->confirmation()->submit(QStringLiteral("Night Shoot"));
    // One check is enough for both actions: the clock has not moved since, so a notice from the
    // deletion would still be showing.
    EXPECT_FALSE(messenger.showing());
}

} // namespace
} // namespace kestrane::projects
