// The users page loaded from the module into a window, wide and narrow, on a fake members'
// holder: no QML warnings, the rows or cards with their chips, the narrow card's actions and the
// removal's confirmation. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/authentication/scaffold_messenger.h"
#include "features/users/testing/fake_members_repository.h"
#include "features/users/testing/member_samples.h"
#include "features/users/users_cubit.h"
#include "features/users/users_page_model.h"
#include "utils/testing/english_texts.h"
#include "utils/testing/screen_test.h"

#include <gtest/gtest.h>

namespace kestrane::users
{
namespace
{

using test_support::member;
using test_support::SceneWindows;

// Runs the page model on a UsersCubit with a fake repository, recording functions and a fake
// clock. The order of the members matters: the messenger is given the clock's address, so the
// clock is declared first, and the model, declared last, is destroyed before the objects its
// sources point to.
class UsersPageScreens : public test_support::PageScreenTest
{
protected:
    void SetUp() override
    {
        // The same record serves as the current user, as the cubit's user and as an entry of the
        // list, so exactly one row is oneself.
        UserInfo me = member("me", "Mia", "Meyer", "mia@example.com",
            { Permission::admin, Permission::download, Permission::metadata,
                Permission::comments, Permission::uncircled });
        currentUser.setValue(me);
        projects::Project project = projects::Project::empty();
        project.id = QStringLiteral("p");
        cubit = std::make_unique<UsersCubit>(project, me, repository, functions);
        // The list goes in under "p", the id of the project the cubit was made with; the two have
        // to agree.
        repository.members(QStringLiteral("p"))
            .add({ me,
                member("bob", "Bob", "Brown", "bob@example.com",
                    { Permission::download, Permission::comments }),
                member("zoe", "Zoe", "Zimmermann", "zoe.zimmermann@example.com", {}),
                member("ann", "Ann", "Archer", "ann@example.com",
                    { Permission::transfers, Permission::hiddenTag,
                        Permission::advancedVideoOptions, Permission::metadata }) });
        // openInvitation stays unset, because neither test presses the "+".
        UsersPageModel::Sources sources;
        sources.cubit = cubit.get();
        sources.currentUser = &currentUser;
        sources.messenger = &messenger;
        // An empty address means no picture; without a function here the model would turn to
        // getAvatar.
        sources.avatarOf = [](const QString &) { return QString(); };
        model = std::make_unique<UsersPageModel>(sources);
    }
    void TearDown() override { cubit->close(); }

    std::unique_ptr<QQuickWindow> show(QSize size)
    {
        return showPage(size,
            QStringLiteral("UsersPage { anchors.fill: parent; model: window.pageModel }"),
            model.get(), QUrl(QStringLiteral("qrc:/test/UsersShot.qml")));
    }

    change_notifiers::CurrentUser currentUser;
    test_support::FakeMembersRepository repository;
    std::shared_ptr<test_support::RecordingFunctions> functions
        = std::make_shared<test_support::RecordingFunctions>();
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger { &clock };
    std::unique_ptr<UsersCubit> cubit;
    std::unique_ptr<UsersPageModel> model;
};

TEST_F(UsersPageScreens, WideRowsWithTheirChipsAndButtons)
{
    // 1200 is above the limit of 800, so the rows are wide; the side margin is the larger of 16
    // and 150, which leaves 900.
    auto window = show(QSize(1200, 520));
    ASSERT_TRUE(window);
    const auto rows = SceneWindows::findAll(window->contentItem(), QStringLiteral("userWidget"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_DOUBLE_EQ(rows[0]->width(), 900); // (1200 - 900) / 2 on either side
    EXPECT_EQ(SceneWindows::findAll(rows[0], QStringLiteral("permissionChip_admin")).size(), 1);
    scene.shoot(*window, QStringLiteral("users_wide"));

    // Bob is not the current user, so the model asks for a confirmation; one's own row would give
    // only a notice and no dialog to look into.
    model->remove(1); // Bob
    settle();
    auto *cancel = SceneWindows::find(window->contentItem(), QStringLiteral("removeCancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->property("text").toString(), QStringLiteral("CANCEL"));
    scene.shoot(*window, QStringLiteral("users_wide_remove_dialog"));

    // The cancel button speaks the application's locale; the rest of the dialog stays English.
    test_support::loadTexts(QStringLiteral("de"));
    // The same button is read again without reopening the dialog, so its text has to follow a
    // language change while it is open.
    EXPECT_EQ(cancel->property("text").toString(), QStringLiteral("ABBRECHEN"));
    scene.shoot(*window, QStringLiteral("users_wide_remove_dialog_de"));
    test_support::loadEnglishTexts();
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(UsersPageScreens, NarrowCardsAndTheSwipeActions)
{
    // 560 is below the limit, so the members come as cards without side margins, as wide as the
    // window.
    auto window = show(QSize(560, 720));
    ASSERT_TRUE(window);
    const auto cards
        = SceneWindows::findAll(window->contentItem(), QStringLiteral("userWidgetSmall"));
    ASSERT_EQ(cards.size(), 4);
    EXPECT_DOUBLE_EQ(cards[0]->width(), 560);
    scene.shoot(*window, QStringLiteral("users_narrow"));

    // A drag from the end of Bob's card towards its start.
    const QPointF from = cards[1]->mapToScene(QPointF(cards[1]->width() - 10, 30));
    // The press lands 10 pixels inside the right edge; twenty moves of 20 pixels then take the
    // pointer 400 to the left, where it is released. The small steps make it a drag, not one jump.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from.toPoint());
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(window.get(), (from - QPointF(step * 20, 0)).toPoint());
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, (from - QPointF(400, 0)).toPoint());
    settle();
    QObject *swipe = cards[1]->property("swipe").value<QObject *>();
    ASSERT_TRUE(swipe);
    // -1.0 is a swipe opened fully to the left; a card that sprang back would be at 0.
    EXPECT_DOUBLE_EQ(swipe->property("position").toDouble(), -1.0);
    scene.shoot(*window, QStringLiteral("users_narrow_swiped"));
    EXPECT_TRUE(scene.warnings().isEmpty()) << scene.warnings().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace kestrane::users
