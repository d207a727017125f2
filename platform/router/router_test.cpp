/*
 * Checks the router by building one over a small route table, driving it with go, push, pop and
 * refresh, and reading back pages, location, state and signals. The builders put the route's name
 * into the page's properties, and names() turns a stack into a list of those names, so whole
 * stacks compare as text. Constructing a router already navigates to its initial location, so
 * redirects, builders and the refresh source have to be in the options first, and a spy attached
 * afterwards misses that navigation. No event loop runs: results are expected as soon as a call
 * returns.
 */
#include "router/router.h"

#include "async/testing/texts.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kestrane::router;
using kestrane::test_support::texts;

namespace
{

// Path parameters are inserted after the name, so a parameter called "name" would replace it and
// mislead names(). The routes of table() use projectId, binId and clipId.
Page pageNamed(const RouterState &s)
{
    Page p;
    p.component = QUrl(QStringLiteral("qrc:/") + s.name);
    p.properties = { { QStringLiteral("name"), s.name } };
    for (auto it = s.pathParameters.cbegin(); it != s.pathParameters.cend(); ++it)
        p.properties.insert(it.key(), it.value());
    return p;
}

// Children are written without a leading slash, because their paths continue the parent's. A test
// that needs another builder or a redirect sets it on the finished route.
Route route(const char *path, const char *name, std::vector<Route> children = {})
{
    Route r;
    r.path = QString::fromLatin1(path);
    r.name = QString::fromLatin1(name);
    r.builder = pageNamed;
    r.routes = std::move(children);
    return r;
}

// The order counts, since tests change routes by index: routes[1] is home, routes[1].routes[1] the
// bin and routes[1].routes[1].routes[0] the clip in it. The bin's pattern takes four segments at
// once, so /projects/p1 matches neither it nor "projects" with its one child "create".
std::vector<Route> table()
{
    return {
        route("/splash", "splash"),
        route("/", "home",
            { route("projects", "projects", { route("create", "create") }),
                route("projects/:projectId/bins/:binId", "bin",
                    { route("clips/:clipId", "binClip") }) }),
        route("/login", "login"),
    };
}

// The options over table() that start at the location.
Router::Options optionsAt(const QString &location)
{
    Router::Options o;
    o.routes = table();
    o.initialLocation = location;
    return o;
}

// A page without a "name" property gives an empty string rather than being left out, so the list
// is as long as the stack.
QStringList names(const Router &r)
{
    QStringList out;
    for (const Page &p : r.pages())
        out << p.properties.value(QStringLiteral("name")).toString();
    return out;
}

Page errorPage(const RouterState &s)
{
    Page p;
    p.properties = { { QStringLiteral("name"), QStringLiteral("error") },
        { QStringLiteral("errorText"), s.error } };
    return p;
}

} // namespace

// The expected key is the matched path with its real values and without the query:
// /projects/p1/bins/b1/clips/c1?x=1 gives /projects/p1/bins/b1/clips/c1. A location that matches
// nothing has an empty key and the error page alone, without home under it.
TEST(Router, MatchesNestedRoutesIntoPageStacks)
{
    struct Case {
        const char *location;
        QStringList stack;
        QString key;
    } cases[] = {
        { "/", { QStringLiteral("home") }, QStringLiteral("/") },
        { "/login", { QStringLiteral("login") }, QStringLiteral("/login") },
        { "/projects", { QStringLiteral("home"), QStringLiteral("projects") },
            QStringLiteral("/projects") },
        { "/projects/create",
            { QStringLiteral("home"), QStringLiteral("projects"), QStringLiteral("create") },
            QStringLiteral("/projects/create") },
        { "/projects/p1/bins/b1", { QStringLiteral("home"), QStringLiteral("bin") },
            QStringLiteral("/projects/p1/bins/b1") },
        { "/projects/p1/bins/b1/clips/c1?x=1",
            { QStringLiteral("home"), QStringLiteral("bin"), QStringLiteral("binClip") },
            QStringLiteral("/projects/p1/bins/b1/clips/c1") },
        { "/nowhere", { QStringLiteral("error") }, QString() },
        { "/projects/p1", { QStringLiteral("error") }, QString() },
    };
    // A new router per location keeps the cases independent and tests the initial navigation
    // instead of go.
    for (const Case &c : cases) {
        Router::Options o = optionsAt(QString::fromLatin1(c.location));
        o.errorBuilder = errorPage;
        Router r(o);
        EXPECT_EQ(names(r), c.stack) << c.location;
        EXPECT_EQ(r.state().pageKey, c.key) << c.location;
    }
}

