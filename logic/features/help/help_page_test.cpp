#include "features/help/help_page_model.h"

#include "async/clock.h"
#include "async/testing/case_name.h"
#include "async/testing/task_result.h"
#include "features/authentication/scaffold_messenger.h"
#include "features/help/log_tail.h"
#include "features/help/secret_redaction.h"
#include "features/help/support_ticket_sender.h"
#include "features/help/url_launcher.h"
#include "features/navigation/testing/gate.h"
#include "features/navigation/testing/recording_services.h"
#include "logging/logger.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrane;
using help::HelpPageModel;

namespace
{

// ---- The tail of the log

TEST(LogTail, KeepsTheLastCharactersOfTheText)
{
    const QString exact(help::kSupportLogCharacters, QLatin1Char('a'));
    EXPECT_EQ(help::lastCharacters(exact, help::kSupportLogCharacters).size(), exact.size());

    QString longer(9'000'000, QLatin1Char('a'));
    longer[611'391] = QLatin1Char('x'); // the last character left out
    longer[611'392] = QLatin1Char('y'); // the first one sent
    const QString tail = help::lastCharacters(longer, help::kSupportLogCharacters);
    EXPECT_EQ(tail.size(), help::kSupportLogCharacters);
    EXPECT_EQ(tail.front(), QLatin1Char('y'));
    EXPECT_EQ(tail, QStringView(longer).mid(611'392));
}

struct TempFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("KESTRANE.log"));
    void write(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

// Reading only the end of the file gives what decoding the whole file and cutting gives, wherever
// the cut falls: inside two-, three- and four-byte characters and among invalid bytes.
TEST(LogTail, ReadingTheEndOfTheFileEqualsDecodingAllOfIt)
{
    const QByteArray pieces[] = {
        QByteArray("INFO | plain ascii line\n"),
        QByteArray("caf\xc3\xa9 na\xc3\xafve \xc3\xbc"), // two bytes
        QByteArray("\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"), // three bytes
        QByteArray("\xf0\x9f\x98\x80\xf0\x9f\x8e\xac"), // four bytes, surrogate pairs
        QByteArray("bad \x80\x80\xbf\xff\xfe bytes \xe6\x97 cut"), // invalid and cut sequences
    };
    TempFile file;
    QByteArray content;
    for (int round = 0; round < 40; ++round)
        content += pieces[round % std::size(pieces)];
    for (qsizetype max : { 1, 2, 3, 5, 8, 13, 40, 120, 1000 }) {
        for (qsizetype cut = 0; cut < 64; ++cut) {
            const QByteArray bytes = content.left(content.size() - cut);
            file.write(bytes);
            const QString whole = QString::fromUtf8(bytes);
            EXPECT_EQ(help::readLogTail(file.path, max), help::lastCharacters(whole, max))
                << "max " << max << ", cut " << cut;
        }
    }
}

TEST(LogTail, AMissingFileCannotBeRead)
{
    TempFile file;
    EXPECT_THROW(help::readLogTail(file.path), help::LogReadError);
    file.write(QByteArray());
    EXPECT_EQ(help::readLogTail(file.path), QString());
}

// ---- Secrets

struct RedactionCase {
    const char *name;
    const char *text;
    const char *expected;
};

void PrintTo(const RedactionCase &c, std::ostream *os)
{
    *os << c.name;
}

class RedactionTest : public ::testing::TestWithParam<RedactionCase>
{
};

TEST_P(RedactionTest, ReplacesSecretsAndKeepsTheRest)
{
    const RedactionCase &c = GetParam();
    EXPECT_EQ(help::redactSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Texts, RedactionTest,
    ::testing::Values(
        RedactionCase { "ordinary records stay",
            "2024-05-03 14:22:01.123 | INFO | Setting project id: p-42 | CurrentProject",
            "2024-05-03 14:22:01.123 | INFO | Setting project id: p-42 | CurrentProject" },
        RedactionCase { "words that only contain a name", "3 tokens left, keyframes at 24 fps",
            "3 tokens left, keyframes at 24 fps" },
        RedactionCase { "id token",
            "signed in with eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2lnbmF0dXJl now",
            "signed in with [REDACTED] now" },
        RedactionCase { "bearer header", "authorization: Bearer ya29.a0AfH6SMB-x_y",
            "authorization: Bearer [REDACTED]" },
        RedactionCase { "bearer in a text", "sent Bearer abc.def-ghi to the server",
            "sent Bearer [REDACTED] to the server" },
        RedactionCase { "signed storage address",
            "GET https://storage.example.com/b/o/clip.mp4?X-Goog-Algorithm=GOOG4-RSA-SHA256"
            "&X-Goog-Credential=svc%40p.iam&X-Goog-Expires=900&X-Goog-Signature=9f3a0b failed",
            "GET https://storage.example.com/b/o/clip.mp4?X-Goog-Algorithm=GOOG4-RSA-SHA256"
            "&X-Goog-Credential=[REDACTED]&X-Goog-Expires=900&X-Goog-Signature=[REDACTED] failed" },
        RedactionCase { "download token and api key in addresses",
            "https://h/v0/b/x/o/a.jpg?alt=media&token=1b2c-3d4e and "
            "https://identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=k123",
            "https://h/v0/b/x/o/a.jpg?alt=media&token=[REDACTED] and "
            "https://identitytoolkit.googleapis.com/v1/"
            "accounts:signInWithPassword?key=[REDACTED]" },
        RedactionCase { "JSON body",
            R"({"email":"a@b.c","password":"p@ss \"w\"","returnSecureToken":true,"idToken": "t1"})",
            R"({"email":"a@b.c","password":"[REDACTED]","returnSecureToken":true,"idToken": "[REDACTED]"})" },
        RedactionCase { "text form of a record", "Credentials{email: a@b.c, password: hunter2}",
            "Credentials{email: a@b.c, password: [REDACTED]}" },
        RedactionCase { "key value pairs", "refresh_token=AMf-vBx secret: s3 pwd=x",
            "refresh_token=[REDACTED] secret: [REDACTED] pwd=[REDACTED]" },
        RedactionCase { "cloud api key", "options: AIzaSyA1234567890abcdefghijklmnopqrstuv end",
            "options: [REDACTED] end" }),
    test_support::CaseName());

// ---- Addresses

TEST(HelpAddresses, DocumentationIsOnTheWebSiteOverHttps)
{
    EXPECT_EQ(help::documentationUrl().toString(), QStringLiteral("https://kestrane.com/docs"));
    EXPECT_EQ(
        help::httpsUrl(QStringLiteral("docs.example.org"), QStringLiteral("/docs")).toString(),
        QStringLiteral("https://docs.example.org/docs"));
    for (const char *host :
        { "", "evil.example/x?", "user@host", "host:8080", "a b", "-bad.example" })
        EXPECT_FALSE(help::httpsUrl(QString::fromLatin1(host), QStringLiteral("/docs")).isValid())
            << host;
}

// ---- The send

struct CapturingAppender : logging::Appender {
    std::vector<logging::LogRecord> records;
    void append(const logging::LogRecord &record) override { records.push_back(record); }
};

// Each call waits at the gate, then fails while failures are left, else succeeds.
struct FakeTicketSender : help::ISupportTicketSender {
    test_support::Gate gate;
    bool waitAtGate = false;
    int failures = 0;
    bool programFault = false;
    QList<QVariantMap> requests;

    QCoro::Task<void> createSupportTicket(const QVariantMap &request) override
    {
        requests.append(request);
        if (waitAtGate)
            co_await gate.pass();
        if (programFault)
            throw std::logic_error("a fault of the program");
        if (failures > 0) {
            --failures;
            throw std::runtime_error("functions/unavailable: the service is unavailable");
        }
    }
};

struct Notice {
    QString text;
    int durationMs;
};

// Every notice asked of the messenger: the one shown, then those waiting behind it (the clock
// does not move, so none has gone yet).
QList<Notice> noticesOf(const authentication::ScaffoldMessenger &messenger)
{
    QList<Notice> all;
    const auto add = [&all](const authentication::ScaffoldMessenger::Notice &n) {
        all.append({ n.text, int(n.duration.count()) });
    };
    if (messenger.current())
        add(*messenger.current());
    for (const auto &n : messenger.queue())
        add(n);
    return all;
}

struct HelpPageFixture : ::testing::Test {
    TempFile logFile;
    std::shared_ptr<FakeTicketSender> sender = std::make_shared<FakeTicketSender>();
    std::shared_ptr<test_support::EventLog> log = std::make_shared<test_support::EventLog>();
    std::shared_ptr<test_support::RecordingNavigator> navigator
        = std::make_shared<test_support::RecordingNavigator>(log);
    std::shared_ptr<CapturingAppender> appender = std::make_shared<CapturingAppender>();
    async::FakeClock clock;
    authentication::ScaffoldMessenger messenger { &clock };
    std::unique_ptr<HelpPageModel> page;

    void SetUp() override
    {
        logging::Logger::root().addAppender(appender);
        logFile.write("2024-05-03 14:22:01.123 | INFO | Starting app version 1.0.0 (1) | \n"
                      "2024-05-03 14:22:02.456 | INFO | token=abc123 | HelpPage\n");
        page = std::make_unique<HelpPageModel>(HelpPageModel::Sources {
            sender, navigator, [this] { return logFile.path; }, [](const QUrl &) {}, &messenger });
    }
    QList<Notice> notices() const { return noticesOf(messenger); }
    void TearDown() override { logging::Logger::root().removeAppender(appender); }

    int warningsOnHelpPage() const
    {
        return int(
            std::count_if(appender->records.begin(), appender->records.end(), [](const auto &r) {
                return r.level == logging::Level::Warning
                    && r.loggerName == QStringLiteral("HelpPage");
            }));
    }
};

TEST_F(HelpPageFixture, ASuccessfulSendThanksClosesThePageAndCarriesTheRedactedLogTail)
{
    auto send = page->sendRequest(QStringLiteral("The player stutters"));
    test_support::resultOf(send);
    ASSERT_EQ(sender->requests.size(), 1);
    const QVariantMap request = sender->requests.front();
    EXPECT_EQ(request.keys(), (QStringList { QStringLiteral("logs"), QStringLiteral("message") }));
    EXPECT_EQ(
        request.value(QStringLiteral("message")).toString(), QStringLiteral("The player stutters"));
    const QString logs = request.value(QStringLiteral("logs")).toString();
    EXPECT_TRUE(logs.startsWith(QLatin1String("2024-05-03 14:22:01.123 | INFO | Starting app")));
    EXPECT_TRUE(logs.contains(QLatin1String("token=[REDACTED]")));
    EXPECT_FALSE(logs.contains(QLatin1String("abc123")));

    EXPECT_TRUE(page->sending());
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0].text,
        QStringLiteral("Thank you for your request. We will get back to you shortly."));
    EXPECT_EQ(notices()[0].durationMs, 4000);
    EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") }));

    // The notice belongs to the window's messenger: it stays when the page goes, for its time.
    page.reset();
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_TRUE(messenger.showing());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(messenger.showing());
}

struct RetryCase {
    int failures;
    int calls;
    bool thanked;
};

void PrintTo(const RetryCase &c, std::ostream *os)
{
    *os << c.failures << " failures";
}

class HelpPageRetryTest : public HelpPageFixture, public ::testing::WithParamInterface<RetryCase>
{
};

TEST_P(HelpPageRetryTest, RetriesAFailedCallUpToThreeTimes)
{
    const RetryCase c = GetParam();
    sender->failures = c.failures;
    auto send = page->sendRequest(QString()); // an empty request is sent as it is
    test_support::resultOf(send);
    EXPECT_EQ(sender->requests.size(), c.calls);
    EXPECT_EQ(sender->requests.front().value(QStringLiteral("message")).toString(), QString());
    EXPECT_EQ(page->attempts(), std::min(c.failures, 3));
    EXPECT_EQ(warningsOnHelpPage(), std::min(c.failures, 3));
    ASSERT_EQ(notices().size(), 1); // one notice, at the end
    if (c.thanked) {
        EXPECT_EQ(notices()[0].durationMs, 4000);
        EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") }));
    } else {
        EXPECT_EQ(notices()[0].text,
            QStringLiteral(
                "Message could not be sent. Please send an email to support@kestrane.com"));
        EXPECT_EQ(notices()[0].durationMs, 15000);
        EXPECT_TRUE(log->events.isEmpty()); // the page stays
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, HelpPageRetryTest,
    ::testing::Values(RetryCase { 0, 1, true }, RetryCase { 1, 2, true }, RetryCase { 2, 3, true },
        RetryCase { 3, 3, false }, RetryCase { 5, 3, false }));

TEST_F(HelpPageFixture, AfterThreeFailuresASendMakesNoCallAndFailsAtOnce)
{
    sender->failures = 3;
    auto first = page->sendRequest(QStringLiteral("a"));
    test_support::resultOf(first);
    auto second = page->sendRequest(QStringLiteral("b"));
    test_support::resultOf(second);
    EXPECT_EQ(sender->requests.size(), 3);
    ASSERT_EQ(notices().size(), 2);
    EXPECT_EQ(notices()[1].durationMs, 15000);
}

TEST_F(HelpPageFixture, AnUnreadableLogEndsTheSendBeforeAnythingIsSentAndSaysWhy)
{
    QFile::remove(logFile.path);
    test_support::SignalCount sendingChanged(page.get(), &HelpPageModel::sendingChanged);
    auto send = page->sendRequest(QStringLiteral("hello"));
    EXPECT_THROW(test_support::resultOf(send), help::LogReadError); // on to the error guard
    EXPECT_FALSE(page->sending());
    EXPECT_EQ(sendingChanged.count(), 0);
    EXPECT_TRUE(sender->requests.isEmpty());
    EXPECT_TRUE(log->events.isEmpty()); // the page stays
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0].text,
        QStringLiteral("Your request was not sent. Cannot read the log file ") + logFile.path
            + QStringLiteral(": No such file or directory"));
    EXPECT_EQ(notices()[0].durationMs, 15000);
}

TEST_F(HelpPageFixture, AFaultOfTheProgramIsNotRetriedButGoesToTheErrorGuard)
{
    sender->programFault = true;
    auto send = page->sendRequest(QStringLiteral("hello"));
    EXPECT_THROW(test_support::resultOf(send), std::logic_error);
    EXPECT_EQ(sender->requests.size(), 1);
    EXPECT_EQ(page->attempts(), 0);
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(HelpPageFixture, LeavingThePageDuringASuccessfulCallShowsNothing)
{
    sender->waitAtGate = true;
    auto send = page->sendRequest(QStringLiteral("hello"));
    EXPECT_TRUE(page->sending());
    page.reset();
    sender->gate.open();
    test_support::resultOf(send);
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(log->events.isEmpty());
}

TEST_F(HelpPageFixture, LeavingThePageDuringAFailingCallStopsAtTheNextAttempt)
{
    sender->waitAtGate = true;
    sender->failures = 3;
    auto send = page->sendRequest(QStringLiteral("hello"));
    page.reset();
    sender->gate.open();
    test_support::resultOf(send);
    EXPECT_EQ(sender->requests.size(), 1);
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(HelpPageFixture, TwoPressesRunSideBySideOnOneCounter)
{
    sender->waitAtGate = true;
    sender->failures = 4;
    auto first = page->sendRequest(QStringLiteral("a"));
    auto second = page->sendRequest(QStringLiteral("b"));
    EXPECT_EQ(sender->gate.waiting(), 2);
    while (sender->gate.waiting() > 0)
        sender->gate.open();
    test_support::resultOf(first);
    test_support::resultOf(second);
    // Both sends count their failures on the one counter: the third ends the first send, the
    // fourth the second.
    EXPECT_EQ(page->attempts(), 4);
    EXPECT_EQ(sender->requests.size(), 4);
    EXPECT_EQ(notices().size(), 2);
}

TEST_F(HelpPageFixture, WithoutASenderEveryAttemptFails)
{
    HelpPageModel unwired(HelpPageModel::Sources {
        nullptr, navigator, [this] { return logFile.path; }, {}, &messenger });
    auto send = unwired.sendRequest(QStringLiteral("hello"));
    test_support::resultOf(send);
    EXPECT_EQ(unwired.attempts(), 3);
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0].durationMs, 15000);
}

// Whatever the server function answers, the call has succeeded: the page thanks and closes.
TEST_F(HelpPageFixture, AnyAnswerOfTheServerFunctionEndsTheRequest)
{
    const QVariant answers[] = { QStringLiteral("ticket 17"),
        QVariantMap { { QStringLiteral("id"), 17 } }, QVariantList { 1, 2 }, 17, true, QVariant() };
    for (const QVariant &answer : answers) {
        SCOPED_TRACE(answer.isValid() ? answer.typeName() : "nothing");
        QString calledName;
        QVariantMap calledWith;
        auto callable = std::make_shared<help::CallableSupportTicketSender>(
            [&](const QString &name, const QVariantMap &arguments) -> QCoro::Task<QVariant> {
                calledName = name;
                calledWith = arguments;
                co_return answer;
            });
        log->events.clear();
        authentication::ScaffoldMessenger notices { &clock };
        HelpPageModel help(HelpPageModel::Sources {
            callable, navigator, [this] { return logFile.path; }, {}, &notices });
        auto send = help.sendRequest(QStringLiteral("m"));
        EXPECT_NO_THROW(test_support::resultOf(send));
        EXPECT_EQ(calledName, QStringLiteral("create_support_ticket"));
        EXPECT_EQ(calledWith.value(QStringLiteral("message")).toString(), QStringLiteral("m"));
        EXPECT_EQ(help.attempts(), 0);
        ASSERT_EQ(noticesOf(notices).size(), 1);
        EXPECT_EQ(noticesOf(notices)[0].text, help::kThankYouNotice);
        EXPECT_EQ(log->events, (QStringList { QStringLiteral("go:/") })) << "the page closed";
    }
}

} // namespace
