// The second-factor screens drawn in a window, in English and German: each state of the
// settings, the two withdrawal dialogs, the lock screen and the product information. Checks that
// each loads without QML warnings, shows its texts in the locale and is not an empty picture.
// With KESTRANE_SCREENSHOT_DIR set, the pictures are written there as PNG files.

#include "features/authentication/mfa_settings/mfa_settings_model.h"
#include "features/authentication/login/product_carousel.h"
#include "features/authentication/login/product_info.h"
#include "features/authentication/mfa_settings/testing/fake_mfa_account.h"
#include "features/authentication/mfa_settings/testing/qml_fake_mfa_services.h"
#include "features/authentication/scaffold_messenger.h"

#include "async/testing/run_to_end.h"
#include "config/settings.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/stepped_animations.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::authentication
{
namespace
{

using test_support::factor;
using test_support::FakeMfaAccount;
using test_support::lookupAnswer;
using test_support::verifiedUser;

// Each test runs once per locale. The fixture owns the clock, messenger and account that the
// models use, so a test sets the account, makes a model from it and then shows that model in a
// window.
class MfaSettingsRender : public ::testing::TestWithParam<const char *>
{
protected:
    // The stepped animations are installed once for the suite, and settle() relies on them to move
    // transitions on without real waiting.
    static void SetUpTestSuite() { test_support::SteppedAnimations::install(); }
    static void TearDownTestSuite() { test_support::SteppedAnimations::uninstall(); }

    // Half a second of animation frames.
    static void settle() { test_support::SteppedAnimations::settle(30); }

    void SetUp() override
    {
        // The pictures of an address that does not answer.
        scene.ignoreWarnings([this](const QQmlError &error) {
            // The flag is read when a warning arrives, not when the filter is set. A test can
            // therefore be strict about image warnings for its first window and tolerate them for
            // a later one.
            return unreachablePictures && error.description().contains(u"QQuickImage"_qs);
        });
        // Ten seconds is well within the 180 allowed, so by default the sign-in counts as recent.
        account->authTime = async::toLocalDateTime(clock.now()).addSecs(-10);
    }

    QString locale() const { return QString::fromLatin1(GetParam()); }

    // Wraps the body in a window document that loads the locale's texts on completion. The
    // properties must carry the names that the body declares, since the body reads them through
    // "window". The result may be null, so callers assert it before use.
    std::unique_ptr<QQuickWindow> show(
        const QString &body, const QVariantMap &properties, QSize size = QSize(720, 560))
    {
        auto window = scene.show(size,
            QStringLiteral("Component.onCompleted: S.load(\"%1\")\n%2").arg(locale(), body),
            properties, QUrl(QStringLiteral("qrc:/test/MfaRender.qml")));
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return window;
    }

    // The window keeps a plain pointer to the model. Callers declare the model first, so that the
    // window is destroyed before it.
    std::unique_ptr<QQuickWindow> showWidget(MfaSettingsModel &model)
    {
        return show(QStringLiteral("property MfaSettingsModel settingsModel\n"
                                   "MfaSettingsWidget { anchors.fill: parent; anchors.margins: 24;"
                                   " model: window.settingsModel }"),
            { { QStringLiteral("settingsModel"), QVariant::fromValue(&model) } });
    }

    // Every model shares the fixture's account, so changes made to the account between two calls
    // are what the next model finds.
    std::unique_ptr<MfaSettingsModel> model()
    {
        return std::make_unique<MfaSettingsModel>(MfaSettingsModel::Sources {
            std::make_shared<test_support::CountingSignOut>(), account, { &messenger, &clock } });
    }

    // The texts shown in the window's items (list rows have no QObject parent: the visual tree)
    // and the titles of its dialogs.
    static void collectTexts(QQuickItem *item, QStringList &list)
    {
        // An item without a "text" property gives an invalid QVariant and is passed over, but its
        // children are still visited.
        const QVariant text = item->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            list << text.toString();
        for (QQuickItem *child : item->childItems())
            collectTexts(child, list);
    }
    static QStringList texts(QQuickWindow &window)
    {
        QStringList list;
        collectTexts(window.contentItem(), list);
        // A popup is a QObject and not a QQuickItem, so the walk over the visual tree does not
        // find its title.
        for (QObject *o : window.findChildren<QObject *>()) {
            const QVariant title = o->property("title");
            if (o->inherits("QQuickPopup") && title.isValid())
                list << title.toString();
        }
        return list;
    }

    // Adds the locale to the picture's name, as in "mfa_enrolled_de", so the two runs do not
    // overwrite each other. It then expects the list of warnings to be empty, which makes every
    // picture a check for QML errors too.
    void shoot(QQuickWindow &window, const QString &name)
    {
        scene.shoot(window, name, name + QLatin1Char('_') + locale());
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
    }

    // The order of these members matters: the messenger takes the clock's address, and the
    // warnings reference is bound to the scene declared just above it.
    async::FakeClock clock;
    ScaffoldMessenger messenger { &clock };
    std::shared_ptr<FakeMfaAccount> account = std::make_shared<FakeMfaAccount>();
    bool unreachablePictures = false;
    test_support::SceneWindows scene { 30 };
    const QStringList &warnings = scene.warnings();
};

TEST_P(MfaSettingsRender, SettingsStates)
{
    const MfaInfo phone = factor(QStringLiteral("f-1"), QStringLiteral("+*******1234"));
    // Each row leads to one form of the list. The expected text is compared with whole item texts,
    // and in both locales, so it has to be a text that reads the same in English and German.
    struct Row {
        const char *name;
        bool verified;
        bool enrolled;
        int secondsAgo;
        const char *expectedText;
    } rows[] = {
        { "mfa_phone_entry", true, false, 10, "Email Verified" },
        { "mfa_email_not_verified", false, false, 10, "Email Not Verified" },
        { "mfa_login_too_old", true, false, 600, "Login is too old" },
        { "mfa_enrolled", true, true, 10, "+*******1234" },
    };
    for (const Row &row : rows) {
        account->user = verifiedUser(row.verified);
        account->mfaClaim = row.enrolled;
        // The claim and the lookup answer are separate fields of the fake and are set together
        // here, so that both tell the same story about enrolment.
        account->lookup = ApiResponse::ok(
            lookupAnswer(row.enrolled ? QList<MfaInfo> { phone } : QList<MfaInfo> {}));
        // With 600 seconds the sign-in is past the limit of 180, which brings the "Login is too
        // old" row in place of the phone entry.
        account->authTime = async::toLocalDateTime(clock.now()).addSecs(-row.secondsAgo);
        auto settings = model();
        auto window = showWidget(*settings);
        ASSERT_TRUE(window);
        shoot(*window, QString::fromLatin1(row.name));
        EXPECT_TRUE(texts(*window).contains(QString::fromLatin1(row.expectedText))) << row.name;
        // These are the conditions of the phoneEntry row, the one with the save button; of the
        // table only the first entry meets them.
        if (locale() == u"de"_qs && row.verified && !row.enrolled && row.secondsAgo < 180)
            EXPECT_TRUE(texts(*window).contains(u"Speichern"_qs)) << "the German save button";
    }
}

TEST_P(MfaSettingsRender, CodeViewAndDialogs)
{
    auto settings = model();
    // The enrolment runs to its end before the window exists, so the very first picture already
    // shows the code view. The fake answers the start with "session-1", which puts the cubit into
    // the challenge state.
    auto enrolling = settings->cubit()->mfaEnroll(QStringLiteral("+15550001234"));
    test_support::runToEnd(std::move(enrolling));
    auto window = showWidget(*settings);
    ASSERT_TRUE(window);
    shoot(*window, QStringLiteral("mfa_code_view"));
    EXPECT_TRUE(texts(*window).contains(u"Enter the code sent to +15550001234. You will be logged "
                                        u"out after entering the correct code."_qs));
    window.reset();

    // The first model stays in its challenge state; the dialogs need a loaded one, so new models
    // are made from the account as it is set from here on.
    account->mfaClaim = true;
    account->lookup = ApiResponse::ok(lookupAnswer({ factor(u"f-1"_qs, u"+*******1234"_qs) }));
    // Ten seconds leads to the dialog that confirms the withdrawal, 600 to the one that asks for a
    // new sign-in.
    for (int secondsAgo : { 10, 600 }) {
        account->authTime = async::toLocalDateTime(clock.now()).addSecs(-secondsAgo);
        auto enrolled = model();
        auto shown = showWidget(*enrolled);
        ASSERT_TRUE(shown);
        QObject *widget = shown->findChild<QObject *>(u"mfaSettingsWidget"_qs);
        ASSERT_TRUE(widget);
        // A function written in QML takes its untyped parameters as QVariant, so the id has to be
        // passed as one for the call to match.
        QMetaObject::invokeMethod(widget, "startWithdrawal", Q_ARG(QVariant, u"f-1"_qs));
        const bool tooOld = secondsAgo > 180;
        QObject *dialog
            = shown->findChild<QObject *>(tooOld ? u"mfaTooOldDialog"_qs : u"mfaDisableDialog"_qs);
        ASSERT_TRUE(dialog);
        // "opened" turns true only when the popup's enter transition has ended, so the animation
        // frames must run before the check and the picture.
        settle();
        ASSERT_TRUE(dialog->property("opened").toBool());
        shoot(*shown, tooOld ? u"mfa_too_old_dialog"_qs : u"mfa_disable_dialog"_qs);
    }
}

TEST_P(MfaSettingsRender, LockScreenAndProductInformation)
{
    test_support::QmlFakeMfaServices services;
    auto window
        = show(QStringLiteral("property Screens services\n"
                              "EnforceMfa { anchors.fill: parent; screens: window.services }"),
            { { QStringLiteral("services"), QVariant::fromValue<QObject *>(&services) } },
            QSize(900, 760));
    ASSERT_TRUE(window);
    shoot(*window, QStringLiteral("enforce_mfa"));
    EXPECT_TRUE(texts(*window).contains(u"This project requires Multi-Factor Authentication"_qs));
    // The lock screen goes away before image warnings are tolerated, so its own check has been
    // made under the strict rule.
    window.reset();

    // The pictures of a stack that does not answer: what a picture shows when it cannot load.
    unreachablePictures = true;
    ProductCarousel carousel({ QUrl(u"http://127.0.0.1:9/product_info/1.jpg"_qs),
                                 QUrl(u"http://127.0.0.1:9/product_info/2.jpg"_qs) },
        clock);
    auto panel = show(
        QStringLiteral("property ProductCarousel pictures\n"
                       "LoginWithProductInfo { anchors.fill: parent; carousel: window.pictures }"),
        { { QStringLiteral("pictures"), QVariant::fromValue<QObject *>(&carousel) } },
        QSize(1000, 760));
    ASSERT_TRUE(panel);
    shoot(*panel, QStringLiteral("product_info_unreachable"));
    EXPECT_TRUE(texts(*panel).contains(u"More info"_qs));
}

// The parameter is both the locale to load and the ending of the picture names.
INSTANTIATE_TEST_SUITE_P(Locales, MfaSettingsRender, ::testing::Values("en", "de"));

// The fake clock makes the edges exact: nothing moves at 3999 ms, the first step comes at 4000 ms,
// the sixth picture shows at 20 s and the first one again at 24 s.
TEST(ProductCarouselTest, MovesEveryFourSecondsAndWraps)
{
    async::FakeClock clock;
    QVariantList images;
    for (int i = 0; i < 6; ++i)
        images << QUrl(QStringLiteral("https://example.com/%1.jpg").arg(i));
    ProductCarousel carousel(images, clock);
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(carousel.currentIndex(), 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(carousel.currentIndex(), 1);
    clock.advance(std::chrono::seconds(4 * 4));
    EXPECT_EQ(carousel.currentIndex(), 5);
    clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(carousel.currentIndex(), 0) << "wraps around";
    // A picture chosen by hand stays a whole interval.
    clock.advance(std::chrono::seconds(2));
    // Chosen at 26 s, when the running interval would have ended at 28 s. The choice restarts it,
    // so picture 3 is still there at 29.999 s and gives way at 30 s.
    carousel.setCurrentIndex(3);
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(carousel.currentIndex(), 3);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(carousel.currentIndex(), 4);
}

TEST(ProductInfoTest, AddressesAreSettingsAndOnlyWebAddressesAreTaken)
{
    // The variable may be set in the environment of the test run, and the default addresses hold
    // only without it.
    qunsetenv("KESTRANE_CLOUD_URL");
    const QList<QUrl> defaults = productImageUrls();
    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(defaults.size(), 6);
    EXPECT_EQ(defaults[0], QUrl(u"https://brennholt.io/kestrane/images/product-1.jpg"_qs));
    EXPECT_EQ(productPageUrl(), QUrl(u"https://brennholt.io/kestrane"_qs));

    qputenv("KESTRANE_CLOUD_URL", "http://127.0.0.1:4100");
    // File names count from one while the list counts from zero, so index 5 is "6.jpg".
    EXPECT_EQ(productImageUrls()[5], QUrl(u"http://127.0.0.1:4100/product_info/6.jpg"_qs));
    qunsetenv("KESTRANE_CLOUD_URL");

    struct Row {
        const char *value;
        bool taken;
    } rows[] = { { "https://cdn.example.com/a.jpg", true }, { "http://127.0.0.1:1/a.jpg", true },
        { "file:///etc/passwd", false }, { "javascript:alert(1)", false }, { "not a url", false } };
    for (const Row &row : rows) {
        // The setting "image2" belongs to index 1 for the same reason. A refused value yields an
        // invalid address, not the default one.
        config::setOverride(u"productInfo.image2"_qs, QString::fromLatin1(row.value));
        config::setOverride(u"productInfo.pageUrl"_qs, QString::fromLatin1(row.value));
        EXPECT_EQ(productImageUrls()[1].isValid(), row.taken) << row.value;
        EXPECT_EQ(productPageUrl().isValid(), row.taken) << row.value;
    }
    // Overrides outlive the test body, so they are dropped here to keep them from later tests.
    config::clearOverrides();
}

} // namespace
} // namespace kestrane::authentication