TEST(Router, PassesPathAndQueryParameters)
{
    Router::Options o
        = optionsAt(QStringLiteral("/projects/p%201/bins/b1/clips/c1?playClipId=c%202&a=b"));
    Router r(o);
    // A path parameter keeps its percent encoding, while a query value comes out decoded: p%201
    // stays as it is, but c%202 in the query becomes "c 2".
    EXPECT_EQ(r.state().pathParameters.value(QStringLiteral("projectId")), QStringLiteral("p%201"));
    EXPECT_EQ(r.state().pathParameters.value(QStringLiteral("clipId")), QStringLiteral("c1"));
    EXPECT_EQ(r.state().location.queryValue(QStringLiteral("playClipId")), QStringLiteral("c 2"));
    EXPECT_EQ(r.state().name, QStringLiteral("binClip"));
    // The bin id is matched by the parent route, yet the clip's page has it too: a builder sees
    // the parameters of the whole chain, not just those of its own segment.
    EXPECT_EQ(r.pages().back().properties.value(QStringLiteral("binId")).toString(),
        QStringLiteral("b1"));
}

TEST(Router, ErrorPageCarriesTheRouterText)
{
    Router::Options o = optionsAt(QStringLiteral("/missing?q=1"));
    o.errorBuilder = errorPage;
    Router r(o);
    ASSERT_EQ(r.pages().size(), 1u);
    // The text names the location as requested, query included.
    EXPECT_EQ(r.pages()[0].properties.value(QStringLiteral("errorText")).toString(),
        QStringLiteral("no routes for location: /missing?q=1"));
}

TEST(Router, TopLevelThenRouteRedirectsUntilStable)
{
    Router::Options o;
    o.routes = table();
    // The bin clip goes to its bin with the query on wide windows.
    o.routes[1].routes[1].routes[0].redirect = [](const RouterState &s) -> std::optional<QString> {
        // The limit is exclusive, so 601 redirects and 600 does not. One arg call fills in the
        // three values together, so a percent sign inside an id is not taken for a place marker.
        if (s.windowSize.width() > 600)
            return QStringLiteral("/projects/%1/bins/%2?playClipId=%3")
                .arg(s.pathParameters.value(QStringLiteral("projectId")),
                    s.pathParameters.value(QStringLiteral("binId")),
                    s.pathParameters.value(QStringLiteral("clipId")));
        return std::nullopt;
    };
    // The redirect captures this by reference, so signing in below takes effect in a router that
    // already exists.
    bool signedIn = false;
    o.redirect = [&](const RouterState &s) -> std::optional<QString> {
        // Leaving /login itself alone is what lets the redirect settle; otherwise it would answer
        // /login for /login until the redirect limit.
        if (!signedIn && s.location.toString() != QStringLiteral("/login"))
            return QStringLiteral("/login");
        return std::nullopt;
    };
    o.initialLocation = QStringLiteral("/projects");
    Router r(o);
    EXPECT_EQ(r.location(), QStringLiteral("/login"));

    signedIn = true;
    // Setting the size evaluates nothing by itself; the redirect sees the new width at the next
    // go.
    r.setWindowSize({ 601, 400 });
    r.go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
    // The clip's redirect gives the bin's location with playClipId=c1. That location is evaluated
    // in turn, and as neither redirect changes it, it is where the navigation ends.
    EXPECT_EQ(r.location(), QStringLiteral("/projects/p1/bins/b1?playClipId=c1"));
    EXPECT_EQ(names(r), (QStringList { QStringLiteral("home"), QStringLiteral("bin") }));

    r.setWindowSize({ 600, 400 });
    r.go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
    EXPECT_EQ(r.location(), QStringLiteral("/projects/p1/bins/b1/clips/c1"));
}

