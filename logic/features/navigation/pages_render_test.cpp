// Every page of these features loaded from the module into a real window and drawn by the
// software renderer: no QML warnings, the parts that matter are there, and the picture is not
// empty. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there as PNG files.
#include "app/routes.h"
#include "async/testing/recorder.h"
#include "change_notifiers/current_user.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/browser/home_page_model.h"
#include "features/help/help_page_model.h"
#include "features/navigation/navigation_drawer_model.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"
#include "features/onboarding/onboarding_model.h"
#include "features/player/full_screen_notifier.h"
#include "state/change_notifier.h"
#include "utils/testing/english_texts.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/stepped_animations.h"

#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlContext>
#include <QQmlNetworkAccessManagerFactory>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrane;

namespace
{

// Searches the visual tree (list delegates have no QObject parent), hidden items too.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    return test_support::SceneWindows::find(
        root, objectName, test_support::SceneWindows::Items::All);
}

// Every request of the pages goes to a closed port of this machine.
class LocalOnlyNetwork : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *manager = new QNetworkAccessManager(parent);
        // The proxy setting belongs to the manager, so requests made through it fail locally
        // instead of reaching a remote host.
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        return manager;
    }
};

// Each test puts a piece of QML into a window, gives it a model, finds items by object name and
// compares what they show, then draws the window. Models are attached after the page has been
// created, so the pages are also exercised without one for a moment.
struct PagesRender : ::testing::Test {
    // Stepped animations are switched on for the whole suite, since settle() advances them by
    // frames instead of waiting for real time.
    static void SetUpTestSuite() { test_support::SteppedAnimations::install(); }
    static void TearDownTestSuite() { test_support::SteppedAnimations::uninstall(); }

    // One second of animations, in frames.
    static void settle() { test_support::SteppedAnimations::settle(60); }

    // The engine uses this factory without owning it. Declared before the scene, it is destroyed
    // after the scene.
    LocalOnlyNetwork localOnly;
    test_support::SceneWindows scene { 60 };
    // A reference to the scene's own list, so warnings that arrive later in a test show up here as
    // well.
    const QStringList &warnings = scene.warnings();

    void SetUp() override
    {
        // Installed before any page is loaded, so that the pictures a page asks for already go
        // through it.
        scene.engine().setNetworkAccessManagerFactory(&localOnly);
        test_support::loadEnglishTexts();
        // Remote pictures (the product panel's) cannot load: the requests are refused.
        scene.ignoreWarnings([](const QQmlError &error) {
            // Matched by the type name inside the message, which leaves warnings from other types
            // in the list.
            return error.toString().contains(QLatin1String("QQuickImage"));
        });
    }

    // A window of the given size holding `body` (QML that uses the module), created with the
    // initial properties of the window's root.
    std::unique_ptr<QQuickWindow> show(
        const QSize &size, const QString &body, const QVariantMap &properties = {})
    {
        // The rectangle comes first in the window and is therefore painted behind the body, giving
        // the page the theme's background.
        auto window = scene.show(size,
            QStringLiteral("Rectangle { anchors.fill: parent; color: KestraneTheme.background }\n")
                + body,
            properties);
        // Reports warnings from loading at the place where they arise. Tests check the list again
        // at their end for those caused by later steps.
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        return window;
    }

    // The same over the login's background picture.
    std::unique_ptr<QQuickWindow> showOverLoginBackground(const QSize &size, const QString &body)
    {
        return show(size,
            QStringLiteral(
                "Image { anchors.fill: parent; source: \"qrc:/assets/login/background.jpg\"; "
                "fillMode: Image.PreserveAspectCrop }\n")
                + body);
    }

    // Draws the window; checks that the picture has more than one colour; writes it.
    void shoot(QQuickWindow &window, const char *name)
    {
        // The software renderer draws no shader effects: the popups' elevation shadows are left
        // out so that their backgrounds are drawn.
        for (QObject *object : window.findChildren<QObject *>()) {
            // Popups are objects but not visual items, hence the search over all QObject children.
            // Elevation is an attached property, so its name can only be resolved with the
            // window's QML context.
            if (object->inherits("QQuickPopup"))
                QQmlProperty(object, QStringLiteral("Material.elevation"), qmlContext(&window))
                    .write(0);
        }
        scene.shoot(window, QLatin1String(name));
    }

