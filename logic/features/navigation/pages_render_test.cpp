// Every page of these features loaded from the module into a real window and drawn by the
// software renderer: no QML warnings, the parts that matter are there, and the picture is not
// empty. With KESTRANE_SCREENSHOT_DIR set, the pictures are written there as PNG files.
#include "app/routes.h"
#include "change_notifiers/current_user.h"
#include "features/help/help_page_model.h"
#include "features/navigation/navigation_drawer_model.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"
#include "features/onboarding/onboarding_model.h"

#include <QAnimationDriver>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrane;

namespace
{

// The time of Qt Quick's animations, moved by the test: transitions end without waiting.
class ManualAnimationDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_elapsed; }
    void step(int ms)
    {
        m_elapsed += ms;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

// Searches the visual tree (list delegates have no QObject parent).
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

struct PagesRender : ::testing::Test {
    static inline ManualAnimationDriver *driver = nullptr;

    static void SetUpTestSuite()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        driver = new ManualAnimationDriver;
        driver->install();
    }

    // One second of animations, in frames.
    static void settle()
    {
        for (int frame = 0; frame < 60; ++frame) {
            QCoreApplication::processEvents();
            driver->step(16);
        }
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    QStringList warnings;

    void SetUp() override
    {
        fakes::loadEnglishTexts();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &errors) {
            for (const QQmlError &error : errors)
                warnings.append(error.toString());
        });
    }

    // A window of the given size holding `body` (QML that uses the module), created with the
    // initial properties of the window's root.
    std::unique_ptr<QQuickWindow> show(
        const QSize &size, const QString &body, const QVariantMap &properties = {})
    {
        const QString qml = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane
ApplicationWindow {
    width: %1; height: %2; visible: true
    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    Material.background: KestraneTheme.background
    Material.foreground: KestraneTheme.onSurface
    color: KestraneTheme.background
    Rectangle { anchors.fill: parent; color: KestraneTheme.background }
    %3
})")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(body);
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/test/Shot.qml")));
        QObject *object = component.createWithInitialProperties(properties);
        EXPECT_TRUE(object) << component.errorString().toStdString();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            delete object;
            return nullptr;
        }
        return std::unique_ptr<QQuickWindow>(window);
    }

    // Draws the window; checks that the picture has more than one colour; writes it.
    void shoot(QQuickWindow &window, const char *name)
    {
        // The software renderer draws no shader effects: the popups' elevation shadows are left
        // out so that their backgrounds are drawn.
        for (QObject *object : window.findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup"))
                QQmlProperty(object, QStringLiteral("Material.elevation"), qmlContext(&window))
                    .write(0);
        }
        settle();
        const QImage image = window.grabWindow();
        ASSERT_FALSE(image.isNull()) << name;
        const QRgb first = image.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                differing += image.pixel(x, y) != first;
        EXPECT_GT(differing, 20) << name << " looks empty";
        const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
        }
    }

    QQuickItem *find(QQuickWindow &window, const char *objectName)
    {
        return window.findChild<QQuickItem *>(QString::fromLatin1(objectName));
    }
};

TEST_F(PagesRender, TheApplicationAssetsAreResources)
{
    for (const char *path : { ":/assets/icon.png", ":/assets/logo.png", ":/assets/drawer_bg.png",
             ":/assets/login/background.jpg", ":/assets/login/kestrane_logo.png",
             ":/assets/mac_appstore.png", ":/assets/appstore.png", ":/assets/playstore.png" })
        EXPECT_FALSE(QImage(QString::fromLatin1(path)).isNull()) << path;
}

TEST_F(PagesRender, TheRoutesShowThePagesOfTheseFeatures)
{
    for (const char *path : { "features/help/HelpPage.qml",
             "features/onboarding/OnBoardingPage.qml", "features/splash_screen/SplashScreen.qml",
             "features/error_pages/UseApp.qml", "features/error_pages/SafariNotSupported.qml" }) {
        const router::Page page = app::modulePage(
            QStringLiteral("Page"), QString::fromLatin1(path), {}, router::Transition {});
        EXPECT_TRUE(page.component.path().endsWith(QLatin1String(path))) << path;
    }
}