// The redirect sends / to /login and anything else to /, so no location is ever stable. The
// redirect limit, 5 by default, has to end it, and the error page then replaces the stack.
TEST(Router, RedirectLoopEndsOnTheErrorPage)
{
    Router::Options o;
    o.routes = table();
    o.errorBuilder = errorPage;
    o.redirect = [](const RouterState &s) -> std::optional<QString> {
        return s.location.path == QStringLiteral("/") ? QStringLiteral("/login")
                                                      : QStringLiteral("/");
    };
    Router r(o);
    ASSERT_EQ(names(r), QStringList { QStringLiteral("error") });
    EXPECT_TRUE(r.pages()[0]
                    .properties.value(QStringLiteral("errorText"))
                    .toString()
                    .startsWith(QStringLiteral("redirect loop")));
}

// Q_OBJECT in a source file needs the generated meta-object code in the same file, hence the
// include of router_test.moc after the class.
class Refresher : public QObject
{
    Q_OBJECT
public:
    // The router reacts before this returns, which lets a redirect that calls it re-enter the
    // router in the middle of an evaluation.
    void fire() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

namespace
{

// The options over table() that start at the login and evaluate the routes again on each of the
// refresher's signals.
Router::Options refreshedBy(Refresher &refresher)
{
    Router::Options o = optionsAt(QStringLiteral("/login"));
    o.refreshListenable = &refresher;
    // The signal is given as the text made by SIGNAL, so its spelling and arguments have to match
    // the declaration; a mismatch shows up when connecting at run time, not when compiling.
    o.refreshSignal = SIGNAL(changed());
    return o;
}

} // namespace

// With state 1, the outer evaluation fires a refresh from inside and then asks for no redirect.
// The nested refresh has to be remembered and run afterwards; it finds state 2 and moves from
// /login to /. If it were dropped, the router would stay at /login.
TEST(Router, RefreshSignalReevaluatesAndReentrantRefreshIsNotLost)
{
    Refresher refresher;
    int state = 0; // 0 initial, 1 signing in, 2 signed in
    Router::Options o = refreshedBy(refresher);
    o.redirect = [&](const RouterState &s) -> std::optional<QString> {
        if (state == 1) {
            // Work started here completes at once and refreshes the router from inside.
            state = 2;
            // The state is already 2 here, so the evaluation that this causes does not fire again.
            refresher.fire();
            return std::nullopt;
        }
        if (state == 2 && s.location.toString() == QStringLiteral("/login"))
            return QStringLiteral("/");
        return std::nullopt;
    };
    Router r(o);
    QSignalSpy pages(&r, &Router::pagesChanged);
    EXPECT_EQ(r.location(), QStringLiteral("/login"));
    refresher.fire(); // nothing changed: no new pages
    EXPECT_EQ(pages.count(), 0);
    state = 1;
    refresher.fire();
    EXPECT_EQ(r.location(), QStringLiteral("/"));
    // Two evaluations ran but one change is announced: the first ended at /login with the same
    // pages as before.
    EXPECT_EQ(pages.count(), 1);
}

// A page's state holder: one per page, made on its first lookup, never by an evaluation of the
// routes, and closed when the page leaves.
TEST(Router, PageHoldersAreMadeOnFirstLookupAndLiveAsLongAsTheirPage)
{
    struct Holder {
        QString binId;
    };
    int made = 0;
    QStringList closed;
    std::vector<Route> routes = table();
    routes[1].builder = [](const RouterState &s) {
        Page p;
        p.properties = { { QStringLiteral("name"), s.name } }; // the same on every location
        return p;
    };
    // The reference points into routes, so the builder is set through it before routes is moved
    // into the options.
    Route &bin = routes[1].routes[1];
    bin.builder = [&](const RouterState &s) {
        const QString binId = s.pathParameters.value(QStringLiteral("binId"));
        Page p;
        p.properties = { { QStringLiteral("name"), s.name }, { QStringLiteral("binId"), binId } };
        // The maker runs at the first lookup, long after the builder has returned, so it holds its
        // own copy of binId. The counters are captured by reference and are declared before the
        // router, so they outlive it.
        p.attachment = PageHolder<Holder>::create(
            [&made, binId] {
                ++made;
                return std::make_unique<Holder>(Holder { binId });
            },
            [&closed](Holder &h) { closed << h.binId; });
        return p;
    };
    Router::Options o;
    o.routes = std::move(routes);
    o.initialLocation = QStringLiteral("/projects/p1/bins/b1");
    Router r(o);
    EXPECT_EQ(made, 0) << "building the page makes no holder";
    EXPECT_EQ(lookUpHolder<int>(r.pages().back()), nullptr) << "no holder of another type";
    Holder *first = lookUpHolder<Holder>(r.pages().back());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->binId, QStringLiteral("b1"));

