/*
 * Checks the drawer from its list of entries up to the model's reactions, along with the route
 * names, the about values and the package version it relies on. The entry tests call
 * drawerEntries() directly with chosen permissions. The fixture tests build a model over recording
 * services that share one event log, so the order of navigation and sign-out can be compared as a
 * list of strings. Gates hold the package read and the sign-out open until a test releases them,
 * which makes the states in between observable. Texts and the plugin registry are process-wide, so
 * tests that change them put them back.
 */
#include "features/navigation/navigation_drawer_model.h"

#include "async/testing/case_name.h"
#include "async/testing/texts.h"
#include "change_notifiers/current_user.h"
#include "channels/plugin_registry.h"
#include "embedding/platform_services.h"
#include "features/navigation/drawer_entries.h"
#include "features/navigation/navigator.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"
#include "generated/l10n/l10n.h"
#include "utils/testing/texts_of.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace kestrane;
using navigation::DrawerEntry;
using navigation::NavigationDrawerModel;
using test_support::texts;
using users::Permission;

namespace
{

QStringList keysOf(const QList<DrawerEntry> &entries)
{
    return test_support::textsOf(entries, &DrawerEntry::key);
}

struct PermissionCase {
    const char *name;
    QList<Permission> permissions;
    QStringList keys;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const PermissionCase &c, std::ostream *os)
{
    *os << c.name;
}

// The keys listed even with no permissions at all, in the order in which they close the list.
const QStringList kAlways { QStringLiteral("switchProject"), QStringLiteral("settings"),
    QStringLiteral("about"), QStringLiteral("logout") };

// Puts the permission-dependent keys in front of the fixed ones: "reports" gives reports,
// switchProject, settings, about, logout.
QStringList withAlways(std::initializer_list<const char *> keys)
{
    return texts(keys) + kAlways;
}

class DrawerEntriesTest : public ::testing::TestWithParam<PermissionCase>
{
protected:
    void SetUp() override { test_support::loadEnglishTexts(); }
};

TEST_P(DrawerEntriesTest, ShowsTheEntriesThePermissionsAllow)
{
    const PermissionCase &c = GetParam();
    // Comparing whole lists checks the order as well as the presence of the keys, and fails on an
    // entry too many.
    EXPECT_EQ(keysOf(navigation::drawerEntries(c.permissions, QStringLiteral("KESTRANE"))), c.keys)
        << c.name;
}

// Metadata adds reports, transfers adds transfers, and admin adds vellix, jobs and help. The last
// case passes the permissions in another order than their entries appear, to show that the list's
// order does not depend on the order of the permissions.
INSTANTIATE_TEST_SUITE_P(PermissionSets, DrawerEntriesTest,
    ::testing::Values(PermissionCase { "none", {}, kAlways },
        PermissionCase { "member without extras",
            { Permission::user, Permission::dailies, Permission::comments, Permission::download },
            kAlways },
        PermissionCase { "metadata", { Permission::metadata }, withAlways({ "reports" }) },
        PermissionCase {
            "transfers without admin", { Permission::transfers }, withAlways({ "transfers" }) },
        PermissionCase { "admin without metadata", { Permission::admin },
            withAlways({ "vellix", "jobs", "help" }) },
        PermissionCase { "everything, in any order",
            { Permission::transfers, Permission::admin, Permission::metadata },
            withAlways({ "reports", "transfers", "vellix", "jobs", "help" }) }),
    test_support::CaseName());

TEST(DrawerEntries, TitlesRoutesAndActions)
{
    test_support::loadEnglishTexts();
    const QList<DrawerEntry> entries = navigation::drawerEntries(
        { Permission::admin, Permission::metadata, Permission::transfers },
        QStringLiteral("KESTRANE"));
    const auto s = l10n::S::current();
    struct Expected {
        const char *key;
        QString title;
        const char *route;
    };
    // Titles taken from the localized texts follow the locale; the three written out here are
    // compared as fixed strings. The key "vellix" is lower case while its route name is "VELLIX",
    // and the two entries without a route have an empty route name.
    const Expected expected[] = {
        { "reports", s->navigationReports(), "reports" },
        { "transfers", QStringLiteral("Transfers"), "transfers" },
        { "vellix", QStringLiteral("VELLIX"), "VELLIX" },
        { "jobs", s->navigationJobs(), "jobs" },
        { "help", s->navigationHelp(), "help" },
        { "switchProject", s->navigationProjects(), "projects" },
        { "settings", s->navigationSettings(), "settings" },
        { "about", QStringLiteral("About KESTRANE"), "" },
        { "logout", s->navigationLogout(), "" },
    };
    // Stops the test on a different count, because the loop below uses the index of one list to
    // read the other.
    ASSERT_EQ(entries.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key, QLatin1String(expected[i].key));
        EXPECT_EQ(entries[i].title, expected[i].title) << expected[i].key;
        EXPECT_EQ(entries[i].routeName, QLatin1String(expected[i].route));
        EXPECT_FALSE(entries[i].icon.isEmpty());
    }
    // With all three permissions the list has nine entries, so the last two, about and logout, are
    // at 7 and 8.
    EXPECT_EQ(entries[7].action, navigation::DrawerAction::About);
    EXPECT_EQ(entries[8].action, navigation::DrawerAction::Logout);
    // The table above takes these titles from the same texts as the entries do, so it would also
    // match if a text were wrong. These two lines pin the English wording itself.
    EXPECT_EQ(s->navigationReports(), QStringLiteral("Reports"));
    EXPECT_EQ(s->navigationLogout(), QStringLiteral("Logout"));
}