TEST_F(PagesRender, SplashScreen)
{
    auto window = show({ 800, 600 }, QStringLiteral("SplashScreen { anchors.fill: parent }"));
    ASSERT_TRUE(window);
    QQuickItem *logo = find(*window, "logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->height(), 200);
    EXPECT_EQ(logo->mapToScene(QPointF(100, 100)), QPointF(400, 300)); // centred
    shoot(*window, "splash_screen");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, HelpPageWhileSending)
{
    struct WaitingSender : help::ISupportTicketSender {
        fakes::Gate gate;
        QCoro::Task<void> createSupportTicket(const QVariantMap &) override
        {
            co_await gate.pass();
        }
    };
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("KESTRANE.log"));
    {
        QFile file(logPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("2024-05-03 14:22:01.123 | INFO | Starting app version 1.0.0 (1) | \n");
    }
    auto sender = std::make_shared<WaitingSender>();
    auto *model = new help::HelpPageModel(
        help::HelpPageModel::Sources { sender, nullptr, [logPath] { return logPath; }, {} });
    auto window = show({ 900, 860 },
        QStringLiteral(
            "property alias page: helpPage\nHelpPage { id: helpPage; anchors.fill: parent }"));
    ASSERT_TRUE(window);
    QObject *page = window->property("page").value<QObject *>();
    ASSERT_TRUE(page);
    model->setParent(page);
    page->setProperty("model", QVariant::fromValue<QObject *>(model));
    shoot(*window, "help_page");

    auto *request = find(*window, "supportRequest");
    ASSERT_TRUE(request);
    request->setProperty("text", QStringLiteral("The clips of day 12 do not play."));
    model->send(request->property("text").toString());
    EXPECT_TRUE(model->sending());
    QQuickItem *sendButton = find(*window, "sendSupportRequest");
    ASSERT_TRUE(sendButton);
    auto *busy = sendButton->findChild<QQuickItem *>(QStringLiteral("busyCircle"));
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->width(), 12);
    shoot(*window, "help_page_sending");
    sender->gate.open();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, NoticeAtTheBottomOfTheWindow)
{
    auto window = show({ 900, 500 },
        QStringLiteral("SplashScreen { id: splash; anchors.fill: parent }\n"
                       "property alias splash: splash"));
    ASSERT_TRUE(window);
    auto *splash = window->property("splash").value<QQuickItem *>();
    QObject *notice = nullptr;
    QMetaObject::invokeMethod(
        engine.singletonInstance<QObject *>(qmlTypeId("Kestrane", 1, 0, "NoticeBoard")), "show",
        Q_RETURN_ARG(QObject *, notice), Q_ARG(QQuickItem *, splash),
        Q_ARG(QString, help::kThankYouNotice), Q_ARG(int, help::kThankYouNoticeMs));
    ASSERT_TRUE(notice);
    // The notice belongs to the window: the page that showed it can go.
    delete splash;
    QCoreApplication::processEvents();
    EXPECT_TRUE(notice->property("visible").toBool());
    EXPECT_EQ(notice->property("duration").toInt(), 4000);
    shoot(*window, "help_notice");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

struct ConsentUser : onboarding::ISignedInUser {
    bool consents = false;
    bool hasBothConsents() const override { return consents; }
    onboarding::ConsentChoices storedChoices() const override
    {
        return { true, std::nullopt, false };
    }
    QString signedInUid() const override { return QStringLiteral("u1"); }
};

TEST_F(PagesRender, OnBoardingPageAndPolicyDialog)
{
    for (bool consents : { false, true }) {
        auto user = std::make_shared<ConsentUser>();
        user->consents = consents;
        auto window = show({ 900, 900 },
            QStringLiteral("property alias page: onBoarding\n"
                           "OnBoardingPage { id: onBoarding; anchors.fill: parent }"));
        ASSERT_TRUE(window);
        QObject *page = window->property("page").value<QObject *>();
        auto *model = new onboarding::OnBoardingModel(
            onboarding::OnBoardingModel::Sources { user, nullptr, nullptr, {} }, page);
        page->setProperty("model", QVariant::fromValue<QObject *>(model));
        QQuickItem *done = find(*window, "onBoardingDone");
        QQuickItem *needsTerms = find(*window, "onBoardingNeedsTerms");
        ASSERT_TRUE(done && needsTerms);
        EXPECT_EQ(done->isVisible(), consents);
        EXPECT_EQ(needsTerms->isVisible(), !consents);
        shoot(*window, consents ? "onboarding_accepted" : "onboarding_new_user");
    }

    auto window = show({ 900, 900 },
        QStringLiteral("property alias page: onBoarding\n"
                       "OnBoardingPage { id: onBoarding; anchors.fill: parent }"));
    ASSERT_TRUE(window);
    QObject *page = window->property("page").value<QObject *>();
    QMetaObject::invokeMethod(page, "openPolicy", Q_ARG(QVariant, QStringLiteral("privacy.md")));
    auto *dialog = page->findChild<QObject *>(QStringLiteral("policyDialog"));
    ASSERT_TRUE(dialog);
    // The enter transition is not waited for: the dialog is shown at its end.
    QMetaObject::invokeMethod(dialog, "close");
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
    change_notifiers::CurrentUser currentUser;
    users::UserInfo user;
    user.firstName = QStringLiteral("Ada");
    user.lastName = QStringLiteral("Lovelace");
    currentUser.setValue(user);
    navigation::PackageVersionCache versions([]() -> QCoro::Task<navigation::PackageVersion> {
        co_return navigation::PackageVersion { QStringLiteral("KESTRANE"), QStringLiteral("1.0.0"),
            QStringLiteral("1") };
    });
    auto *model = new navigation::NavigationDrawerModel(
        { &currentUser, nullptr, nullptr, nullptr, &versions });
    model->setPermissions(
        { QStringLiteral("admin"), QStringLiteral("metadata"), QStringLiteral("transfers") });
    auto window = show({ 1000, 760 },
        QStringLiteral("property alias drawer: drawer\n"
                       "NavigationDrawer { id: drawer; height: parent.height\n"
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
        EXPECT_TRUE(findItem(content, name)) << key;
    }
    auto *userName = content->findChild<QQuickItem *>(QStringLiteral("drawerUserName"));
    ASSERT_TRUE(userName);
    EXPECT_EQ(userName->property("text").toString(), QStringLiteral("Ada Lovelace"));
    shoot(*window, "navigation_drawer");

    auto *about = drawer->findChild<QObject *>(QStringLiteral("aboutDialog"));
    ASSERT_TRUE(about);
    about->setProperty("enter", QVariant());
    model->activate(QStringLiteral("about"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(about->property("visible").toBool());
    auto *version = about->findChild<QQuickItem *>(QStringLiteral("aboutVersion"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->property("text").toString(), QStringLiteral("1.0.0 (1)"));
    shoot(*window, "about_dialog");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, BrowserNotices)
{
    auto safari
        = show({ 1400, 800 }, QStringLiteral("SafariNotSupported { anchors.fill: parent }"));
    ASSERT_TRUE(safari);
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
    EXPECT_FALSE(find(*useApp, "macAppStoreBadge"));
    shoot(*useApp, "use_app");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, SignUpBadgeOverThePage)
{
    auto window = show({ 900, 600 },
        QStringLiteral(
            "Image { anchors.fill: parent; source: \"qrc:/assets/login/background.jpg\"; "
            "fillMode: Image.PreserveAspectCrop }\nSignUp {}"));
    ASSERT_TRUE(window);
    QQuickItem *badge = find(*window, "signUpBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->width(), 160);
    EXPECT_EQ(badge->mapToScene(QPointF(160, badge->height())), QPointF(900, 600));
    shoot(*window, "sign_up_badge");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesRender, LinesAnimationBehindTheLogin)
{
    auto window = show({ 1000, 700 },
        QStringLiteral(
            "Image { anchors.fill: parent; source: \"qrc:/assets/login/background.jpg\"; "
            "fillMode: Image.PreserveAspectCrop }\n"
            "LinesAnimation { anchors.fill: parent; opacity: 0.4; visible: true }"));
    ASSERT_TRUE(window);
    QQuickItem *painter = find(*window, "linePainter");
    ASSERT_TRUE(painter);
    for (int frame = 0; frame < 10; ++frame)
        QMetaObject::invokeMethod(painter, "advance");
    shoot(*window, "lines_animation");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