    QQuickItem *find(QQuickWindow &window, const char *objectName)
    {
        // Follows QObject parents and not the visual tree, so delegates of a list need findItem()
        // instead. Gives null when there is no such item.
        return window.findChild<QQuickItem *>(QString::fromLatin1(objectName));
    }

    // The help page in a window over the model, which the page then owns; with the window's
    // notices when `notices` is set.
    std::unique_ptr<QQuickWindow> showHelpPage(help::HelpPageModel *model, bool notices = false)
    {
        // The alias makes the page readable as a property of the window's root, which is how the
        // C++ side gets hold of it.
        auto window = show({ 900, 860 },
            QStringLiteral("property alias page: helpPage\n"
                           "HelpPage { id: helpPage; anchors.fill: parent }\n")
                + (notices ? QStringLiteral("RootNotices {}") : QString()));
        QObject *page = window ? window->property("page").value<QObject *>() : nullptr;
        // The caller has already given the model away, so it is deleted here when there is no page
        // to own it.
        if (!page) {
            delete model;
            return nullptr;
        }
        // From here on the model is destroyed together with the page, and so with the window.
        model->setParent(page);
        page->setProperty("model", QVariant::fromValue<QObject *>(model));
        return window;
    }
};

TEST_F(PagesRender, TheApplicationAssetsAreResources)
{
    // A QImage is null when the resource is missing and also when it cannot be decoded, so both
    // cases fail here.
    for (const char *path : { ":/assets/icon.png", ":/assets/logo.png", ":/assets/drawer_bg.png",
             ":/assets/login/background.jpg", ":/assets/login/kestrane_logo.png",
             ":/assets/mac_appstore.png", ":/assets/appstore.png", ":/assets/playstore.png" })
        EXPECT_FALSE(QImage(QString::fromLatin1(path)).isNull()) << path;
}

// The route table names each page's file: a name without its file in the module would only show
// when the page is opened.
TEST_F(PagesRender, EveryPageOfTheRouteTableIsInTheModule)
{
    // Declared ahead of the services, which hand out a reference to it whenever a page asks.
    player::FullScreenNotifier fullScreen;
    const app::RouteServices services { [&fullScreen]() -> player::FullScreenNotifier & {
                                           return fullScreen;
                                       },
        [] { return QStringLiteral("user-1"); } };
    // Locations with parameters carry sample values such as "p1" and "b1". The last one,
    // "/nowhere", is there for the error page.
    for (const char *location : { "/splashScreen", "/", "/login", "/signUp", "/demo", "/hello",
             "/useApp", "/safariNotSupported", "/help", "/projects/createNewProject", "/reports",
             "/VELLIX/p1/missingFiles", "/projects/p1/bins/b1", "/nowhere" }) {
        router::Router::Options options;
        // The options are moved into the router, so each location gets its own set and starts from
        // a fresh router.
        options.routes = app::Routes::table(services);
        options.errorBuilder = &app::Routes::errorPage;
        options.initialLocation = QString::fromLatin1(location);
        const router::Router router(std::move(options));
        // Without this check a location that yields no pages would pass the loop below unnoticed.
        ASSERT_FALSE(router.pages().empty()) << location;
        // A location can put several pages on the stack, and each one's file must exist. The
        // component's URL has a path such as "/x.qml"; the colon in front turns it into the
        // resource name that QFile understands.
        for (const router::Page &page : router.pages())
            EXPECT_TRUE(QFile::exists(QLatin1Char(':') + page.component.path()))
                << location << ": " << page.component.toString().toStdString();
    }
    // These files are looked up by their module path, independently of which location leads to
    // them.
    for (const char *path : { "features/browser/HomePage.qml", "features/help/HelpPage.qml",
             "features/onboarding/OnBoardingPage.qml", "features/splash_screen/SplashScreen.qml",
             "features/error_pages/UseApp.qml", "features/error_pages/SafariNotSupported.qml" }) {
        const router::Page page
            = app::modulePage(QString::fromLatin1(path), {}, router::Transition {});
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + page.component.path())) << path;
    }
}

