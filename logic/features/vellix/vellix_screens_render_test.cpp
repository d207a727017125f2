// The backup dashboard and the missing-files page loaded from the module into a window, on fake
// repositories: no QML warnings, the entries and the grid show what the faces hold, and presses
// reach the faces. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there.

#include "features/vellix/vellix_dashboard_page_model.h"
#include "features/vellix/vellix_missing_files_page_model.h"

#include "features/vellix/testing/fake_vellix_repositories.h"
#include "features/vellix/testing/vellix_samples.h"
#include "firebase/functions/firebase_functions.h"
#include "utils/testing/screen_test.h"

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

struct Navigator : navigation::INavigator {
    void go(const QString &location) override { events.append(location); }
    QStringList events;
};

class VellixScreens : public test_support::PageScreenTestOf<test_support::ScreenSuite::Texts::none>
{
protected:
    std::unique_ptr<QQuickWindow> show(const QString &body, QObject *model, QSize size)
    {
        return showPage(size, body, model, QUrl(QStringLiteral("qrc:/test/VellixShot.qml")));
    }
};

TEST_F(VellixScreens, TheDashboardWithBothEntriesExpanded)
{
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
    VellixDashboardPageModel model({ &cubit, navigator, &clock });

    auto window = show(
        QStringLiteral("VellixDashboardPage { anchors.fill: parent; model: window.pageModel }"),
        &model, QSize(1000, 900));
    ASSERT_TRUE(window);
    EXPECT_EQ(items(*window, QStringLiteral("vellixProgress")).size(), 1);
    scene.shoot(*window, QStringLiteral("vellix_dashboard_loading"), {},
        test_support::SceneWindows::Picture::Any);

    shared->lists[QStringLiteral("u1|")].add(test_support::dashboardProjects(now));
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("vellixProgress")).isEmpty());
    const auto entries = items(*window, QStringLiteral("projectDashboardWidget"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_DOUBLE_EQ(entries[0]->width(), 500) << "the column is 500 wide in a wide window";
    const auto panel = items(*window, QStringLiteral("vellixPanel"));
    ASSERT_EQ(panel.size(), 1);
    EXPECT_DOUBLE_EQ(panel[0]->x(), 250);
    EXPECT_DOUBLE_EQ(panel[0]->y(), 64);
    for (QQuickItem *header : items(*window, QStringLiteral("projectDashboardHeader")))
        click(*window, header);
    EXPECT_EQ(items(*window, QStringLiteral("filesChevron")).size(), 1)
        << "only the project with missing files links";
    EXPECT_EQ(items(*window, QStringLiteral("destinationBadge")).size(), 4);
    scene.shoot(*window, QStringLiteral("vellix_dashboard"));

    click(*window, items(*window, QStringLiteral("filesRow")).value(0));
    EXPECT_EQ(navigator->events, QStringList { QStringLiteral("/VELLIX/p1/missingFiles") });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    cubit.close();
}

class RenderSaveDialog : public ISaveFileDialog
{
public:
    QCoro::Task<std::optional<QString>> askSavePath(QString) override { return none(); }
    static QCoro::Task<std::optional<QString>> none() { co_return std::nullopt; }
};

// The missing-files page of the demo backup project over a fake repository.
struct MissingFilesScreen {
    static QString project() { return QStringLiteral("kestrane-backup-demo-project"); }
    std::shared_ptr<test_support::FakeVellixRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixRepository::Shared>();
    VellixMissingFilesCubit cubit { project(),
        std::make_unique<test_support::FakeVellixRepository>(shared) };
    VellixMissingFilesPageModel model { { project(), &cubit, std::make_shared<RenderSaveDialog>(),
        nullptr } };
};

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
    EXPECT_EQ(items(*window, QStringLiteral("missingFileRow:4")).size(), 1);
    // Tap two rows: both ticked.
    click(*window, items(*window, QStringLiteral("missingFileRow:1")).value(0));
    click(*window, items(*window, QStringLiteral("missingFileRow:3")).value(0));
    EXPECT_EQ(model.tickedCount(), 2);
    scene.shoot(*window, QStringLiteral("vellix_missing_files"));

    click(*window, items(*window, QStringLiteral("ignoreSelected")).value(0));
    ASSERT_TRUE(model.confirming());
    scene.shoot(*window, QStringLiteral("vellix_missing_files_confirmation"));
    click(*window, items(*window, QStringLiteral("ignoreOk")).value(0));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(shared->ignored.size(), 1);
    EXPECT_EQ(shared->ignored.first().second,
        (QStringList { QStringLiteral("A001C003_240501_R1AB.mov-1180000000"),
            QStringLiteral("Interview \"take 2\".mov-3400000000") }));

    // A narrow window scrolls the grid sideways; the names stay at the start.
    window->resize(700, 700);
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
    shared->missing[QStringLiteral("kestrane-backup-demo-project")].addError(
        std::make_exception_ptr(firebase::FunctionsException(
            QStringLiteral("permission-denied"), QStringLiteral("Not a member"))));
    settle();
    EXPECT_TRUE(items(*window, QStringLiteral("missingFilesProgress")).value(0) == nullptr
        || !items(*window, QStringLiteral("missingFilesProgress")).value(0)->isVisible());
    const auto notice = items(*window, QStringLiteral("missingFilesNoAccess"));
    ASSERT_EQ(notice.size(), 1);
    EXPECT_TRUE(notice[0]->isVisible());
    EXPECT_TRUE(notice[0]->property("text").toString().contains(QStringLiteral("no access")));
    scene.shoot(*window, QStringLiteral("vellix_missing_files_no_access"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    page.cubit.close();
}

} // namespace
} // namespace kestrane::vellix