TEST(DrawerEntries, TextsNotYetLoadedAreLoadedForTheCurrentLocaleInsteadOfEndingTheProgram)
{
    // Leaves no current texts, the state in which drawerEntries() is called before anything has
    // been loaded.
    l10n::S::resetCurrentForTesting();
    QList<DrawerEntry> entries;
    EXPECT_NO_THROW(entries = navigation::drawerEntries({}, QStringLiteral("KESTRANE")));
    ASSERT_EQ(entries.size(), 4);
    for (const DrawerEntry &entry : entries)
        EXPECT_FALSE(entry.title.isEmpty()) << entry.key.toStdString();
    EXPECT_NO_THROW(l10n::S::current());
    // The current texts are shared by the process, so English is put back for the tests that
    // follow.
    test_support::loadEnglishTexts();
}

TEST(NamedLocation, FollowsTheRouteTable)
{
    // Names are matched with their case: "VELLIX" has a location, while "vellix" throws below. The
    // path of "createNewProject" shows that a location can have more than one segment.
    const std::pair<const char *, const char *> names[] = { { "home", "/" }, { "login", "/login" },
        { "signUp", "/signUp" }, { "onBoarding", "/hello" }, { "reports", "/reports" },
        { "transfers", "/transfers" }, { "VELLIX", "/VELLIX" }, { "jobs", "/jobs" },
        { "help", "/help" }, { "projects", "/projects" }, { "settings", "/settings" },
        { "createNewProject", "/projects/createNewProject" } };
    for (const auto &[name, path] : names)
        EXPECT_EQ(navigation::namedLocation(QString::fromLatin1(name)), QString::fromLatin1(path))
            << name;
    // Unknown names and routes with parameters have no fixed location.
    EXPECT_THROW(
        navigation::namedLocation(QStringLiteral("vellix")), navigation::UnknownRouteError);
    EXPECT_THROW(navigation::namedLocation(QStringLiteral("bin")), navigation::UnknownRouteError);
    EXPECT_THROW(
        navigation::namedLocation(QStringLiteral("missingFiles")), navigation::UnknownRouteError);
}

// A package-information read that ends when the test opens its gate.
struct SlowPackageInfo {
    // The gate and the counter are declared before the cache, whose reader uses both through this,
    // so they are still there when the cache is destroyed.
    test_support::Gate gate;
    int reads = 0;
    navigation::PackageVersionCache cache { [this]() -> QCoro::Task<navigation::PackageVersion> {
        // Counted before the wait, so the number tells how many reads were started, not how many
        // have ended.
        ++reads;
        co_await gate.pass();
        co_return navigation::PackageVersion { QStringLiteral("KESTRANE"), QStringLiteral("2.3.0"),
            QStringLiteral("417") };
    } };
};

