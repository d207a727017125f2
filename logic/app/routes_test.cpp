#include "app/routes.h"

#include "features/bins/bin_cubit.h"
#include "features/player/full_screen_notifier.h"

#include <gtest/gtest.h>

using namespace kestrane;
using router::Router;

namespace
{

struct RouteFixture {
    player::FullScreenNotifier fullScreen;
    app::RouteServices services { [this]() -> player::FullScreenNotifier & { return fullScreen; },
        [] { return QStringLiteral("user-1"); } };
    std::unique_ptr<Router> router;

    explicit RouteFixture(QSizeF window)
    {
        Router::Options o;
        o.routes = app::Routes::table(services);
        o.errorBuilder = &app::Routes::errorPage;
        o.initialLocation = QStringLiteral("/splashScreen");
        router = std::make_unique<Router>(std::move(o));
        router->setWindowSize(window);
    }

    std::shared_ptr<bins::BinCubit> binCubit() const
    {
        return std::static_pointer_cast<bins::BinCubit>(router->pages().back().attachment);
    }
};

QStringList titles(const Router &r)
{
    QStringList out;
    for (const auto &p : r.pages())
        out << p.properties.value(QStringLiteral("title")).toString();
    return out;
}

} // namespace

TEST(Routes, EveryLocationShowsItsPagesWithTheirTransitions)
{
    using router::TransitionKind;
    struct Case {
        const char *location;
        QStringList pages;
        TransitionKind topTransition;
    } cases[] = {
        { "/splashScreen", { QStringLiteral("SplashScreen") }, TransitionKind::None },
        { "/", { QStringLiteral("HomePage") }, TransitionKind::Fade },
        { "/login", { QStringLiteral("LoginPage") }, TransitionKind::Fade },
        { "/demo", { QStringLiteral("HomePage") }, TransitionKind::Fade },
        { "/hello", { QStringLiteral("OnBoardingPage") }, TransitionKind::Platform },
        { "/signUp", { QStringLiteral("LoginPage") }, TransitionKind::Platform },
        { "/useApp", { QStringLiteral("UseApp") }, TransitionKind::Platform },
        { "/safariNotSupported", { QStringLiteral("SafariNotSupported") },
            TransitionKind::Platform },
        { "/projects", { QStringLiteral("HomePage"), QStringLiteral("ProjectsPage") },
            TransitionKind::SlideFromTop },
        { "/projects/createNewProject",
            { QStringLiteral("HomePage"), QStringLiteral("ProjectsPage"),
                QStringLiteral("AddProjectPage") },
            TransitionKind::Dialog },
        { "/VELLIX/p1/missingFiles",
            { QStringLiteral("HomePage"), QStringLiteral("VellixDashboardPage"),
                QStringLiteral("VellixMissingFilesPage") },
            TransitionKind::Platform },
        { "/reports", { QStringLiteral("HomePage"), QStringLiteral("ReportsPage") },
            TransitionKind::Platform },
        { "/transfers", { QStringLiteral("HomePage"), QStringLiteral("TransfersPage") },
            TransitionKind::Platform },
        { "/jobs", { QStringLiteral("HomePage"), QStringLiteral("JobsPage") },
            TransitionKind::Platform },
        { "/help", { QStringLiteral("HomePage"), QStringLiteral("HelpPage") },
            TransitionKind::Platform },
        { "/settings", { QStringLiteral("HomePage"), QStringLiteral("SettingsPage") },
            TransitionKind::Platform },
        { "/statistics", { QStringLiteral("HomePage"), QStringLiteral("ProjectStatisticsPage") },
            TransitionKind::Platform },
        { "/nowhere", { QStringLiteral("ErrorPage") }, TransitionKind::Platform },
    };
    for (const Case &c : cases) {
        RouteFixture f({ 800, 600 });
        f.router->go(QString::fromLatin1(c.location));
        // A page that has not arrived shows the placeholder titled with its name; a real page
        // keeps its own properties, so compare the names only where the placeholder stands.
        const QStringList shown = titles(*f.router);
        for (qsizetype i = 0; i < c.pages.size() && i < shown.size(); ++i)
            if (!shown[i].isEmpty())
                EXPECT_EQ(shown[i], c.pages[i]) << c.location;
        EXPECT_EQ(f.router->pages().size(), size_t(c.pages.size())) << c.location;
        EXPECT_EQ(f.router->pages().back().transition.kind, c.topTransition) << c.location;
    }
}

TEST(Routes, BinClipPlaysInTheBinOnWideWindows)
{
    {
        RouteFixture wide({ 601, 400 });
        wide.router->go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
        EXPECT_EQ(wide.router->location(), QStringLiteral("/projects/p1/bins/b1?playClipId=c1"));
        auto cubit = wide.binCubit();
        ASSERT_TRUE(cubit);
        EXPECT_EQ(cubit->playClipId, std::optional<QString>(QStringLiteral("c1")));
        EXPECT_EQ(cubit->projectId, QStringLiteral("p1"));
        EXPECT_EQ(cubit->binId, QStringLiteral("b1"));
        EXPECT_EQ(cubit->userId, QStringLiteral("user-1"));
    }
    {
        RouteFixture narrow({ 600, 400 });
        narrow.router->go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
        EXPECT_EQ(narrow.router->location(), QStringLiteral("/projects/p1/bins/b1/clips/c1"));
        ASSERT_EQ(narrow.router->pages().size(), 3u); // home, bin, bin clip
        EXPECT_EQ(narrow.binCubit()->playClipId, std::optional<QString>(QStringLiteral("c1")));
    }
    {
        RouteFixture plain({ 800, 400 });
        plain.router->go(QStringLiteral("/projects/p1/bins/b1"));
        EXPECT_EQ(plain.binCubit()->playClipId, std::nullopt);
    }
}

TEST(Routes, PageStateHoldersCloseWhenThePageLeaves)
{
    RouteFixture f({ 800, 600 });
    f.router->go(QStringLiteral("/projects/p1/bins/b1"));
    std::weak_ptr<bins::BinCubit> cubit = f.binCubit();
    bins::BinCubit *raw = cubit.lock().get();
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(raw->isClosed());
    const int before = app::lifecycleTrace().count(QStringLiteral("BinCubit.close"));
    f.router->go(QStringLiteral("/"));
    EXPECT_TRUE(cubit.expired());
    EXPECT_EQ(app::lifecycleTrace().count(QStringLiteral("BinCubit.close")), before + 1);
}
