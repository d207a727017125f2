// The settings page loaded from the module into a window on fakes, wide and narrow: no QML
// warnings, the sections of an administrator, the detail panel beside the list above 900 logical
// pixels and a page of its own below (also after widening), the API tokens with their list, and
// the account section with the identity editor, and the members in the users panel. With
// KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "app/screens.h"
#include "async/testing/run_to_end.h"
#include "change_notifiers/current_project.h"
#include "change_notifiers/current_user.h"
#include "features/settings/api_settings_model.h"
#include "features/settings/settings_page_model.h"
#include "features/settings/testing/fake_settings_services.h"
#include "features/users/testing/fake_members_repository.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/screen_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::settings
{
namespace
{

using namespace kestrane::test_support;
using test_support::SceneWindows;
using users::Permission;

// The screens of the page's parts over the test's fakes.
class SettingsTestScreens : public app::Screens
{
public:
    // Only references to the project and the tokens are kept, so both must outlive the screens.
    SettingsTestScreens(Services services, change_notifiers::CurrentProject &current,
        InMemoryApiTokens &tokens)
        : Screens(std::move(services))
        , m_current(current)
        , m_tokens(tokens)
    {
    }
    // Replaces the base's API settings model with one over the in-memory tokens, so the test
    // decides what the editor lists. The owner is handed on to the new model.
    ApiSettingsModel *apiSettings(QObject *owner) override
    {
        return new ApiSettingsModel({ &m_current, &m_tokens }, owner);
    }

private:
    change_notifiers::CurrentProject &m_current;
    InMemoryApiTokens &m_tokens;
};

class SettingsPageScreens : public test_support::ScreenTest, protected SettingsPageStage
{
protected:
    void SetUp() override
    {
        // Any path that starts with this prefix gets a problem text; every other path gets an
        // empty string, which stands for no problem.
        startCubit([](const QString &path) {
            return path.startsWith(QStringLiteral("/tmp/KestraneDownload"))
                ? QStringLiteral("The folder /tmp/KestraneDownload can not be used: it is a "
                                 "link. Please choose another folder.")
                : QString();
        });
        projects::Project p = projects::Project::empty();
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Night Shoot");
        p.client = QStringLiteral("North Films");
        p.users = { QStringLiteral("me"), QStringLiteral("bob"), QStringLiteral("ann") };
        // Both permissions are needed for the full list: admin alone would leave out "downloader".
        p.permissions = { Permission::admin, Permission::transfers };
        p.addWatermark = true;
        projectsRepository.projectFeed(QStringLiteral("p1")).add(p);
        users::UserInfo me;
        me.id = QStringLiteral("me");
        me.firstName = QStringLiteral("Mia");
        me.lastName = QStringLiteral("Meyer");
        me.email = QStringLiteral("mia@example.com");
        // One consent is on and the other two stay unset, so the account section has switches in
        // both positions.
        me.crashReports = true;
        startModel(me);
    }

    // Loads the page from a short QML text. The model and the screens enter as window properties,
    // which the page binds to by name. The result is null when the window could not be made, so
    // each test asserts it before use.
    std::unique_ptr<QQuickWindow> show(QSize size)
    {
        auto window = scene.show(size,
            QStringLiteral("property QtObject pageModel\nproperty QtObject pageScreens\n"
                           "SettingsPage { anchors.fill: parent; screens: window.pageScreens; "
                           "model: window.pageModel }"),
            { { QStringLiteral("pageModel"), QVariant::fromValue<QObject *>(model.get()) },
                { QStringLiteral("pageScreens"), QVariant::fromValue<QObject *>(&screens) } },
            QUrl(QStringLiteral("qrc:/test/SettingsShot.qml")));
        if (window)
            settle();
        return window;
    }
    // Sends a real mouse click to the item's centre in scene coordinates, so the item must lie
    // inside the window and not be covered. The assertion ends only this helper: the calling test
    // goes on after a missing item.
    void click(QQuickWindow &window, const QString &name)
    {
        QQuickItem *item = SceneWindows::find(window.contentItem(), name);
        ASSERT_TRUE(item) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    // Walks the model's sections and keeps those found on the page. The result is in the model's
    // order, not the order on screen, and a heading shown beyond the model's list would not appear
    // in it.
    QStringList sectionNames(QQuickWindow &window)
    {
        QStringList names;
        for (const QString &s : model->sections())
            if (SceneWindows::find(window.contentItem(), QStringLiteral("section_") + s))
                names.append(s);
        return names;
    }
    // Moves the view to its last full screen. A content of 500 in a list of 800 would give -300,
    // so the position is held at 0 when everything fits.
    void scrollListToEnd(QQuickWindow &window)
    {
        QQuickItem *list = SceneWindows::find(window.contentItem(), QStringLiteral("settingsList"));
        ASSERT_TRUE(list);
        const qreal end = list->property("contentHeight").toReal() - list->height();
        list->setProperty("contentY", std::max<qreal>(0, end));
        settle();
    }

    // The tokens and the members stand before the screens because members are built in this order
    // and destroyed in reverse: the screens take both by address or reference and must go first.
    InMemoryApiTokens tokens;
    FakeMembersRepository members;
    SettingsTestScreens screens { membersServices(), current, tokens };

    // Runs while the fixture is still being built, to initialise the screens, so it may use only
    // the base's members and those declared above the screens.
    app::Screens::Services membersServices()
    {
        app::Screens::Services services;
        services.currentProject = &current;
        services.currentUser = &user;
        services.databaseRepository = &members;
        return services;
    }
    SceneWindows scene { 40 };
};

TEST_F(SettingsPageScreens, WideTheDetailBesideTheListWithTheTokens)
{
    // 1300 is above the limit of 900, so list and detail stand side by side, and the list may take
    // at most 450 of the width.
    auto window = show(QSize(1300, 820));
    ASSERT_TRUE(window);
    EXPECT_EQ(sectionNames(*window), model->sections());
    QQuickItem *list = SceneWindows::find(window->contentItem(), QStringLiteral("settingsList"));
    ASSERT_TRUE(list);
    EXPECT_LE(list->width(), 450);
    click(*window, QStringLiteral("metadataApi"));
    // The live list delivers the project's tokens to the editor that follows it.
    tokens.setTokens(QStringLiteral("p1"),
        { { QStringLiteral("a"), QString(64, QLatin1Char('a')), true, true },
            { QStringLiteral("b"),
                QStringLiteral("0f3c9d2e5b7a41c8e6d0f9a3b2c1d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5"),
                true, true } });
    // The tokens arrive after the editor was opened, so the rows come from the live update and
    // need a turn of the events to appear.
    settle();
    EXPECT_TRUE(SceneWindows::find(window->contentItem(), QStringLiteral("detailPanel")));
    EXPECT_EQ(SceneWindows::findAll(window->contentItem(), QStringLiteral("apiToken")).size(), 2);
    scene.shoot(*window, QStringLiteral("settings_wide_api"));

    // Adding puts one more row in the editor: the two delivered and the new one make three.
    click(*window, QStringLiteral("addApiToken"));
    EXPECT_EQ(SceneWindows::findAll(window->contentItem(), QStringLiteral("apiToken")).size(), 3);
    // Checked last, so that warnings from every step above are included.
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(QLatin1Char('\n')).toStdString();
}

// The users panel has no route of its own: its members' holder follows the project shown while
// the panel shows it, and stops following when another setting takes the panel.
TEST_F(SettingsPageScreens, WideTheUsersPanelListsTheMembersWhileItIsShown)
{
    auto window = show(QSize(1400, 820));
    ASSERT_TRUE(window);
    click(*window, QStringLiteral("users"));
    // Exactly one request, and for the project shown: the list of members is asked for once when
    // the panel opens.
    EXPECT_EQ(members.requested, QStringList { QStringLiteral("p1") });
    QList<users::UserInfo> list;
    for (const char *name : { "Ann", "Bob" }) {
        users::UserInfo u;
        u.id = QString::fromLatin1(name).toLower();
        u.firstName = QString::fromLatin1(name);
        u.email = u.id + QStringLiteral("@example.com");
        list.append(u);
    }
    members.members(QStringLiteral("p1")).add(list);
    // The rows come once the list has reached the page and its view has laid them out.
    EXPECT_TRUE(test_support::processEventsUntil([&] {
        // Each try lets the scene settle before counting, since the rows may need several rounds;
        // after five seconds without two rows the check fails.
        settle();
        return SceneWindows::findAll(window->contentItem(), QStringLiteral("userWidget")).size()
            == 2;
    }, std::chrono::seconds(5)));
    EXPECT_TRUE(SceneWindows::find(window->contentItem(), QStringLiteral("addUserButton")));
    scene.shoot(*window, QStringLiteral("settings_wide_users"));

    // Another setting takes the panel, which must end the subscription; a listener left behind
    // would keep following the members of a project after nobody looks at them.
    click(*window, QStringLiteral("metadataApi"));
    EXPECT_FALSE(members.members(QStringLiteral("p1")).hasListener());
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SettingsPageScreens, NarrowASettingIsAPageOfItsOwnUntilTheWindowWidens)
{
    // 600 is below the limit of 900, so there is no panel beside the list and a click opens a page
    // in its place.
    auto window = show(QSize(600, 900));
    ASSERT_TRUE(window);
    EXPECT_FALSE(SceneWindows::find(window->contentItem(), QStringLiteral("detailPanel")));
    scene.shoot(*window, QStringLiteral("settings_narrow"));

    click(*window, QStringLiteral("aspectRatio"));
    ASSERT_TRUE(SceneWindows::find(window->contentItem(), QStringLiteral("detailPage_aspectRatio")));
    QQuickItem *title = SceneWindows::find(window->contentItem(), QStringLiteral("settingsTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Aspect Ratio"));
    // The entry clicked above and the editor's field share this name. The text tells which one was
    // found: the editor shows "1.778", the entry would show "1.77778".
    QQuickItem *field = SceneWindows::find(window->contentItem(), QStringLiteral("aspectRatio"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("1.778"));
    scene.shoot(*window, QStringLiteral("settings_narrow_aspect_ratio"));

    // Widens past 900 while the setting is open. Its own page must go and the panel must take over
    // the same setting, so the choice survives the change of layout.
    window->setWidth(1200);
    settle();
    EXPECT_FALSE(SceneWindows::find(window->contentItem(), QStringLiteral("detailPage_aspectRatio")));
    QQuickItem *detail = SceneWindows::find(window->contentItem(), QStringLiteral("detailTitle"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->property("text").toString(), QStringLiteral("Aspect Ratio"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SettingsPageScreens, TheAccountSectionWithTheIdentityEditor)
{
    auto window = show(QSize(1300, 820));
    ASSERT_TRUE(window);
    // The account section is the last one. Without scrolling, its entry could lie below the
    // window's edge, where the click would not reach it.
    scrollListToEnd(*window);
    click(*window, QStringLiteral("user"));
    QQuickItem *first = SceneWindows::find(window->contentItem(), QStringLiteral("firstName"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("text").toString(), QStringLiteral("Mia"));
    // This is the entry in the list, beside the open editor. With both names set there is one
    // blank between each part.
    QQuickItem *identity = SceneWindows::find(window->contentItem(), QStringLiteral("userValue"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->property("text").toString(), QStringLiteral("Mia Meyer <mia@example.com>"));
    scene.shoot(*window, QStringLiteral("settings_account"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(SettingsPageScreens, AMemberSeesOnlyVersionAndUser)
{
    // Starts from the project the set-up delivered and changes only the permissions, then sends it
    // again under the same id. This happens before the window is made, so the page first appears
    // with the member's rights.
    projects::Project p = current.project();
    p.permissions = { Permission::user };
    projectsRepository.projectFeed(QStringLiteral("p1")).add(p);
    QCoreApplication::processEvents();
    auto window = show(QSize(600, 900));
    ASSERT_TRUE(window);
    EXPECT_EQ(sectionNames(*window), QStringList({ QStringLiteral("version"), QStringLiteral("user") }));
    // Asked for by name because sectionNames looks only for sections in the model's list and would
    // not notice a heading that the page shows on its own.
    EXPECT_FALSE(SceneWindows::find(window->contentItem(), QStringLiteral("section_currentProject")));
    scene.shoot(*window, QStringLiteral("settings_member"));
}

// The page's own folder chooser: it opens at home in the dark theme, takes the folder typed,
// and a folder that overlaps the other root is said on the tile's problem line.
class SettingsFolderChooser : public SettingsPageScreens
{
protected:
    // Takes the place of the base's set-up and does not call it, so the state holder and the model
    // are started once. Here no path has a problem at the start, so a problem line seen later
    // comes from the folder chosen in the test.
    void SetUp() override
    {
        startCubit([](const QString &) { return QString(); });
        projects::Project p = projects::Project::empty();
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Night Shoot");
        p.users = { QStringLiteral("me") };
        // The upload tile needs admin and the download tile needs transfers; the test clicks both.
        p.permissions = { Permission::admin, Permission::transfers };
        projectsRepository.projectFeed(QStringLiteral("p1")).add(p);
        users::UserInfo me;
        me.id = QStringLiteral("me");
        startModel(me, true);
    }
    QQuickItem *item(QQuickWindow &window, const char *name)
    {
        return SceneWindows::find(window.contentItem(), QString::fromLatin1(name));
    }
};

TEST_F(SettingsFolderChooser, AChosenFolderIsTakenAndAnOverlappingOneIsSaid)
{
    // The folders are real ones on disk, and the temporary folder is removed with its content when
    // the test ends.
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    const QString down = chosen.filePath(QStringLiteral("down"));
    // The upload folder lies inside the download folder: for a temporary folder T these are
    // T/down/up and T/down. Making the inner path creates both.
    const QString inside = down + QStringLiteral("/up");
    ASSERT_TRUE(QDir().mkpath(inside));
    const QString refusal = QStringLiteral("The upload folder and the download folder must not lie "
                                           "inside one another: ")
        + inside + QStringLiteral(" and ") + down;
    // The fake does the refusing, for this one path only. The test thus shows how the page treats
    // a refusal, not how an overlap is found.
    rootFolders->refused = { { inside, refusal } };
    auto window = show(QSize(1200, 900));
    ASSERT_TRUE(window);
    click(*window, QStringLiteral("downloadWatchfolder"));
    QQuickItem *folderField = item(*window, "fileChooserFolder");
    ASSERT_TRUE(folderField) << "the chooser is open";
    EXPECT_EQ(folderField->property("text").toString(), QDir::homePath());
    EXPECT_FALSE(item(*window, "fileChooserName")) << "no name to type for a folder";
    // Setting the text from code does not emit the field's signal, so "accepted" is called by
    // hand, as the Enter key would do, before the folder is confirmed with the button.
    folderField->setProperty("text", down);
    QMetaObject::invokeMethod(folderField, "accepted");
    settle();
    scene.shoot(*window, QStringLiteral("settings_folder_chooser"));
    click(*window, QStringLiteral("fileChooserAccept"));
    // The answer passes from the dialog through the state holder to the root folders in
    // asynchronous steps, so one turn of the events may not be enough.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(rootFolders->calls, QStringList { QStringLiteral("download ") + down });
    EXPECT_EQ(model->downloadRootFolder(), down);

    click(*window, QStringLiteral("uploadWatchfolder"));
    // Looked up again because the chooser was closed and reopened; the earlier pointer may belong
    // to an item that no longer exists.
    folderField = item(*window, "fileChooserFolder");
    ASSERT_TRUE(folderField);
    folderField->setProperty("text", inside);
    // This time the button is pressed without "accepted" first: the typed text alone must be
    // enough for the folder to be taken.
    click(*window, QStringLiteral("fileChooserAccept"));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    settle();
    // The refused folder was still handed on, as the second call. Reading it with value(1) gives
    // an empty text when there was no such call, so the check fails instead of reading past the
    // end.
    EXPECT_EQ(rootFolders->calls.value(1), QStringLiteral("upload ") + inside);
    EXPECT_NE(model->uploadRootFolder(), inside) << "the folder in use stays";
    // The refusal must reach the user word for word, on the tile of the folder that was refused.
    QQuickItem *problem = item(*window, "uploadWatchfolderProblem");
    ASSERT_TRUE(problem) << "the problem line is shown";
    EXPECT_EQ(problem->property("text").toString(), refusal);
    scene.shoot(*window, QStringLiteral("settings_overlapping_folders"));
}

} // namespace
} // namespace kestrane::settings
