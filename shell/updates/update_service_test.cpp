// The update check against a feed served over HTTP on 127.0.0.1.

#include "updates/update_service.h"

#include "async/testing/run_to_end.h"
#include "config/settings.h"

#include <QCoroTask>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace kestrane;
using namespace kestrane::shell::updates;
using Event = embedding::IUpdateService::Event;
using EventKind = embedding::IUpdateService::EventKind;

namespace
{

// The versions are deliberately out of order, so taking the first or last match would fail. For a
// program at 1.1.0 the answer is 1.2.0 with no extra channel, 1.3.0 with beta and 2.0.0 with alpha
// as well.
const QByteArray kFeed = R"({"items": [
    {"version": "1.0.0", "channel": "", "url": "https://example.invalid/1.0.0.zip"},
    {"version": "1.1.0", "url": "https://example.invalid/1.1.0.zip"},
    {"version": "1.3.0", "channel": "beta", "url": "https://example.invalid/1.3.0.zip"},
    {"version": "1.2.0", "channel": "", "url": "https://example.invalid/1.2.0.zip"},
    {"version": "2.0.0", "channel": "alpha", "url": "https://example.invalid/2.0.0.zip"}
]})";

// A feed server on 127.0.0.1 that answers the document set for each path.
class FeedServer
{
public:
    // The route handler captures this, so a FeedServer must stay at the address where it was
    // built.
    FeedServer()
    {
        server.route(QStringLiteral("/<arg>"), [this](const QString &name) {
            ++requests;
            // The one path that answers with an HTTP error status, which check sees as a reply
            // error before it reads a body.
            if (name == QStringLiteral("broken"))
                return QHttpServerResponse(QHttpServerResponse::StatusCode::InternalServerError);
            // A name with no document gets an empty body with a success status, so a mistyped name
            // shows up as a feed that does not parse, not as a network error.
            return QHttpServerResponse(
                QByteArrayLiteral("application/json"), documents.value(name));
        });
        // Port 0 lets the system pick a free port, so parallel test runs do not collide. The
        // result stays 0 when listening fails, which SetUp checks.
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
    }

    QHttpServer server;
    QHash<QString, QByteArray> documents;
    quint16 port = 0;
    // Counts requests on every path, including broken, so tests can prove that a check did or did
    // not reach the network.
    int requests = 0;
};

class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Overrides are shared by the whole process; they are cleared before and after each test
        // so that one test's feed address does not reach the next.
        config::clearOverrides();
        ASSERT_NE(feed.port, 0);
        feed.documents.insert(QStringLiteral("feed.json"), kFeed);
        service->addEventHandler([this](const Event &e) { events.push_back(e); });
    }
    void TearDown() override { config::clearOverrides(); }

    // Blocks until the coroutine has ended, so events and feed.requests are final when it returns.
    std::optional<FeedItem> check() { return test_support::runToEnd(service->check()); }

    FeedServer feed;
    std::shared_ptr<UpdateService> service = UpdateService::create(QStringLiteral("1.1.0"));
    std::vector<Event> events;
};

} // namespace

TEST_F(UpdateCheck, ReportsTheNewestUpdateOnTheAllowedChannels)
{
    struct Case {
        const char *name;
        QString current;
        QStringList channels;
        QString expected; // empty: no update
    };
    // The last two rows cover the strict comparison: 1.2.0 is not above itself, and 3.0 is above
    // both 1.2.0 and the beta 1.3.0.
    const Case cases[] = {
        { "default channel only", QStringLiteral("1.1.0"), {}, QStringLiteral("1.2.0") },
        { "beta allowed", QStringLiteral("1.1.0"), { QStringLiteral("beta") },
            QStringLiteral("1.3.0") },
        { "two channels", QStringLiteral("1.1.0"),
            { QStringLiteral("beta"), QStringLiteral("alpha") }, QStringLiteral("2.0.0") },
        { "up to date", QStringLiteral("1.2.0"), {}, QString() },
        { "newer than the feed", QStringLiteral("3.0"), { QStringLiteral("beta") }, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The current version is fixed at construction, so each row needs its own updater; the
        // fixture's service stays unused here.
        auto updater = UpdateService::create(c.current);
        std::vector<Event> seen;
        updater->addEventHandler([&](const Event &e) { seen.push_back(e); });
        updater->setFeedUrl(feed.url(QStringLiteral("feed.json")));
        updater->setAllowedChannels(c.channels);
        const auto found = test_support::runToEnd(updater->check());
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(found.has_value());
            EXPECT_TRUE(seen.empty());
        } else {
            // The result and the event are checked separately, because check returns the item to
            // its caller and also reports it to the handlers.
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->version.toString(), c.expected);
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].kind, EventKind::ValidUpdateFound);
            EXPECT_EQ(seen[0].version, c.expected);
        }
    }
}

