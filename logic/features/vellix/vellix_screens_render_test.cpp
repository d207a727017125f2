// The backup dashboard and the missing-files page loaded from the module into a window, on fake
// repositories: no QML warnings, the entries and the grid show what the faces hold, and presses
// reach the faces. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/vellix/vellix_dashboard_page_model.h"
#include "features/vellix/vellix_missing_files_page_model.h"

#include "features/vellix/testing/fake_vellix_repositories.h"
#include "features/vellix/testing/vellix_samples.h"
#include "firebase/functions/firebase_functions.h"
#include "utils/testing/screen_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

// Records the locations it is sent to instead of navigating, so a test can compare them with the
// expected routes.
struct Navigator : navigation::INavigator {
    void go(const QString &location) override { events.append(location); }
    QStringList events;
};

class VellixScreens : public test_support::PageScreenTestOf<test_support::ScreenSuite::Texts::none>
{
protected:
    // The body is QML text, and it reaches the given model as window.pageModel. The window must go
    // before the model, so tests declare the model first.
    std::unique_ptr<QQuickWindow> show(const QString &body, QObject *model, QSize size)
    {
        return showPage(size, body, model, QUrl(QStringLiteral("qrc:/test/VellixShot.qml")));
    }
};

// Takes the dashboard from loading to its list, then opens both entries and follows the link of
// one. The order matters: the loading checks hold only until the list is added.
TEST_F(VellixScreens, TheDashboardWithBothEntriesExpanded)
{
    // Read once and used for both the clock and the sample projects, so the ages on the page do
    // not depend on how long the test takes.
    const utils::DateTime now = utils::DateTime::nowUtc();
    async::FakeClock clock(async::toTimePoint(now.toQDateTime()));
    change_notifiers::CurrentCompany company;
    change_notifiers::CurrentUser user;
    users::UserInfo me;
    me.id = QStringLiteral("u1");
    user.setValue(me);
    auto shared = std::make_shared<test_support::FakeVellixDashboardRepository::Shared>();
    VellixDashboardCubit cubit(
        company, user, std::make_unique<test_support::FakeVellixDashboardRepository>(shared));
    auto navigator = std::make_shared<Navigator>();
    // Declared after the cubit and before the window, so destruction runs window, model, cubit and
    // none of them outlives what it points to.
    VellixDashboardPageModel model({ &cubit, navigator, &clock });

    auto window = show(
        QStringLiteral("VellixDashboardPage { anchors.fill: parent; model: window.pageModel }"),
        &model, QSize(1000, 900));
    ASSERT_TRUE(window);
    // No list has been added yet, so the page must still be waiting.
    EXPECT_EQ(items(*window, QStringLiteral("vellixProgress")).size(), 1);
    scene.shoot(*window, QStringLiteral("vellix_dashboard_loading"), {},
        test_support::SceneWindows::Picture::Any);

    // The key begins with the id given to the current user above, so the two must change together.
    shared->lists[QStringLiteral("u1|")].add(test_support::dashboardProjects(now));
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("vellixProgress")).isEmpty());
    const auto entries = items(*window, QStringLiteral("projectDashboardWidget"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_DOUBLE_EQ(entries[0]->width(), 500) << "the column is 500 wide in a wide window";
    const auto panel = items(*window, QStringLiteral("vellixPanel"));
    ASSERT_EQ(panel.size(), 1);
    // A column 500 wide in a window 1000 wide leaves (1000 - 500) / 2 = 250 on each side when
    // centred.
    EXPECT_DOUBLE_EQ(panel[0]->x(), 250);
    EXPECT_DOUBLE_EQ(panel[0]->y(), 64);
    // The chevron and the badges are counted after these presses, once both entries are open.
    for (QQuickItem *header : items(*window, QStringLiteral("projectDashboardHeader")))
        click(*window, header);
    EXPECT_EQ(items(*window, QStringLiteral("filesChevron")).size(), 1)
        << "only the project with missing files links";
    EXPECT_EQ(items(*window, QStringLiteral("destinationBadge")).size(), 4);
    scene.shoot(*window, QStringLiteral("vellix_dashboard"));

    // The route must carry the id of the project whose row was pressed, here p1.
    click(*window, items(*window, QStringLiteral("filesRow")).value(0));
    EXPECT_EQ(navigator->events, QStringList { QStringLiteral("/VELLIX/p1/missingFiles") });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit.close();
}

// Answers each request with no path, as a cancelled dialog would, so tests that do not save need
// no dialog on screen.
class RenderSaveDialog : public ISaveFileDialog
{
public:
    QCoro::Task<std::optional<QString>> askSavePath(QString) override { return none(); }
    // A static coroutine has no this pointer, so its task does not depend on the dialog object
    // staying alive.
    static QCoro::Task<std::optional<QString>> none() { co_return std::nullopt; }
};

// The missing-files page of the demo backup project over a fake repository.
struct MissingFilesScreen {
    // The QML bodies of the tests spell the same id out as a literal, so a change here must be
    // made there too.
    static QString project() { return QStringLiteral("kestrane-backup-demo-project"); }
    std::shared_ptr<test_support::FakeVellixRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixRepository::Shared>();
    // Member order matters: the cubit's repository is built on shared and the model takes the
    // cubit's address. They are built in this order and destroyed in reverse.
    VellixMissingFilesCubit cubit { project(),
        std::make_unique<test_support::FakeVellixRepository>(shared) };
    VellixMissingFilesPageModel model { { project(), &cubit, std::make_shared<RenderSaveDialog>(),
        nullptr } };
};

// Follows the ignore action from ticking rows through the confirmation to the keys that reach the
// repository, then checks the grid in a narrow window.
TEST_F(VellixScreens, TheMissingFilesGridTicksAndTheConfirmation)
{
    MissingFilesScreen page;
    auto &shared = page.shared;
    auto &model = page.model;
    auto window = show(QStringLiteral("VellixMissingFilesPage { anchors.fill: parent; "
                                      "projectId: \"kestrane-backup-demo-project\"; "
                                      "model: window.pageModel }"),
        &model, QSize(1400, 700));
    ASSERT_TRUE(window);
    EXPECT_EQ(items(*window, QStringLiteral("missingFilesProgress")).size(), 1);

    shared->missing[QStringLiteral("kestrane-backup-demo-project")].add(
        test_support::missingFileSamples());
    settle();
    ASSERT_EQ(items(*window, QStringLiteral("missingFileRow:0")).size(), 1);
    // Rows are numbered from 0, so finding row 4 shows that at least five files were drawn.
    EXPECT_EQ(items(*window, QStringLiteral("missingFileRow:4")).size(), 1);
    // Tap two rows: both ticked.
    click(*window, items(*window, QStringLiteral("missingFileRow:1")).value(0));
    click(*window, items(*window, QStringLiteral("missingFileRow:3")).value(0));
    EXPECT_EQ(model.tickedCount(), 2);
    scene.shoot(*window, QStringLiteral("vellix_missing_files"));

    // This press only opens the confirmation; the keys are sent after the press on ignoreOk.
    click(*window, items(*window, QStringLiteral("ignoreSelected")).value(0));
    ASSERT_TRUE(model.confirming());
    scene.shoot(*window, QStringLiteral("vellix_missing_files_confirmation"));
    click(*window, items(*window, QStringLiteral("ignoreOk")).value(0));
    // The ignore request runs as asynchronous work, so the event loop gets ten rounds to carry it
    // to the fake.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // Both ticked files must go out in one request, not one request for each row.
    ASSERT_EQ(shared->ignored.size(), 1);
    // The keys have the form that parseIgnoreKey splits, name, dash and size in bytes, and come in
    // row order. The quotation marks in the second name must arrive unescaped.
    EXPECT_EQ(shared->ignored.first().second,
        (QStringList { QStringLiteral("A001C003_240501_R1AB.mov-1180000000"),
            QStringLiteral("Interview \"take 2\".mov-3400000000") }));

    // A narrow window scrolls the grid sideways; the names stay at the start.
    window->resize(700, 700);
    // The new width has to be laid out before the grid is moved, or the offset would be applied to
    // the old layout.
    settle();
    auto grids = items(*window, QStringLiteral("missingFilesGrid"));
    ASSERT_EQ(grids.size(), 1);
    grids[0]->setProperty("contentX", 400);
    settle();
    scene.shoot(*window, QStringLiteral("vellix_missing_files_scrolled"));
    const auto names = items(*window, QStringLiteral("fileName"));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_LT(names[0]->mapToScene(QPointF(0, 0)).x(), 120) << "the name column stays in view";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    page.cubit.close();
}

// The page's own save dialog: it suggests "missing_files.csv" in a folder that exists, and the
// file goes exactly where the person chose, under the name typed.
TEST_F(VellixScreens, TheCsvIsWrittenWhereThePersonChose)
{
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    // The space and the "#" are deliberate: in a URL "#" starts the fragment, so code that mixed
    // up paths and URLs would cut the folder's name short.
    const QString folder = chosen.filePath(QStringLiteral("Reports #1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // This file serves twice: as an entry to pick from the list, and as an existing name that must
    // not be overwritten at the first press.
    QFile existing(QDir(folder).filePath(QStringLiteral("earlier.csv")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();

    auto shared = std::make_shared<test_support::FakeVellixRepository::Shared>();
    VellixMissingFilesCubit cubit { MissingFilesScreen::project(),
        std::make_unique<test_support::FakeVellixRepository>(shared) };
    // The null in the dialog's place makes the model supply its own, which the assertion below
    // confirms. MissingFilesScreen passes a dialog and so cannot be used here.
    VellixMissingFilesPageModel model { { MissingFilesScreen::project(), &cubit, nullptr,
        nullptr } };
    ASSERT_TRUE(model.saveDialog());
    auto window = show(QStringLiteral("VellixMissingFilesPage { anchors.fill: parent; "
                                      "projectId: \"kestrane-backup-demo-project\"; "
                                      "model: window.pageModel }"),
        &model, QSize(1000, 700));
    ASSERT_TRUE(window);
    shared->missing[MissingFilesScreen::project()].add(test_support::missingFileSamples());
    settle();
    // One ticked row means one data line in the file checked at the end.
    click(*window, items(*window, QStringLiteral("missingFileRow:1")).value(0));
    ASSERT_EQ(model.tickedCount(), 1);

    click(*window, items(*window, QStringLiteral("downloadSelected")).value(0));
    ASSERT_EQ(items(*window, QStringLiteral("fileChooserFolder")).size(), 1)
        << "the dialog is open";
    // The dialog's answers from here on.
    QStringList answers;
    // A cancel is stored as text, so an empty list can only mean that the dialog has not answered
    // yet.
    QObject::connect(
        model.saveDialog(), &utils::DialogBridge::answered, [&](const QString &path, bool chosen) {
            answers.append(chosen ? path : QStringLiteral("(cancelled)"));
        });
    // Both pointers are used while the dialog is open; after the save its items are gone and they
    // must not be touched.
    QQuickItem *name = items(*window, QStringLiteral("fileChooserName")).value(0);
    QQuickItem *folderField = items(*window, QStringLiteral("fileChooserFolder")).value(0);
    ASSERT_TRUE(name && folderField);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("missing_files.csv"));
    // The starting folder differs between machines, so the test asks only that it exists.
    EXPECT_TRUE(QFileInfo(folderField->property("text").toString()).isDir())
        << folderField->property("text").toString().toStdString();
    EXPECT_EQ(items(*window, QStringLiteral("fileChooserAccept")).value(0)->property("text"),
        QStringLiteral("Save"));

    // A folder that does not exist is said and not taken.
    folderField->setProperty("text", chosen.filePath(QStringLiteral("nowhere")));
    // Setting the text does not submit it; the accepted signal stands in for pressing Enter in the
    // field.
    QMetaObject::invokeMethod(folderField, "accepted");
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("fileChooserProblem"))
                    .value(0)
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("No such folder")));
    // The folder typed, then a file of it picked from the list and renamed.
    folderField->setProperty("text", folder);
    QMetaObject::invokeMethod(folderField, "accepted");
    settle();
    // The path must stay exactly as typed, with its space and "#" intact.
    EXPECT_EQ(folderField->property("text").toString(), folder);
    // The folder's entries can arrive after settle() returns, so this runs the event loop for up
    // to 10 seconds until the row appears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !items(*window, QStringLiteral("fileChooserEntry:earlier.csv")).isEmpty(); },
        10000));
    click(*window, items(*window, QStringLiteral("fileChooserEntry:earlier.csv")).value(0));
    // Picking an entry only copies its name into the field; it does not answer the dialog.
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("earlier.csv"));
    scene.shoot(*window, QStringLiteral("vellix_missing_files_save_dialog"));
    // Saving over it asks for a second press first.
    click(*window, items(*window, QStringLiteral("fileChooserAccept")).value(0));
    // The name exists in the folder, so the first press must leave the dialog without an answer.
    EXPECT_TRUE(answers.isEmpty());
    // A new name drops the pending question, so the single press that follows is enough to save.
    name->setProperty("text", QStringLiteral("missing-w2.csv"));
    click(*window, items(*window, QStringLiteral("fileChooserAccept")).value(0));
    const QString expected = QDir(folder).filePath(QStringLiteral("missing-w2.csv"));
    EXPECT_EQ(answers, QStringList { expected });
    // The answer comes before the file is on disk, so its presence is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(expected); }, 10000));
    QFile written(expected);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The header has a space after its comma and the data line has none. No newline ends the file,
    // so the comparison is exact to the byte.
    EXPECT_EQ(written.readAll(), QByteArray("name, size\nA001C003_240501_R1AB.mov,1180000000"));
    // The exact listing also shows that nothing was saved under the suggested name and that the
    // older file is still there.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("earlier.csv"), QStringLiteral("missing-w2.csv") }));
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("fileChooserFolder")).isEmpty()) << "it closed";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit.close();
}

