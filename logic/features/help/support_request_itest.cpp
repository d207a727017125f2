// The support request against kestrane-cloud's "create_support_ticket": what arrives on the server
// is the request text and the redacted tail of the log.
#include "features/authentication/scaffold_messenger.h"
#include "features/help/help_page_model.h"
#include "features/help/support_ticket_sender.h"

#include "async/clock.h"
#include "async/testing/run_to_end.h"

#include "firebase/core/testing/local_stack.h"
#include "firebase/functions/testing/cloud_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;
using kestrane::test_support::LocalStack;
using kestrane::test_support::runToEnd;

namespace
{

class SupportRequestItest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRANE_REQUIRE_LOCAL_STACK();
        cloud.emplace();

        logPath = logDir.filePath(QStringLiteral("KESTRANE.log"));
        QFile log(logPath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("2024-05-03 14:22:01.123 | INFO | Starting app version 1.0.0 (1) | \n"
                  "2024-05-03 14:22:02.000 | INFO | GET https://h/v0/b/x/o/c.mp4?alt=media&token="
                  "5f2e-77aa | Storage\n");
    }

    // The tickets kestrane-cloud has kept, newest last.
    QList<QJsonObject> tickets() const
    {
        const QString stateDir = QFileInfo(qEnvironmentVariable("KESTRANE_LOCAL_STACK_ENV")).path();
        QDir support(stateDir + QStringLiteral("/cloud/support"));
        QList<QJsonObject> out;
        for (const QFileInfo &file :
            support.entryInfoList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly))
                out.append(QJsonDocument::fromJson(f.readAll()).object());
        }
        return out;
    }

    std::unique_ptr<help::HelpPageModel> page()
    {
        auto sender = std::make_shared<help::CallableSupportTicketSender>(help::functionsCall(
            [this]() -> firebase::FirebaseFunctions & { return *cloud->functions; }));
        return std::make_unique<help::HelpPageModel>(help::HelpPageModel::Sources {
            sender, nullptr, [this] { return logPath; }, {}, &messenger });
    }

    // The texts of the notices asked for (the clock stands still, so none has gone).
    QStringList notices() const
    {
        QStringList texts;
        if (messenger.current())
            texts.append(messenger.current()->text);
        for (const auto &notice : messenger.queue())
            texts.append(notice.text);
        return texts;
    }

    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger { &clock };

    std::optional<test_support::CloudSession> cloud;
    QTemporaryDir logDir;
    QString logPath;
};

TEST_F(SupportRequestItest, ASignedInUsersRequestArrivesWithTheRedactedLog)
{
    const QString email = LocalStack::uniqueEmail(QStringLiteral("help"));
    ASSERT_EQ(LocalStack::get().signUp(email, QStringLiteral("secret-pass-1")).status, 200);
    runToEnd(cloud->auth->signInWithEmailAndPassword(email, QStringLiteral("secret-pass-1")));

    auto model = page();
    const QString message = QStringLiteral("Day 12 does not play (") + email + QLatin1Char(')');
    runToEnd(model->sendRequest(message));
    EXPECT_EQ(notices(), QStringList { help::kThankYouNotice });
    EXPECT_EQ(model->attempts(), 0);

    const QList<QJsonObject> kept = tickets();
    const auto mine = std::find_if(kept.begin(), kept.end(),
        [&](const QJsonObject &t) { return t.value(u"message"_qs).toString() == message; });
    ASSERT_NE(mine, kept.end());
    EXPECT_EQ(mine->value(u"email"_qs).toString(), email);
    const QString logs = mine->value(u"logs"_qs).toString();
    EXPECT_TRUE(logs.startsWith(QLatin1String("2024-05-03 14:22:01.123 | INFO | Starting app")));
    EXPECT_TRUE(logs.contains(QLatin1String("token=[REDACTED]")));
    EXPECT_FALSE(logs.contains(QLatin1String("5f2e-77aa")));
}

TEST_F(SupportRequestItest, WithoutASignInEveryAttemptIsRefusedAndTheAddressIsShown)
{
    auto model = page();
    runToEnd(model->sendRequest(QStringLiteral("hello")));
    EXPECT_EQ(model->attempts(), 3);
    ASSERT_EQ(notices().size(), 1);
    EXPECT_TRUE(notices()[0].startsWith(help::kFailureNoticePrefix));
}

} // namespace