TEST_F(UpdateCheck, TheFeedAddressIsASettingUntilTheLogicSetsOne)
{
    EXPECT_TRUE(service->feedUrl().isEmpty()) << "no feed in the default build";
    EXPECT_FALSE(check().has_value());
    EXPECT_EQ(feed.requests, 0) << "no feed, no request";

    config::setOverride(QStringLiteral("updates.feedUrl"), feed.url(QStringLiteral("feed.json")));
    ASSERT_TRUE(check().has_value());
    EXPECT_EQ(feed.requests, 1);

    feed.documents.insert(QStringLiteral("other.json"), R"({"items": []})");
    // An address set on the service wins over the override made above. Its empty item list is a
    // valid feed, so the outcome is no update, not an error.
    service->setFeedUrl(feed.url(QStringLiteral("other.json")));
    EXPECT_FALSE(check().has_value());
    service->setFeedUrl(QString()); // cleared: the setting applies again
    EXPECT_EQ(service->feedUrl().toString(), feed.url(QStringLiteral("feed.json")));
    EXPECT_TRUE(check().has_value());
    // One event from the first check of feed.json and one from the last; the check of other.json
    // in between adds none.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(UpdateCheck, FailuresYieldNoUpdateAndNoEvent)
{
    feed.documents.insert(QStringLiteral("html"), "<html>not a feed</html>");
    feed.documents.insert(QStringLiteral("noitems"), R"({"releases": []})");
    // Each address fails at a different stage: an HTTP error status, a body that is not JSON, JSON
    // without the items list, a scheme other than HTTP, a refused connection and text that is no
    // valid URL.
    const QString bad[] = {
        feed.url(QStringLiteral("broken")),
        feed.url(QStringLiteral("html")),
        feed.url(QStringLiteral("noitems")),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("http://127.0.0.1:1/feed.json"), // nobody listens
        QStringLiteral("not an address"),
    };
    for (const QString &url : bad) {
        SCOPED_TRACE(url.toStdString());
        service->setFeedUrl(url);
        EXPECT_FALSE(check().has_value());
    }
    EXPECT_TRUE(events.empty());
    // Shows that the flag is cleared on the failing paths too; if it stayed set, checkForUpdates
    // would refuse every later check.
    EXPECT_FALSE(service->isChecking());
}

TEST_F(UpdateCheck, CheckForUpdatesRunsInTheBackgroundAndRemovedHandlersHearNothing)
{
    service->setFeedUrl(feed.url(QStringLiteral("feed.json")));
    std::vector<Event> second;
    const int token = service->addEventHandler([&](const Event &e) { second.push_back(e); });
    service->checkForUpdates();
    // Holds right after the call because the task runs up to its first suspension, past the point
    // where m_checking is set, before checkForUpdates returns.
    EXPECT_TRUE(service->isChecking());
    service->checkForUpdates(); // ignored while the first runs
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !service->isChecking(); }));
    // A single request proves that the second call was dropped and not queued.
    EXPECT_EQ(feed.requests, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].version, QStringLiteral("1.2.0"));
    EXPECT_EQ(second.size(), 1u);

    service->removeEventHandler(token);
    service->checkForUpdates();
    ASSERT_TRUE(test_support::processEventsUntil([&] { return !service->isChecking(); }));
    EXPECT_EQ(events.size(), 2u);
    // The removed handler keeps its one event from the first check, while the fixture's handler
    // has received a second.
    EXPECT_EQ(second.size(), 1u);
}

TEST(ParseFeed, SkipsMalformedItemsAndRejectsWhatIsNotAFeed)
{
    // Three of the eight entries survive: the first, the bare "1.2" and the one with a null
    // channel. The others fail on a numeric or missing version, a suffix after the version, a
    // numeric channel, or being a string instead of an object.
    const QByteArray document = R"({"items": [
        {"version": "1.2.0", "channel": "beta", "url": "https://example.invalid/a.zip"},
        {"version": "1.2"},
        {"version": 3},
        {"channel": "beta"},
        {"version": "1.2.0-rc1"},
        {"version": "1.4.0", "channel": 7},
        "1.5.0",
        {"version": "1.6.0", "channel": null}
    ]})";
    const std::vector<FeedItem> items = parseFeed(document);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].version, QVersionNumber(1, 2, 0));
    EXPECT_EQ(items[0].channel, QStringLiteral("beta"));
    EXPECT_EQ(items[0].url, QUrl(QStringLiteral("https://example.invalid/a.zip")));
    // A two-part version is accepted and keeps two segments; it is not padded to 1.2.0.
    EXPECT_EQ(items[1].version, QVersionNumber(1, 2));
    EXPECT_EQ(items[1].channel, QString());
    EXPECT_EQ(items[2].version, QVersionNumber(1, 6, 0));

    // In turn: an array at the top level, truncated JSON, an items value that is an object, and
    // empty input.
    for (const QByteArray &bad :
        { QByteArray("[]"), QByteArray("{"), QByteArray(R"({"items": {}})"), QByteArray() }) {
        EXPECT_THROW(parseFeed(bad), FeedError) << bad.toStdString();
    }
}

// As text "1.10" sorts before "1.9"; by segments 10 is greater than 9, so 1.10 must win.
TEST(NewestUpdate, ComparesVersionsNumerically)
{
    const std::vector<FeedItem> items = {
        { QVersionNumber(1, 9), QString(), {} },
        { QVersionNumber(1, 10), QString(), {} },
        { QVersionNumber(1, 11), QStringLiteral("beta"), {} },
    };
    EXPECT_EQ(newestUpdate(items, QVersionNumber(1, 2), {})->version, QVersionNumber(1, 10));
    EXPECT_EQ(newestUpdate(items, QVersionNumber(1, 2), { QStringLiteral("beta") })->version,
        QVersionNumber(1, 11));
    // An equal version is no update, and 1.11 does not count because beta is not allowed in this
    // call.
    EXPECT_FALSE(newestUpdate(items, QVersionNumber(1, 10), {}).has_value());
    EXPECT_FALSE(newestUpdate({}, QVersionNumber(1, 0), {}).has_value());
}
