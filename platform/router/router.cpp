/*
 * Resolves a location to a stack of pages. The constructor, go() and refresh() all pass through
 * navigate(), which runs resolveAndShow(): it matches the path against the route tree, follows
 * redirects until they settle, builds the pages and publishes them. Navigations and refreshes that
 * arrive meanwhile are noted and run afterwards. The published list is the pages declared by the
 * routes, followed by those added with push().
 */
#include "router/router.h"

namespace kestrane::router
{
namespace
{

QString joinPath(const QString &parent, const QString &child)
{
    if (child.startsWith(QLatin1Char('/')))
        return child;
    if (parent.endsWith(QLatin1Char('/')))
        return parent + child;
    return parent + QLatin1Char('/') + child;
}

struct Walker {
    const QList<QString> &segments;

    // Tries route at position index; fills the match on success.
    bool walk(const Route &route, qsizetype index, const QString &parentPattern, Match &out) const
    {
        const QList<QString> pattern = pathSegments(route.path);
        // A pattern longer than the rest of the path cannot match; this test also keeps the index
        // below in range.
        if (index + pattern.size() > segments.size())
            return false;
        QHash<QString, QString> params;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QString &p = pattern[i];
            const QString &s = segments[index + i];
            if (p.startsWith(QLatin1Char(':')))
                params.insert(p.mid(1), s);
            else if (p != s)
                return false;
        }
        const QString fullPattern = joinPath(parentPattern, route.path);
        const qsizetype next = index + pattern.size();
        // Works on a copy, so that a branch that fails leaves out untouched and the next sibling
        // starts without its parameters.
        Match attempt = out;
        // Points into the route tree that was passed in, so a Match is valid only while those
        // routes stay in place.
        attempt.chain.push_back(&route);
        // A child's parameter replaces a parent's of the same name.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            attempt.pathParameters.insert(it.key(), it.value());
        attempt.matchedPath = fullPattern;
        if (next == segments.size()) {
            out = std::move(attempt);
            return true;
        }
        // Segments are left over, so a child has to take them. The first child that uses up the
        // path wins: a ":id" listed before "new" takes "new" as its id.
        for (const Route &child : route.routes) {
            Match deeper = attempt;
            if (walk(child, next, fullPattern, deeper)) {
                out = std::move(deeper);
                return true;
            }
        }
        return false;
    }
};

// Fills in the parameters: "/projects/:id" with id "p1" gives "/projects/p1". A page whose builder
// sets no key gets this text, and pop() uses it as the location to go back to.
QString concretePath(const QString &pattern, const QHash<QString, QString> &params)
{
    QStringList parts;
    for (const QString &segment : pathSegments(pattern))
        parts.append(segment.startsWith(QLatin1Char(':')) ? params.value(segment.mid(1)) : segment);
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace

Router::Router(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (m_options.refreshListenable && m_options.refreshSignal)
        connect(m_options.refreshListenable, m_options.refreshSignal, this, SLOT(refresh()));
    // The first pages are in place when the constructor returns. Its signals come before a caller
    // can connect, so these pages have to be read from the router.
    navigate(m_options.initialLocation);
}

std::optional<Match> Router::match(const QString &path) const
{
    const QList<QString> segments = pathSegments(path);
    Walker walker { segments };
    for (const Route &route : m_options.routes) {
        Match m;
        if (walker.walk(route, 0, QString(), m))
            return m;
    }
    return std::nullopt;
}

RouterState Router::stateFor(
    const Location &location, const std::optional<Match> &m, bool refresh) const
{
    RouterState state;
    state.location = location;
    state.refresh = refresh;
    state.windowSize = m_windowSize;
    if (m) {
        state.matchedPath = m->matchedPath;
        state.pathParameters = m->pathParameters;
        state.name = m->chain.back()->name;
        state.pageKey = concretePath(m->matchedPath, m->pathParameters);
    }
    return state;
}

void Router::go(const QString &location)
{
    navigate(location);
}

void Router::refresh()
{
    // The location may still change in the running navigation, so the refresh waits and takes
    // m_location afterwards.
    if (m_navigating) {
        m_refreshPending = true;
        return;
    }
    navigate(m_location, true);
}

void Router::navigate(const QString &requested, bool refresh)
{
    if (m_navigating) {
        // Work started by a redirect navigated; go there once this evaluation ends.
        m_pendingLocation = requested;
        return;
    }
    m_navigating = true;
    QString target = requested;
    // Bounded, so that callbacks that navigate in each evaluation cannot keep this loop running
    // for ever. A noted location goes before a noted refresh, since going there evaluates the
    // routes anyway.
    for (int rounds = 0; rounds < 100; ++rounds) {
        m_pendingLocation.reset();
        m_refreshPending = false;
        resolveAndShow(target, refresh);
        if (m_pendingLocation) {
            target = *m_pendingLocation;
            refresh = false;
        } else if (m_refreshPending) {
            target = m_location;
            refresh = true;
        } else {
            break;
        }
    }
    m_navigating = false;
}

void Router::resolveAndShow(const QString &requested, bool refresh)
{
    Location location = Location::parse(requested);
    std::optional<Match> m = match(location.path);
    QString error;
    for (int hops = 0;; ++hops) {
        // hops counts the redirects followed. With a limit of 5, five are followed and evaluated,
        // and a sixth leads to the error page. The match is dropped so that no route builds a
        // page.
        if (hops > m_options.redirectLimit) {
            error = QStringLiteral("redirect loop detected: ") + location.toString();
            m.reset();
            break;
        }
        const RouterState state = stateFor(location, m, refresh);
        std::optional<QString> next;
        // Asked first, and even when no route matched. The matched routes are asked only if this
        // returns nothing, from the outermost inwards, and the first answer wins.
        if (m_options.redirect)
            next = m_options.redirect(state);
        if (!next && m) {
            for (const Route *route : m->chain) {
                if (route->redirect && (next = route->redirect(state)))
                    break;
            }
        }
        // A redirect to the current location counts as staying; otherwise it would run into the
        // limit.
        if (!next || *next == location.toString())
            break;
        location = Location::parse(*next);
        m = match(location.path);
    }

    std::vector<Page> pages;
    RouterState state = stateFor(location, m, refresh);
    if (m && error.isEmpty()) {
        QString pattern;
        for (const Route *route : m->chain) {
            // Extended before the builder test, because a route without a page still adds its path
            // to the keys of its children.
            pattern = joinPath(pattern, route->path);
            if (!route->builder)
                continue;
            // Each page gets its own key and name. The path parameters are those of the whole
            // match, so an outer page also sees those of its children.
            RouterState routeState = state;
            routeState.pageKey = concretePath(pattern, m->pathParameters);
            routeState.name = route->name;
            Page page = route->builder(routeState);
            if (page.key.isEmpty())
                page.key = routeState.pageKey;
            pages.push_back(std::move(page));
        }
    } else {
        state.error = error.isEmpty()
            ? QStringLiteral("no routes for location: ") + location.toString()
            : error;
        if (m_options.errorBuilder) {
            Page page = m_options.errorBuilder(state);
            if (page.key.isEmpty())
                page.key = QStringLiteral("error:") + location.toString();
            pages.push_back(std::move(page));
        }
    }

    const QString newLocation = location.toString();
    // The pages that stay are kept as they are, with what their routes gave them (state holders);
    // only the pages from the first difference on are taken from this evaluation.
    size_t same = 0;
    // With old keys A, B, C and new keys A, B, D, same becomes 2: A and B stay and D is new. A
    // page with an equal key but other properties also ends the run.
    while (same < pages.size() && same < m_declared.size() && pages[same].key == m_declared[same].key
        && pages[same].properties == m_declared[same].properties)
        ++same;
    const bool changed = same != pages.size() || same != m_declared.size();
    const bool locationChangedNow = newLocation != m_location;
    m_state = state;
    if (changed) {
        for (size_t i = 0; i < same; ++i)
            pages[i] = std::move(m_declared[i]);
        m_declared = std::move(pages);
    }
    // A navigation elsewhere takes the pushed pages away; a refresh that stays keeps them.
    const bool dropsPushed = !m_pushed.empty() && (changed || locationChangedNow);
    m_location = newLocation;
    if (changed || dropsPushed) {
        std::vector<Pushed> dropped;
        // Emptied before publishing, so that the list no longer shows these pages when popped()
        // tells of them. A page that a slot pushes meanwhile is not in dropped and stays.
        if (dropsPushed)
            dropped.swap(m_pushed);
        publishPages();
        for (const Pushed &p : dropped)
            Q_EMIT popped(p.number, QVariant());
    }
    if (locationChangedNow)
        Q_EMIT locationChanged(m_location);
}

void Router::publishPages()
{
    // The copies share their attachments with the originals, so a state holder is not made twice.
    m_pages = m_declared;
    for (const Pushed &p : m_pushed)
        m_pages.push_back(p.page);
    Q_EMIT pagesChanged();
}

int Router::push(Page page, const QString &name)
{
    const int number = m_nextPushed++;
    // The number keeps the keys apart when one component is pushed twice, and popped() reports the
    // same number.
    page.key = QStringLiteral("pushed:") + QString::number(number) + QLatin1Char(':')
        + (name.isEmpty() ? page.component.toString() : name);
    m_pushed.push_back({ number, std::move(page) });
    publishPages();
    return number;
}

void Router::pop(const QVariant &result)
{
    if (!m_pushed.empty()) {
        // Read before pop_back() destroys the entry. The pages are published before popped() is
        // emitted, so its slots see the stack without this page.
        const int number = m_pushed.back().number;
        m_pushed.pop_back();
        publishPages();
        Q_EMIT popped(number, result);
        return;
    }
    // With no pushed page, going back is a navigation to the key of the page below the top, so
    // redirects are evaluated again. The last declared page stays.
    if (m_declared.size() > 1)
        go(m_declared[m_declared.size() - 2].key);
}

} // namespace kestrane::router