    // Evaluations of the routes (every session change) and a page pushed on top keep it.
    for (int i = 0; i < 3; ++i)
        r.refresh();
    r.go(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
    ASSERT_EQ(names(r),
        (QStringList { QStringLiteral("home"), QStringLiteral("bin"), QStringLiteral("binClip") }));
    // The builder ran again for these evaluations and created new attachments, but the page kept
    // its old one: the same pointer comes back and made stays at 1.
    EXPECT_EQ(lookUpHolder<Holder>(r.pages()[1]), first);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(closed.isEmpty());

    // Another bin is another page: the first one's holder closes with it.
    r.go(QStringLiteral("/projects/p1/bins/b2"));
    // The bin's path is part of what tells pages apart, so b2 does not inherit the holder of b1
    // although both come from the same route.
    EXPECT_EQ(closed, QStringList { QStringLiteral("b1") });
    EXPECT_EQ(lookUpHolder<Holder>(r.pages().back())->binId, QStringLiteral("b2"));
    EXPECT_EQ(made, 2);
    // A page whose holder was never looked up closes nothing.
    r.go(QStringLiteral("/projects/p1/bins/b3"));
    r.go(QStringLiteral("/"));
    // b2 closed on the way to b3. Nobody looked up the holder of b3, so it was neither made nor
    // closed.
    EXPECT_EQ(closed, (QStringList { QStringLiteral("b1"), QStringLiteral("b2") }));
    EXPECT_EQ(made, 2);
}

// A redirect can tell a person's navigation from a refresh: work that a navigation starts (and
// that refreshes the router while it runs) is not started again by the refresh.
TEST(Router, RedirectsTellNavigationsFromRefreshes)
{
    Refresher refresher;
    QStringList evaluations;
    Router::Options o = refreshedBy(refresher);
    o.redirect = [&](const RouterState &s) -> std::optional<QString> {
        evaluations << (s.refresh ? QStringLiteral("refresh ") : QStringLiteral("go "))
                + s.location.toString();
        // Without the check of s.refresh, the evaluation caused by this signal would fire it
        // again, and so on without end.
        if (!s.refresh && s.location.toString() == QStringLiteral("/projects"))
            refresher.fire(); // from inside the navigation
        return std::nullopt;
    };
    Router r(o);
    EXPECT_FALSE(r.state().refresh);
    refresher.fire();
    EXPECT_TRUE(r.state().refresh);
    r.go(QStringLiteral("/projects"));
    // The refresh fired during the navigation is evaluated for /projects, not for /login, which
    // was still the location when go was called: it waits for the navigation it interrupted.
    EXPECT_EQ(evaluations,
        (QStringList { QStringLiteral("go /login"), QStringLiteral("refresh /login"),
            QStringLiteral("go /projects"), QStringLiteral("refresh /projects") }));
    // The state is that of the last evaluation, so it says refresh although go began the sequence.
    EXPECT_TRUE(r.state().refresh);
}

#include "router_test.moc"

namespace
{

// Made without a RouterState, as a caller of push does it. The component's address is never
// loaded, because no view is attached in these tests.
Page pushedPage(const char *name)
{
    Page p;
    p.component = QUrl(QStringLiteral("qrc:/") + QLatin1String(name));
    p.properties = { { QStringLiteral("name"), QString::fromLatin1(name) } };
    return p;
}

} // namespace

TEST(Router, PushedPagesStackOverTheLocationAndPopWithTheirResult)
{
    Router::Options o = optionsAt(QStringLiteral("/"));
    Router r(o);
    QSignalSpy changes(&r, &Router::pagesChanged);

    QSignalSpy popped(&r, &Router::popped);
    // The number returned by push is how a caller recognises its own page in popped, which is
    // checked below with both numbers.
    const int clips = r.push(pushedPage("clips"), QStringLiteral("/clips"));
    const int detail = r.push(pushedPage("clipDetail"), QStringLiteral("/clipDetail"));
    EXPECT_EQ(names(r), (texts({ "home", "clips", "clipDetail" })));
    EXPECT_EQ(r.location(), QStringLiteral("/")); // pushing does not navigate
    // The pages below keep their keys: a view keeps them alive.
    const QString homeKey = r.pages()[0].key;
    const QString clipsKey = r.pages()[1].key;

    r.pop(42);
    EXPECT_EQ(names(r), (texts({ "home", "clips" })));
    EXPECT_EQ(r.pages()[1].key, clipsKey);
    ASSERT_EQ(popped.size(), 1);
    EXPECT_EQ(popped[0][0].toInt(), detail);
    EXPECT_EQ(popped[0][1].toInt(), 42);
    r.pop(QStringLiteral("done"));
    EXPECT_EQ(names(r), texts({ "home" }));
    EXPECT_EQ(r.pages()[0].key, homeKey);
    ASSERT_EQ(popped.size(), 2);
    EXPECT_EQ(popped[1][0].toInt(), clips);
    EXPECT_EQ(popped[1][1].toString(), QStringLiteral("done"));
    // Two pushes and two pops, with one signal for each.
    EXPECT_EQ(changes.size(), 4);

    // One page left: pop does nothing.
    r.pop();
    EXPECT_EQ(names(r), texts({ "home" }));
    EXPECT_EQ(changes.size(), 4);
}

TEST(Router, ANavigationTakesThePushedPagesAwayARefreshKeepsThem)
{
    Router::Options o = optionsAt(QStringLiteral("/"));
    Router r(o);

    QSignalSpy popped(&r, &Router::popped);
    const int clips = r.push(pushedPage("clips"));
    // The refresh evaluates the location under the pushed page and finds it unchanged, so the
    // pushed page stays and popped is not emitted.
    r.refresh();
    EXPECT_EQ(names(r), (texts({ "home", "clips" })));
    EXPECT_TRUE(popped.isEmpty());

    // A link builds the location's own stack; the pushed page goes with a null result.
    r.go(QStringLiteral("/projects/create"));
    EXPECT_EQ(names(r), (texts({ "home", "projects", "create" })));
    ASSERT_EQ(popped.size(), 1);
    EXPECT_EQ(popped[0][0].toInt(), clips);
    // A null result is an invalid QVariant, which differs from a valid one that holds 0 or an
    // empty string.
    EXPECT_FALSE(popped[0][1].value<QVariant>().isValid());
    EXPECT_EQ(r.pushedCount(), 0);

    // Without pushed pages, back goes to the parent route's location.
    r.pop();
    EXPECT_EQ(r.location(), QStringLiteral("/projects"));
    EXPECT_EQ(names(r), (texts({ "home", "projects" })));
    r.pop();
    EXPECT_EQ(r.location(), QStringLiteral("/"));
}

// A deep start location gets its parents' pages below it without visiting them first, so there is
// something to go back to. A push then lands on top of the three.
TEST(Router, AStartLocationBuildsItsWholeStack)
{
    Router::Options o = optionsAt(QStringLiteral("/projects/p1/bins/b1/clips/c1"));
    Router r(o);
    EXPECT_EQ(names(r), (texts({ "home", "bin", "binClip" })));
    r.push(pushedPage("clips"));
    EXPECT_EQ(names(r), (texts({ "home", "bin", "binClip", "clips" })));
}