// The navigator and the sign-out write to the same log, which makes their relative order visible.
// The log and the gate are declared ahead of the services built from them, because members are
// initialized in declaration order.
struct DrawerFixture : ::testing::Test {
    std::shared_ptr<test_support::EventLog> log = std::make_shared<test_support::EventLog>();
    std::shared_ptr<test_support::RecordingNavigator> navigator
        = std::make_shared<test_support::RecordingNavigator>(log);
    test_support::Gate logoutGate;
    std::shared_ptr<test_support::RecordingSignOut> signOut
        = std::make_shared<test_support::RecordingSignOut>(log, &logoutGate);
    change_notifiers::CurrentUser currentUser;
    SlowPackageInfo packageInfo;

    void SetUp() override { test_support::loadEnglishTexts(); }

    NavigationDrawerModel::Sources sources()
    {
        // There is no current project here, so a model gets its permissions from setPermissions()
        // alone.
        return { &currentUser, nullptr, navigator, signOut, &packageInfo.cache };
    }
};

TEST_F(DrawerFixture, TheVersionIsUnknownUntilThePackageInformationArrivesThenCachedForTheProcess)
{
    // Held by a pointer so that the model can be destroyed while its version read is still waiting
    // at the gate.
    auto first = std::make_unique<NavigationDrawerModel>(sources());
    EXPECT_EQ(first->version(), QStringLiteral("Unknown"));
    EXPECT_EQ(first->buildNumber(), QStringLiteral("Unknown"));

    // A second drawer opened meanwhile shares the one read.
    auto second = std::make_unique<NavigationDrawerModel>(sources());
    // The first drawer goes away before the answer: nothing reaches it.
    first.reset();
    packageInfo.gate.open();
    QCoreApplication::processEvents(); // the second drawer waits for the end of the read
    // Both models asked while the gate was closed; the second request waited for the first read
    // instead of starting its own.
    EXPECT_EQ(packageInfo.reads, 1);
    EXPECT_EQ(second->version(), QStringLiteral("2.3.0"));
    EXPECT_EQ(second->buildNumber(), QStringLiteral("417"));

    // No events are processed between this construction and the check, so the version can only
    // have been set inside the constructor.
    NavigationDrawerModel third(sources());
    EXPECT_EQ(third.version(), QStringLiteral("2.3.0")); // at once, from the cache
    EXPECT_EQ(packageInfo.reads, 1);
}

TEST_F(DrawerFixture, TheHeaderFollowsTheCurrentUser)
{
    NavigationDrawerModel model(sources());
    // Attached after construction, so the userChanged signal that the constructor emits is not
    // counted and the single count below belongs to setValue().
    test_support::SignalCount changed(&model, &NavigationDrawerModel::userChanged);
    users::UserInfo user;
    user.id = QStringLiteral("u1");
    user.firstName = QStringLiteral("Ada");
    user.lastName = QStringLiteral("Lovelace");
    currentUser.setValue(user);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.userName(), QStringLiteral("Ada Lovelace"));
}

TEST_F(DrawerFixture, ARouteEntryClosesTheDrawerAndGoesToItsRoute)
{
    NavigationDrawerModel model(sources());
    // The fourth name is no permission and is missing from the list read back below.
    model.setPermissions({ QStringLiteral("admin"), QStringLiteral("metadata"),
        QStringLiteral("transfers"), QStringLiteral("no such permission") });
    EXPECT_EQ(model.permissions(),
        (QStringList {
            QStringLiteral("admin"), QStringLiteral("metadata"), QStringLiteral("transfers") }));
    test_support::SignalCount closed(&model, &NavigationDrawerModel::closeRequested);
    for (const char *key :
        { "reports", "transfers", "vellix", "jobs", "help", "switchProject", "settings" })
        model.activate(QString::fromLatin1(key));
    EXPECT_EQ(closed.count(), 7);
    // The log holds locations, not keys: "switchProject" has passed through the route name
    // "projects" and become "/projects".
    EXPECT_EQ(log->events,
        texts({ "go:/reports", "go:/transfers", "go:/VELLIX", "go:/jobs", "go:/help",
            "go:/projects", "go:/settings" }));

    test_support::SignalCount about(&model, &NavigationDrawerModel::aboutRequested);
    model.activate(QStringLiteral("about"));
    EXPECT_EQ(about.count(), 1);
    // An entry the permissions do not show does nothing.
    model.setPermissions({});
    // Drops the seven navigations above, so that an empty log afterwards means the hidden entry
    // did nothing.
    log->events.clear();
    model.activate(QStringLiteral("help"));
    EXPECT_TRUE(log->events.isEmpty());
}