// A refusal by the server must end the waiting and show the notice, with no QML warning.
TEST_F(VellixScreens, TheMissingFilesPageOfAPersonWithoutAccessSaysSo)
{
    MissingFilesScreen page;
    auto &shared = page.shared;
    auto &model = page.model;
    auto window = show(QStringLiteral("VellixMissingFilesPage { anchors.fill: parent; "
                                      "projectId: \"kestrane-backup-demo-project\"; "
                                      "model: window.pageModel }"),
        &model, QSize(1000, 600));
    ASSERT_TRUE(window);
    // The refusal arrives as an error event on the stream, the way VellixRepository reports a
    // failed call.
    shared->missing[QStringLiteral("kestrane-backup-demo-project")].addError(
        std::make_exception_ptr(firebase::FunctionsException(
            QStringLiteral("permission-denied"), QStringLiteral("Not a member"))));
    settle();
    // The progress item may be gone or merely hidden. value(0) is null for an empty list, so that
    // is tested before isVisible() is called.
    EXPECT_TRUE(items(*window, QStringLiteral("missingFilesProgress")).value(0) == nullptr
        || !items(*window, QStringLiteral("missingFilesProgress")).value(0)->isVisible());
    const auto notice = items(*window, QStringLiteral("missingFilesNoAccess"));
    ASSERT_EQ(notice.size(), 1);
    // An item can be found while hidden, so its presence alone does not prove that the notice is
    // shown.
    EXPECT_TRUE(notice[0]->isVisible());
    EXPECT_TRUE(notice[0]->property("text").toString().contains(QStringLiteral("no access")));
    scene.shoot(*window, QStringLiteral("vellix_missing_files_no_access"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    page.cubit.close();
}

} // namespace
} // namespace kestrane::vellix
