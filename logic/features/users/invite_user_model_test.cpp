/*
 * Drives the model through its public methods against a fake server and a messenger on a fake
 * clock, and checks what was sent, signalled and shown. Without a gate the fake's answer is
 * handled before send() returns, so results can be checked on the next line; with a gate the call
 * stays open until the test releases it. The fixture's models share one fake and one messenger, so
 * calls and notices add up within a test.
 */
#include "features/users/invite_user_model.h"

#include "async/clock.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/users/testing/fake_functions.h"
#include "generated/l10n/l10n.h"
#include "utils/testing/english_texts.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrane::users
{
namespace
{

using test_support::FakeFunctions;

class InviteUserModelTest : public ::testing::Test
{
protected:
    // Needed before any model is made, since the constructor already reads the texts, and the
    // tests compare with the English ones.
    static void SetUpTestSuite() { test_support::loadEnglishTexts(); }

    std::unique_ptr<InviteUserModel> make(bool external)
    {
        return std::make_unique<InviteUserModel>(QStringLiteral("p1"), QStringLiteral("Film"),
            external, functions, &messenger);
    }
    // Unpacks the nested permission map of one recorded call, counted from zero.
    QVariantMap permissionsSent(int call = 0) const
    {
        return functions->calls.at(call)
            .value(QStringLiteral("userInfo"))
            .toMap()
            .value(QStringLiteral("permissions"))
            .toMap();
    }

    std::shared_ptr<FakeFunctions> functions = std::make_shared<FakeFunctions>();
    // Declared before the messenger, which holds its address: members are made in this order and
    // destroyed in reverse.
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger { &clock };
};

TEST_F(InviteUserModelTest, SwitchesStartByTheExternalFlag)
{
    struct Case {
        bool external;
        // Whether the test turns "Dailies" on before sending.
        bool dailiesSwitchedOn;
        bool dailies;
        // The flag expected in the call, which is the opposite of the dailies value in each row.
        bool externalUser;
    } cases[] = {
        { false, false, true, false }, // from the users page, sent unchanged
        { true, false, false, true }, // from the bin editor, sent unchanged
        { true, true, true, false }, // from the bin editor with "Dailies" switched on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.external);
        // The fake is shared by the cases. Without clearing, the second case would find two names
        // and read the first case's arguments.
        functions->calls.clear();
        functions->names.clear();
        auto model = make(c.external);
        ASSERT_EQ(model->permissions().size(), 9);
        // Index 0 is the "Dailies" switch.
        if (c.dailiesSwitchedOn)
            model->setGiven(0, true);
        ASSERT_TRUE(model->send(QStringLiteral("Bo"), QStringLiteral("Berg"),
            QStringLiteral("Bo.Berg@Example.COM")));
        ASSERT_EQ(functions->names, QStringList { QStringLiteral("invite_user") });
        const QVariantMap args = functions->calls.first();
        const QVariantMap permissions = permissionsSent();
        // Nine keys also show that no two permissions have the same name, since a map would merge
        // them.
        EXPECT_EQ(permissions.keys().size(), 9);
        EXPECT_EQ(permissions.value(QStringLiteral("dailies")).toBool(), c.dailies);
        // Follows the starting flag alone: in the third case "Dailies" is sent as true while
        // "Uncircled" stays false.
        EXPECT_EQ(permissions.value(QStringLiteral("uncircled")).toBool(), !c.external);
        for (const char *off : { "metadata", "advancedVideoOptions", "hiddenTag", "comments",
                 "transfers", "download", "admin" })
            EXPECT_FALSE(permissions.value(QString::fromLatin1(off)).toBool()) << off;
        EXPECT_EQ(args.value(QStringLiteral("externalUser")).toBool(), c.externalUser);
        EXPECT_EQ(args.value(QStringLiteral("projectId")), QStringLiteral("p1"));
        EXPECT_EQ(args.value(QStringLiteral("projectName")), QStringLiteral("Film"));
        EXPECT_EQ(args.value(QStringLiteral("projectDemo")), false);
        // The address was typed with capitals and goes out in lower case.
        EXPECT_EQ(args.value(QStringLiteral("userInfo")).toMap().value(QStringLiteral("email")),
            QStringLiteral("bo.berg@example.com"));
    }
}

TEST_F(InviteUserModelTest, ChecksTheFields)
{
    auto model = make(false);
    EXPECT_EQ(model->firstNameError(QString()), u"Please enter a name");
    EXPECT_EQ(model->firstNameError(QStringLiteral("  ")), QString()) << "blanks are text";
    EXPECT_EQ(model->lastNameError(QString()), u"Please enter a last name");
    // Covers both kinds of local part and both kinds of domain, then texts that each break one
    // rule.
    struct Address {
        const char *text;
        bool valid;
    } addresses[] = {
        { "ann@example.com", true },
        { "Ann.Lee@Example.COM", true },
        { "ann@[10.0.0.1]", true },
        { "\"ann lee\"@example.com", true },
        { "ann@example", false }, // no dot in the domain
        { "ann@example.c", false }, // a single letter after the last dot
        { "ann.@example.com", false },
        { "ann@@example.com", false },
        { "ann lee@example.com", false },
        { "ann@example.com\n", false },
        { "", false },
    };
    for (const Address &a : addresses)
        EXPECT_EQ(isValidEmailAddress(QString::fromLatin1(a.text)), a.valid) << a.text;
    EXPECT_EQ(model->emailError(QStringLiteral("x")), u"Please enter valid email address");

    // The first call fails on the empty first name, the second on a domain without a dot.
    EXPECT_FALSE(model->send(QString(), QStringLiteral("B"), QStringLiteral("b@example.com")));
    EXPECT_FALSE(model->send(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("b@x")));
    EXPECT_TRUE(functions->calls.isEmpty()) << "nothing is sent for an invalid form";
    EXPECT_FALSE(model->sending());
}

TEST_F(InviteUserModelTest, SendingClosesWithTheIdAndSendsOnce)
{
    // Holds the answer back, so the state during the call can be observed.
    test_support::Gate gate;
    functions->gate = &gate;
    auto model = make(true);
    // Connected before the gate opens, otherwise the signal would be missed.
    QSignalSpy invited(model.get(), &InviteUserModel::invited);
    ASSERT_TRUE(model->send(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A@B.de")));
    EXPECT_TRUE(model->sending());
    EXPECT_EQ(messenger.text(), u"Sending invite to a@b.de");
    // The form is valid, so only the sending mark can stop this second call.
    model->send(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.de"));
    EXPECT_EQ(functions->calls.size(), 1) << "SEND while sending sends nothing";
    // Resumes the waiting coroutine, which emits the signal before this returns.
    gate.open();
    ASSERT_EQ(invited.count(), 1);
    // The id comes from the fake's default answer.
    EXPECT_EQ(invited.first().first().toString(), u"new-user");
}

TEST_F(InviteUserModelTest, AFailedSendKeepsTheDialogAndAsksBeforeLeaving)
{
    auto model = make(false);
    EXPECT_FALSE(model->mustAskBeforeLeaving()) << "untouched";
    functions->failure = true;
    QSignalSpy invited(model.get(), &InviteUserModel::invited);
    ASSERT_TRUE(model->send(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.de")));
    EXPECT_EQ(invited.count(), 0);
    // Already false here because the failure was handled inside send().
    EXPECT_FALSE(model->sending());
    // The notice about sending is still in front; the failure notice waits behind it and shows
    // once the first is hidden.
    messenger.hideCurrentSnackBar();
    EXPECT_EQ(messenger.text(), u"Could not invite user");
    // No edit was reported to this model, so the answer comes from the fields saved by send().
    EXPECT_TRUE(model->mustAskBeforeLeaving());
    // A wrong answer is a failure too.
    functions->failure = false;
    // A number in place of the text makes the model treat the answer as an error.
    functions->answer = { { QStringLiteral("userId"), 5 } };
    // Gets through to the server only because the first failure cleared the sending mark.
    model->send(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.de"));
    EXPECT_EQ(invited.count(), 0);

    // Each way of changing the dialog gets a fresh model, because the mark cannot be taken back.
    auto typed = make(false);
    typed->fieldEdited(QString());
    EXPECT_FALSE(typed->mustAskBeforeLeaving());
    typed->fieldEdited(QStringLiteral("a"));
    EXPECT_TRUE(typed->mustAskBeforeLeaving());
    auto switched = make(false);
    // Index 8 is the last switch, admin, which starts off for everyone.
    switched->setGiven(8, true);
    EXPECT_TRUE(switched->mustAskBeforeLeaving());
    EXPECT_TRUE(switched->permissions().at(8).given);
    // Puts the switch back to its starting value, which shows that the list is made anew.
    switched->resetPermissions();
    EXPECT_FALSE(switched->permissions().at(8).given);
}

// Needs no fixture, as the text is built from the given values without the language texts. The
// icon "movie" must not appear in it.
TEST(PermissionInfoTest, TextForm)
{
    const PermissionInfo info { Permission::dailies, QStringLiteral("Dailies"), QStringLiteral("D"),
        QStringLiteral("movie"), true };
    EXPECT_EQ(info.toString(),
        u"PermissionInfo{permission: Permission.dailies, name: Dailies, description: D, given: "
        u"true}");
}

} // namespace
} // namespace kestrane::users