TEST_F(DrawerFixture, SigningOutShowsTheLoginPageFirstEvenWhenThatRemovesTheDrawer)
{
    auto model = std::make_unique<NavigationDrawerModel>(sources());
    // Going to the login page takes the home page, and its drawer, away at once.
    navigator->onGo = [&model](const QString &) { model.reset(); };
    // The model is destroyed inside this call, during the navigation. The rest of the sign-out has
    // to run on the service references that the task copied beforehand.
    model->activate(QStringLiteral("logout"));
    EXPECT_FALSE(model);
    // The order is the point: the login page comes first, and the sign-out starts although the
    // model no longer exists. It then stays unfinished until the gate opens.
    EXPECT_EQ(log->events, texts({ "go:/login", "logout started" }));
    logoutGate.open();
    EXPECT_EQ(log->events, texts({ "go:/login", "logout started", "logout done" }));
}

TEST(AboutValues, LegalLineNamesTheMakerFromTheSettings)
{
    // The year is passed in, so the expected text does not depend on the day the test runs.
    EXPECT_EQ(navigation::applicationLegalese(2024), QStringLiteral("© 2024 Brennholt"));
    const QVariantList licences = navigation::openSourceLicences();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(licences.isEmpty());
    for (const QVariant &licence : licences) {
        const QVariantMap map = licence.toMap();
        EXPECT_FALSE(map.value(QStringLiteral("name")).toString().isEmpty());
        EXPECT_FALSE(map.value(QStringLiteral("licence")).toString().isEmpty());
        EXPECT_TRUE(
            map.value(QStringLiteral("url")).toString().startsWith(QLatin1String("https://")));
    }
}

// The values differ from the compiled ones, so the result shows which of the two sources answered.
struct FixedPackageInfo : embedding::IPackageInfo {
    QString appName() const override { return QStringLiteral("KESTRANE Beta"); }
    QString packageName() const override { return QStringLiteral("com.kestrane.app"); }
    QString version() const override { return QStringLiteral("3.1.4"); }
    QString buildNumber() const override { return QStringLiteral("1592"); }
};

TEST(PackageVersion, ReadsThePlatformsInformationElseTheCompiledVersion)
{
    // The current registry is process-wide. It is replaced by an empty local one and put back at
    // the end, before the local one is destroyed.
    channels::PluginRegistry *previous = channels::PluginRegistry::current();
    channels::PluginRegistry registry;
    channels::PluginRegistry::setCurrent(&registry);
    // The registry is current but holds no package information yet, so this is the compiled
    // fallback.
    const navigation::PackageVersion compiled = navigation::readPlatformPackageVersion();
    EXPECT_EQ(compiled.applicationName, QStringLiteral("KESTRANE"));
    EXPECT_FALSE(compiled.version.isEmpty());
    // Tells the compiled version apart from PackageVersion::unknown(), which also carries the name
    // "KESTRANE".
    EXPECT_NE(compiled.version, QStringLiteral("Unknown"));
    EXPECT_FALSE(compiled.buildNumber.isEmpty());

    registry.publish<embedding::IPackageInfo>(std::make_shared<FixedPackageInfo>());
    EXPECT_EQ(navigation::readPlatformPackageVersion(),
        (navigation::PackageVersion {
            QStringLiteral("KESTRANE Beta"), QStringLiteral("3.1.4"), QStringLiteral("1592") }));
    channels::PluginRegistry::setCurrent(previous);
}

} // namespace