TEST_F(PagesRender, SplashScreen)
{
    auto window = show({ 800, 600 }, QStringLiteral("SplashScreen { anchors.fill: parent }"));
    ASSERT_TRUE(window);
    QQuickItem *logo = find(*window, "logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->height(), 200);
    // The point 100, 100 inside the logo lands on 400, 300, the middle of a window of 800 by 600.
    // With a height of 200 that point is halfway down the logo.
    EXPECT_EQ(logo->mapToScene(QPointF(100, 100)), QPointF(400, 300)); // centred
    shoot(*window, "splash_screen");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, HelpPageWhileSending)
{
    // The request stays suspended until the gate opens, which holds the page in its sending state
    // long enough to be checked and drawn.
    struct WaitingSender : help::ISupportTicketSender {
        test_support::Gate gate;
        QCoro::Task<void> createSupportTicket(const QVariantMap &) override
        {
            co_await gate.pass();
        }
    };
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("KESTRANE.log"));
    {
        // The inner block closes the file, so the line is on disk before the model reads it.
        QFile file(logPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2024-05-03 14:22:01.123 | INFO | Starting app version 1.0.0 (1) | \n");
    }
    auto sender = std::make_shared<WaitingSender>();
    auto *model = new help::HelpPageModel(
        help::HelpPageModel::Sources { sender, nullptr, [logPath] { return logPath; }, {} });
    auto window = showHelpPage(model);
    ASSERT_TRUE(window);
    shoot(*window, "help_page");

    auto *request = find(*window, "supportRequest");
    ASSERT_TRUE(request);
    request->setProperty("text", QStringLiteral("The clips of day 12 do not play."));
    // Calls the model directly with the field's text, so this test covers how the page displays
    // sending and not the button's handler.
    model->send(request->property("text").toString());
    EXPECT_TRUE(model->sending());
    QQuickItem *sendButton = find(*window, "sendSupportRequest");
    ASSERT_TRUE(sendButton);
    auto *busy = sendButton->findChild<QQuickItem *>(QStringLiteral("busyCircle"));
    ASSERT_TRUE(busy);
    // The circle is looked up inside the button, so a busy mark elsewhere on the page would not
    // satisfy this.
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->width(), 12);
    shoot(*window, "help_page_sending");
    // Lets the suspended request finish while the sender, the model and the window still exist.
    sender->gate.open();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, HelpPageWithItsNoticeAtTheBottomOfTheWindow)
{
    // Completes without suspending, so the thank-you notice can follow without a gate.
    struct AnsweringSender : help::ISupportTicketSender {
        QCoro::Task<void> createSupportTicket(const QVariantMap &) override { co_return; }
    };
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("KESTRANE.log"));
    {
        QFile file(logPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2024-05-03 14:22:01.123 | INFO | Starting app version 1.0.0 (1) | \n");
    }
    // The messenger is shared by the whole process. Hiding one notice may bring up the next, so
    // the loop runs until none is left and the notice found later belongs to this test.
    authentication::ScaffoldMessenger &messenger = authentication::rootScaffoldMessengerKey();
    while (messenger.showing())
        messenger.hideCurrentSnackBar();
    auto *model = new help::HelpPageModel(help::HelpPageModel::Sources {
        std::make_shared<AnsweringSender>(), nullptr, [logPath] { return logPath; }, {} });
    auto window = showHelpPage(model, true);
    ASSERT_TRUE(window);
    model->send(QStringLiteral("The clips of day 12 do not play."));
    QCoreApplication::processEvents();
    QQuickItem *notice = find(*window, "rootNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(find(*window, "rootNoticeText")->property("text").toString(), help::kThankYouNotice);
    // The lower edge of the notice lies at 852: the window's height of 860 less a margin of 8.
    EXPECT_EQ(notice->mapToScene(QPointF(0, notice->height())).y(), 860 - 8);
    shoot(*window, "help_notice");
    // Leaves nothing showing in the shared messenger for the tests that follow.
    messenger.hideCurrentSnackBar();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// "Open documentation" opens the documentation in the program's own view over the window, not in
// the system's browser. (The web engine needs the program's start-up, so here the view's loader
// makes a stand-in that records the address it is given.)
TEST_F(PagesRender, HelpPageOpensTheDocumentationInTheProgram)
{
    QTemporaryDir dir;
    const QString standIn = dir.filePath(QStringLiteral("WebViewStandIn.qml"));
    {
        // The replacement needs a url property, since the address is read back from it below. The
        // block closes the file before the loader opens it.
        QFile file(standIn);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { objectName: \"webViewStandIn\"; property url url }\n");
    }
    // Collects the addresses passed to the model's launcher. It has to stay empty, which shows
    // that the page did not take that way.
    QList<QUrl> launched;
    auto window
        = showHelpPage(new help::HelpPageModel(help::HelpPageModel::Sources { nullptr, nullptr,
            [] { return QString(); }, [&launched](const QUrl &url) { launched.append(url); } }));
    ASSERT_TRUE(window);
    QObject *page = window->property("page").value<QObject *>();

    QObject *view = page->findChild<QObject *>(QStringLiteral("documentationView"));
    ASSERT_TRUE(view);
    const QUrl docs(QStringLiteral("https://kestrane.com/docs"));
    // The address is already set while the view is closed, so opening it does not have to supply
    // one.
    EXPECT_EQ(view->property("url").toUrl(), docs);
    auto *loader = view->findChild<QQuickItem *>(QStringLiteral("documentationWebLoader"));
    ASSERT_TRUE(loader);
    // Set before the button is pressed, so that opening the view loads the replacement and not the
    // web engine.
    loader->setProperty("source", QUrl::fromLocalFile(standIn));

    QQuickItem *button = find(*window, "openDocumentation");
    ASSERT_TRUE(button);
    // Emits the button's signal directly, which runs its handler without depending on where the
    // button lies in the window.
    QMetaObject::invokeMethod(button, "clicked");
    settle();
    EXPECT_TRUE(view->property("visible").toBool());
    EXPECT_TRUE(launched.isEmpty());
    QObject *web = loader->property("item").value<QObject *>();
    ASSERT_TRUE(web);
    // The address has travelled from the view to the item made by the loader.
    EXPECT_EQ(web->property("url").toUrl(), docs);
    shoot(*window, "help_documentation");

    QMetaObject::invokeMethod(view, "close");
    // Gives the closing animation its frames before visibility is checked.
    settle();
    EXPECT_FALSE(view->property("visible").toBool());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// A support request whose log cannot be read: the page says so at the bottom of the window and
// keeps the typed text; nothing is sent.
TEST_F(PagesRender, HelpPageTellsWhenTheLogCannotBeRead)
{
    struct CountingSender : help::ISupportTicketSender {
        int calls = 0;
        QCoro::Task<void> createSupportTicket(const QVariantMap &) override
        {
            ++calls;
            co_return;
        }
    };
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("KESTRANE.log")); // never written
    authentication::ScaffoldMessenger &messenger = authentication::rootScaffoldMessengerKey();
    while (messenger.showing())
        messenger.hideCurrentSnackBar();
    auto sender = std::make_shared<CountingSender>();
    auto *model = new help::HelpPageModel(
        help::HelpPageModel::Sources { sender, nullptr, [logPath] { return logPath; }, {} });
    auto window = showHelpPage(model, true);
    ASSERT_TRUE(window);
    auto *request = find(*window, "supportRequest");
    ASSERT_TRUE(request);
    request->setProperty("text", QStringLiteral("The clips of day 12 do not play."));

    // Set up before the click, so it is in place when the failure leaves the send that the click
    // starts.
    test_support::UncaughtErrors uncaught;
    QQuickItem *sendButton = find(*window, "sendSupportRequest");
    ASSERT_TRUE(sendButton);
    // Goes through the button and not the model, because keeping the typed text depends on the
    // page's own handler.
    QMetaObject::invokeMethod(sendButton, "clicked");
    QCoreApplication::processEvents();
    settle();
    QQuickItem *notice = find(*window, "rootNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    // Only the beginning is compared: the path of the log lies in a temporary directory and
    // differs from run to run.
    EXPECT_TRUE(
        find(*window, "rootNoticeText")
            ->property("text")
            .toString()
            .startsWith(QStringLiteral("Your request was not sent. Cannot read the log file ")));
    EXPECT_EQ(
        request->property("text").toString(), QStringLiteral("The clips of day 12 do not play."));
    EXPECT_FALSE(model->sending());
    // The log is read before the sender is called, so a failed read means no request at all.
    EXPECT_EQ(sender->calls, 0);
    EXPECT_EQ(uncaught.texts().size(), 1u); // the error guard still logs it
    shoot(*window, "help_log_unreadable");
    messenger.hideCurrentSnackBar();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

struct ConsentUser : onboarding::ISignedInUser {
    bool consents = false;
    bool hasBothConsents() const override { return consents; }
    onboarding::ConsentChoices storedChoices() const override
    {
        // One choice is given, one has no answer and one is declined, so the page meets each of
        // the three states a choice can have.
        return { true, std::nullopt, false };
    }
    QString signedInUid() const override { return QStringLiteral("u1"); }
};

TEST_F(PagesRender, OnBoardingPageAndPolicyDialog)
{
    // Each round builds a new user, window and model, so the second state does not inherit
    // anything from the first.
    for (bool consents : { false, true }) {
        auto user = std::make_shared<ConsentUser>();
        user->consents = consents;
        auto window = show({ 900, 900 },
            QStringLiteral("property alias page: onBoarding\n"
                           "OnBoardingPage { id: onBoarding; anchors.fill: parent }"));
        ASSERT_TRUE(window);
        QObject *page = window->property("page").value<QObject *>();
        // The page is the model's parent, so the model goes away with this round's window.
        auto *model = new onboarding::OnBoardingModel(
            onboarding::OnBoardingModel::Sources { user, nullptr, nullptr, {} }, page);
        page->setProperty("model", QVariant::fromValue<QObject *>(model));
        QQuickItem *done = find(*window, "onBoardingDone");
        QQuickItem *needsTerms = find(*window, "onBoardingNeedsTerms");
        ASSERT_TRUE(done && needsTerms);
        // The two parts exclude each other: with both consents only the finished part shows,
        // otherwise only the terms.
        EXPECT_EQ(done->isVisible(), consents);
        EXPECT_EQ(needsTerms->isVisible(), !consents);
        shoot(*window, consents ? "onboarding_accepted" : "onboarding_new_user");
    }

    // This window gets no model: opening a policy has to work on the page alone.
    auto window = show({ 900, 900 },
        QStringLiteral("property alias page: onBoarding\n"
                       "OnBoardingPage { id: onBoarding; anchors.fill: parent }"));
    ASSERT_TRUE(window);
    QObject *page = window->property("page").value<QObject *>();
    // Functions written in QML take their arguments as QVariant, so the file name has to be
    // wrapped for the call to be matched.
    QMetaObject::invokeMethod(page, "openPolicy", Q_ARG(QVariant, QStringLiteral("privacy.md")));
    auto *dialog = page->findChild<QObject *>(QStringLiteral("policyDialog"));
    ASSERT_TRUE(dialog);
    // The enter transition is not waited for: the dialog is shown at its end.
    QMetaObject::invokeMethod(dialog, "close");
    // Cleared between closing and opening, so the second opening runs without an enter transition.
    dialog->setProperty("enter", QVariant());
    QMetaObject::invokeMethod(dialog, "open");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto *text = page->findChild<QQuickItem *>(QStringLiteral("policyText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(
        text->property("text").toString().contains(QLatin1String("KESTRANE Privacy Policy")));
    shoot(*window, "policy_dialog");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, NavigationDrawerAndAboutDialog)
{
    // The model keeps plain pointers to this user and to the cache below. Both are declared before
    // the window, whose drawer owns the model, so the model is destroyed first.
    change_notifiers::CurrentUser currentUser;
    users::UserInfo user;
    user.firstName = QStringLiteral("Ada");
    user.lastName = QStringLiteral("Lovelace");
    currentUser.setValue(user);
    navigation::PackageVersionCache versions([]() -> QCoro::Task<navigation::PackageVersion> {
        co_return navigation::PackageVersion { QStringLiteral("KESTRANE"), QStringLiteral("1.0.0"),
            QStringLiteral("1") };
    });
    // Neither a navigator nor a sign-out is given, because the only entry activated here is
    // "about", which uses neither. The model has no parent until the drawer exists.
    auto *model = new navigation::NavigationDrawerModel(
        { &currentUser, nullptr, nullptr, nullptr, &versions });
    model->setPermissions(
        { QStringLiteral("admin"), QStringLiteral("metadata"), QStringLiteral("transfers") });
    // The empty enter transition makes the drawer appear in its final place instead of sliding in.
    auto window = show({ 1000, 760 },
        QStringLiteral(
            "property alias drawer: drawer\n"
            "NavigationDrawer { id: drawer; height: parent.height; screens: AppRoot.screens\n"
            "    enter: Transition {} }"));
    ASSERT_TRUE(window);
    QObject *drawer = window->property("drawer").value<QObject *>();
    model->setParent(drawer);
    drawer->setProperty("model", QVariant::fromValue<QObject *>(model));
    QMetaObject::invokeMethod(drawer, "open");
    settle();
    auto *content = drawer->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    for (const char *key : { "reports", "transfers", "vellix", "jobs", "help", "switchProject",
             "settings", "about", "logout" }) {
        const QString name = QStringLiteral("drawerEntry:") + QLatin1String(key);
        // The nine keys are those shown for the three permissions set above, each looked up by the
        // object name built from its key.
        EXPECT_TRUE(findItem(content, name)) << key;
    }
    auto *userName = content->findChild<QQuickItem *>(QStringLiteral("drawerUserName"));
    ASSERT_TRUE(userName);
    EXPECT_EQ(userName->property("text").toString(), QStringLiteral("Ada Lovelace"));
    shoot(*window, "navigation_drawer");

    auto *about = drawer->findChild<QObject *>(QStringLiteral("aboutDialog"));
    ASSERT_TRUE(about);
    // Removed before the dialog is asked for, so it is fully shown after one pass of the event
    // loop.
    about->setProperty("enter", QVariant());
    // Takes the whole way of a tap: the model emits aboutRequested and the drawer answers by
    // opening its dialog.
    model->activate(QStringLiteral("about"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(about->property("visible").toBool());
    auto *version = about->findChild<QQuickItem *>(QStringLiteral("aboutVersion"));
    ASSERT_TRUE(version);
    // The text joins both values, with the build number in brackets: "1.0.0" and "1" give "1.0.0
    // (1)".
    EXPECT_EQ(version->property("text").toString(), QStringLiteral("1.0.0 (1)"));
    shoot(*window, "about_dialog");

    // The toolkit's own labels of the dialog and its licences page speak the application's
    // locale; the drawer's about entry stays English.
    auto *viewLicences = about->findChild<QQuickItem *>(QStringLiteral("aboutLicences"));
    // These items are found once, before the locale changes, and read again afterwards. That shows
    // the open dialog updates its labels in place.
    auto *close = about->findChild<QQuickItem *>(QStringLiteral("aboutClose"));
    auto *title = about->findChild<QQuickItem *>(QStringLiteral("licencesTitle"));
    auto *back = about->findChild<QQuickItem *>(QStringLiteral("licencesBack"));
    ASSERT_TRUE(viewLicences && close && title && back);
    // Besides the labels, the change of locale makes the model rebuild its entries.
    test_support::loadTexts(QStringLiteral("de"));
    EXPECT_EQ(viewLicences->property("text").toString(), QStringLiteral("LIZENZEN ANZEIGEN"));
    EXPECT_EQ(close->property("text").toString(), QStringLiteral("SCHLIESSEN"));
    // Looked up anew, because the rebuilt list of entries may have replaced the item that was
    // found earlier.
    EXPECT_EQ(findItem(content, QStringLiteral("drawerEntry:about"))->property("text").toString(),
        QStringLiteral("About KESTRANE"));
    shoot(*window, "about_dialog_de");
    QMetaObject::invokeMethod(viewLicences, "clicked");
    settle();
    // The title already existed while the first page of the dialog was showing; only now does it
    // have to be visible.
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Lizenzen"));
    EXPECT_EQ(back->property("text").toString(), QStringLiteral("ZURÜCK"));
    shoot(*window, "licences_page_de");
    // Checks the way back while the licences page is open, and also leaves the shared texts in
    // English for other tests.
    test_support::loadEnglishTexts();
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Licenses"));
    EXPECT_EQ(back->property("text").toString(), QStringLiteral("BACK"));
    shoot(*window, "licences_page");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

// The home page's frame with a model of the given project and a drawer that records where it
// goes.
struct HomeFrame {
    // The models made in attach() keep pointers into this struct, so a test declares its frame
    // before the window and the window is destroyed first.
    projects::Project project = projects::Project::empty();
    state::ChangeNotifier changes;
    std::shared_ptr<test_support::EventLog> log = std::make_shared<test_support::EventLog>();
    change_notifiers::CurrentUser currentUser;
    navigation::PackageVersionCache versions { []() -> QCoro::Task<navigation::PackageVersion> {
        co_return navigation::PackageVersion { QStringLiteral("KESTRANE"), QStringLiteral("1.0.0"),
            QStringLiteral("1") };
    } };

    // Gives the page its own model and the page's drawer a second one. Each model is a child of
    // the object that uses it.
    void attach(QObject *page)
    {
        // One navigator serves both models, so the log holds the navigation of the page and of the
        // drawer in one sequence.
        auto navigator = std::make_shared<test_support::RecordingNavigator>(log);
        // The project is passed as a function, so the model can read the current value. A change
        // of the field reaches it only after notifyListeners() has been called on changes.
        auto *model
            = new browser::HomePageModel({ [this] { return project; }, &changes, navigator }, page);
        page->setProperty("model", QVariant::fromValue<QObject *>(model));
        users::UserInfo user;
        user.firstName = QStringLiteral("Ada");
        user.lastName = QStringLiteral("Lovelace");
        currentUser.setValue(user);
        QObject *drawer = page->property("drawer").value<QObject *>();
        auto *drawerModel = new navigation::NavigationDrawerModel(
            { &currentUser, nullptr, navigator, nullptr, &versions }, drawer);
        // Transfers is left out on purpose: a test below relies on its entry being absent.
        drawerModel->setPermissions({ QStringLiteral("admin"), QStringLiteral("metadata") });
        drawer->setProperty("model", QVariant::fromValue<QObject *>(drawerModel));
    }
};

projects::Project namedProject(const char *id, const char *name, const char *client)
{
    // Starts from the empty project, so the fields not named here keep its values.
    projects::Project project = projects::Project::empty();
    project.id = QString::fromLatin1(id);
    project.name = QString::fromLatin1(name);
    project.client = QString::fromLatin1(client);
    return project;
}

void click(QQuickWindow &window, QQuickItem *item)
{
    ASSERT_TRUE(item);
    // Sends a real mouse click to the item's middle in window coordinates, so the item must be on
    // screen and not covered. The assertion above leaves only this helper; the calling test goes
    // on.
    QTest::mouseClick(&window, Qt::LeftButton, {},
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

TEST_F(PagesRender, HomePageFrame)
{
    // While the projects load the frame is bare: the bar titled "KESTRANE" and the drawer; the
    // demo route adds the sign-up badge. (Each layout of the browser is drawn by the browser's
    // own render cases.)
    for (const bool badge : { false, true }) {
        // Adds the current value to each failure message, since both rounds run the same checks.
        SCOPED_TRACE(badge);
        HomeFrame frame;
        frame.project = namedProject("p1", "Northern Lights", "Brennholt Pictures");
        auto window = show({ 1100, 720 },
            QStringLiteral("property alias page: home\n"
                           "HomePage { id: home; anchors.fill: parent; signUpBadge: %1 }")
                .arg(badge ? QStringLiteral("true") : QStringLiteral("false")));
        ASSERT_TRUE(window);
        QObject *page = window->property("page").value<QObject *>();
        ASSERT_TRUE(page);
        frame.attach(page);
        settle();

        // The title is the application's name although a project has been set, because the
        // browser's content has not been loaded.
        EXPECT_EQ(find(*window, "emptyHomeTitle")->property("text").toString(),
            QStringLiteral("KESTRANE"));
        EXPECT_TRUE(find(*window, "emptyHome"));
        // Without the option the badge must not exist at all, not merely be hidden.
        EXPECT_EQ(find(*window, "signUpBadge") != nullptr, badge);
        // The bare frame is one bar over an even background: only the badge's picture is kept.
        if (badge)
            shoot(*window, "home_page_demo_badge");
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PagesRender, HomePageFollowsTheProjectAndItsMenuOpensTheDrawer)
{
    HomeFrame frame;
    // Emptying both transitions lets the drawer open and close without a slide.
    auto window = show({ 1100, 720 },
        QStringLiteral("property alias page: home\n"
                       "HomePage { id: home; anchors.fill: parent\n"
                       "    drawer.enter: Transition {}\n    drawer.exit: Transition {} }"));
    ASSERT_TRUE(window);
    QObject *page = window->property("page").value<QObject *>();
    frame.attach(page);
    // Changed after the page got its model, so this covers the update of a page already on screen.
    // The page learns of it through the notification that follows.
    frame.project = namedProject("p2", "Harbour", "");
    frame.changes.notifyListeners();
    settle();

    QObject *drawer = page->property("drawer").value<QObject *>();
    // Confirms that the drawer starts closed, so the opened state below is the work of the menu
    // button.
    EXPECT_FALSE(drawer->property("opened").toBool());
    click(*window, find(*window, "homeMenuButton"));
    settle();
    EXPECT_TRUE(drawer->property("opened").toBool());
    auto *content = drawer->property("contentItem").value<QQuickItem *>();
    EXPECT_TRUE(findItem(content, QStringLiteral("drawerEntry:help")));
    // The drawer's model has the admin and metadata permissions, which bring "help" but not
    // "transfers".
    EXPECT_FALSE(findItem(content, QStringLiteral("drawerEntry:transfers")));
    shoot(*window, "home_page_drawer_open");

    // An entry closes the drawer and goes to its page.
    click(*window, findItem(content, QStringLiteral("drawerEntry:help")));
    settle();
    // Comparing the whole log shows that the click caused this one navigation and no other.
    EXPECT_EQ(frame.log->events, QStringList { QStringLiteral("go:/help") });
    EXPECT_FALSE(drawer->property("opened").toBool());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, HomePageOfALockedProjectShowsTheLockScreen)
{
    HomeFrame frame;
    frame.project = namedProject("p3", "Quiet Harbour", "");
    // Set before the page gets its model, so the page meets the project as locked from the start.
    frame.project.mfaRequired = true;
    auto window = show({ 1100, 720 },
        QStringLiteral("property alias page: home\n"
                       "HomePage { id: home; anchors.fill: parent }"));
    ASSERT_TRUE(window);
    frame.attach(window->property("page").value<QObject *>());
    settle();
    // Existence is asserted first, because the next line reads the item.
    ASSERT_TRUE(find(*window, "enforceMfa"));
    EXPECT_TRUE(find(*window, "enforceMfa")->isVisible());
    shoot(*window, "home_page_locked");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, BrowserNotices)
{
    auto safari
        = show({ 1400, 800 }, QStringLiteral("SafariNotSupported { anchors.fill: parent }"));
    ASSERT_TRUE(safari);
    // The desktop notice offers all three stores, and the badges share one height whatever the
    // proportions of their pictures.
    for (const char *badge : { "macAppStoreBadge", "appStoreBadge", "playStoreBadge" }) {
        QQuickItem *item = find(*safari, badge);
        ASSERT_TRUE(item) << badge;
        EXPECT_EQ(item->height(), 48);
    }
    shoot(*safari, "safari_not_supported");

    auto useApp = show({ 420, 820 }, QStringLiteral("UseApp { anchors.fill: parent }"));
    ASSERT_TRUE(useApp);
    EXPECT_TRUE(find(*useApp, "appStoreBadge"));
    EXPECT_TRUE(find(*useApp, "playStoreBadge"));
    // The narrow notice is for phones, so the desktop store's badge must be absent.
    EXPECT_FALSE(find(*useApp, "macAppStoreBadge"));
    shoot(*useApp, "use_app");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, SignUpBadgeOverThePage)
{
    auto window = showOverLoginBackground(
        { 900, 600 }, QStringLiteral("SignUp { screens: AppRoot.screens }"));
    ASSERT_TRUE(window);
    QQuickItem *badge = find(*window, "signUpBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->width(), 160);
    // The badge's lower right corner meets the window's: being 160 wide, it begins at 740 in a
    // window 900 wide.
    EXPECT_EQ(badge->mapToScene(QPointF(160, badge->height())), QPointF(900, 600));
    shoot(*window, "sign_up_badge");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, LinesAnimationBehindTheLogin)
{
    auto window = showOverLoginBackground({ 1000, 700 },
        QStringLiteral("LinesAnimation { anchors.fill: parent; opacity: 0.4; visible: true }"));
    ASSERT_TRUE(window);
    QQuickItem *painter = find(*window, "linePainter");
    ASSERT_TRUE(painter);
    // The painter is moved on by ten direct calls, so there are lines to draw without waiting for
    // its own animation.
    for (int frame = 0; frame < 10; ++frame)
        QMetaObject::invokeMethod(painter, "advance");
    shoot(*window, "lines_animation");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
