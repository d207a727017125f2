// The second-factor settings through the real widget against kestrane-cloud: a verified account
// enrols a phone number (the code read from the identity service's local endpoint is typed into
// the six boxes), signs in again with the code, then withdraws the factor through the delete
// button and its confirmation; and the product pictures that the local stack serves.
// With KESTRANE_SCREENSHOT_DIR set, the screens on the way are written there as PNG files.

#include "features/authentication/mfa_settings/mfa_settings_model.h"
#include "features/authentication/login/product_info.h"
#include "features/authentication/mfa_settings/testing/mfa_local_stack.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/navigation/navigator.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kestrane::authentication
{
namespace
{

using test_support::LocalStack;
using test_support::processEventsUntil;
using test_support::runToEnd;

// What the session's sign-out does to the authentication client.
class ClientSignOut : public navigation::ISignOut
{
public:
    explicit ClientSignOut(firebase::FirebaseAuth &auth)
        : m_auth(auth)
    {
    }
    QCoro::Task<void> logout() override
    {
        ++count;
        auto signingOut = m_auth.signOut();
        co_await std::move(signingOut);
    }
    int count = 0;

private:
    firebase::FirebaseAuth &m_auth;
};

QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

class MfaSettingsIntegration : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        stack = std::make_unique<test_support::MfaLocalStack>();
        signOut = std::make_shared<ClientSignOut>(*stack->auth);
        messenger.setMounted(true);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    // A window showing `body` (QML of the module) with the given initial properties.
    std::unique_ptr<QQuickWindow> show(const QString &body, const QVariantMap &properties)
    {
        const QString qml = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrane
ApplicationWindow {
    id: window
    width: 800; height: 600; visible: true
    Material.theme: Material.Dark
    Material.primary: KestraneTheme.primary
    Material.accent: KestraneTheme.accent
    color: KestraneTheme.background
    Component.onCompleted: S.load("en")
    %1
})")
                                .arg(body);
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/test/MfaShot.qml")));
        QObject *object = component.createWithInitialProperties(properties);
        EXPECT_TRUE(object) << component.errorString().toStdString();
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return std::unique_ptr<QQuickWindow>(window);
    }

    // The item once it is shown.
    QQuickItem *shown(QQuickWindow &window, const char *name)
    {
        QQuickItem *item = nullptr;
        processEventsUntil(
            [&] {
                item = findItem(window.contentItem(), QString::fromLatin1(name));
                return item && item->isVisible() && item->width() > 0;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(item && item->isVisible()) << name;
        return item;
    }

    void click(QQuickWindow &window, QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }

    static void typeText(QQuickWindow &window, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }

    void shoot(QQuickWindow &window, const char *name)
    {
        const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        window.grabWindow().save(
            dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    std::unique_ptr<MfaSettingsModel> makeModel()
    {
        auto account = std::make_shared<FirebaseMfaAccount>(stack->facadeDependencies(&clock));
        return std::make_unique<MfaSettingsModel>(
            MfaSettingsModel::Sources { signOut, account, { &messenger, &clock } });
    }

    std::unique_ptr<test_support::MfaLocalStack> stack;
    std::shared_ptr<ClientSignOut> signOut;
    async::FakeClock clock;
    ScaffoldMessenger messenger { &clock };
    QQmlEngine engine;
};

TEST_F(MfaSettingsIntegration, EnrolThenWithdrawThroughTheWidget)
{
    const QString password = QStringLiteral("pw-123456");
    const QString phone = QStringLiteral("+15550007788");
    const QString email = stack->signUpVerified(QStringLiteral("widget"), password);
    const QString body
        = QStringLiteral("property MfaSettingsModel settingsModel\n"
                         "MfaSettingsWidget { anchors.fill: parent; model: window.settingsModel }");

    // Enrolment: the phone entry, Save, the code view, the six characters.
    {
        std::unique_ptr<MfaSettingsModel> model = makeModel();
        auto window
            = show(body, { { QStringLiteral("settingsModel"), QVariant::fromValue(model.get()) } });
        ASSERT_TRUE(window);
        QQuickItem *field = shown(*window, "mfaPhoneField");
        ASSERT_TRUE(field);
        ASSERT_EQ(field->property("text").toString(), u"+"_qs);
        shoot(*window, "mfa_phone_entry_en");
        click(*window, field);
        typeText(*window, phone.mid(1));
        click(*window, shown(*window, "mfaSaveButton"));
        ASSERT_TRUE(shown(*window, "mfaCodeView"));
        const MfaSettingsChallenge *challenge = model->cubit()->state().asChallenge();
        ASSERT_TRUE(challenge);
        EXPECT_EQ(challenge->phoneNumber, phone);
        QQuickItem *codeField = shown(*window, "mfaSettingsCodeField");
        ASSERT_TRUE(processEventsUntil([&] { return codeField->opacity() == 1.0; }));
        shoot(*window, "mfa_code_view_en");
        const QString code = LocalStack::get().verificationCode(challenge->sessionInfo);
        ASSERT_EQ(code.size(), 6);
        typeText(*window, code);
        ASSERT_TRUE(processEventsUntil([&] { return !stack->auth->currentUser(); }))
            << "not signed out after the code";
        EXPECT_EQ(signOut->count, 1);
    }

    // The next sign-in asks for the code; the settings then list the factor.
    FirebaseAuthFacade facade(stack->facadeDependencies(&clock));
    stack->signInWithCode(facade, email, password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(runToEnd(facade.mfaEnabled()));
    {
        std::unique_ptr<MfaSettingsModel> model = makeModel();
        auto window
            = show(body, { { QStringLiteral("settingsModel"), QVariant::fromValue(model.get()) } });
        ASSERT_TRUE(window);
        ASSERT_TRUE(shown(*window, "mfaEnabled"));
        const MfaSettingsLoaded *loaded = model->cubit()->state().asLoaded();
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->mfaInfo.size(), 1);
        EXPECT_TRUE(loaded->mfaInfo[0].phoneInfo.endsWith(u"7788"_qs))
            << loaded->mfaInfo[0].phoneInfo.toStdString();
        const QString id = loaded->mfaInfo[0].mfaEnrollmentId;
        shoot(*window, "mfa_enrolled_en");

        click(*window, shown(*window, ("mfaDisable:" + id.toStdString()).c_str()));
        QObject *dialog = window->findChild<QObject *>(QStringLiteral("mfaDisableDialog"));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(processEventsUntil([&] { return dialog->property("opened").toBool(); }));
        shoot(*window, "mfa_disable_dialog_en");
        QQuickItem *confirm = nullptr;
        for (QQuickItem *item : window->contentItem()->window()->findChildren<QQuickItem *>())
            if (item->objectName() == u"mfaDisableConfirm"_qs)
                confirm = item;
        click(*window, confirm);
        ASSERT_TRUE(processEventsUntil([&] { return !stack->auth->currentUser(); }))
            << "not signed out after the withdrawal";
    }

    // Without the factor the password alone signs in again.
    const AuthUserInfo user = runToEnd(facade.signInWithEmailAndPassword(email, password));
    EXPECT_FALSE(user.uid.isEmpty());
    EXPECT_FALSE(runToEnd(facade.mfaEnabled()));
}

TEST_F(MfaSettingsIntegration, TheLocalStackServesTheProductPictures)
{
    const QList<QUrl> pictures = productImageUrls();
    ASSERT_EQ(pictures.size(), kProductImageCount);
    for (const QUrl &url : pictures)
        EXPECT_EQ(url.toString().left(LocalStack::get().cloudUrl().toString().size()),
            LocalStack::get().cloudUrl().toString())
            << url.toString().toStdString();
    auto window = show(QStringLiteral("LoginWithProductInfo { anchors.fill: parent }"), {});
    ASSERT_TRUE(window);
    QQuickItem *view = shown(*window, "productPictures");
    ASSERT_TRUE(view);
    // The pictures are list delegates: they are found in the visual tree.
    std::function<int(QQuickItem *)> readyPictures = [&](QQuickItem *item) {
        int ready = item->inherits("QQuickImage") && item->property("status").toInt() == 1
            && item->property("source").toUrl().path().startsWith(u"/product_info/"_qs);
        for (QQuickItem *child : item->childItems())
            ready += readyPictures(child);
        return ready;
    };
    ASSERT_TRUE(processEventsUntil([&] { return readyPictures(view) >= 1; }))
        << "no product picture loaded";
    shoot(*window, "product_info");
}

} // namespace
} // namespace kestrane::authentication
