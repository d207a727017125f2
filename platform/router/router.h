#pragma once
// The router: matches locations against the route tree, runs the redirects and publishes the page
// stack to show. Navigation is by whole locations (go); a refresh signal makes the router evaluate
// its redirects again for the current location.

#include "router/route.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace kestrane::router
{

struct Match {
    std::vector<const Route *> chain; // from the top-level route down to the deepest match
    QHash<QString, QString> pathParameters;
    QString matchedPath;
};

class Router : public QObject
{
    Q_OBJECT
public:
    using Redirect = std::function<std::optional<QString>(const RouterState &)>;
    using ErrorBuilder = std::function<Page(const RouterState &)>;

    struct Options {
        std::vector<Route> routes;
        QString initialLocation = QStringLiteral("/");
        Redirect redirect; // the top-level redirect, before every route's own
        ErrorBuilder errorBuilder; // the page for a location that matches no route
        QObject *refreshListenable = nullptr;
        const char *refreshSignal = nullptr; // SIGNAL(...) of refreshListenable
        int redirectLimit = 5;
    };

    explicit Router(Options options, QObject *parent = nullptr);

    // Navigates to a location (path and query). Redirects may change where it ends. The pages
    // pushed over the old location go.
    void go(const QString &location);

    // Puts a page on top of the stack without changing the location (a page route of its own,
    // named `name`); the pages below stay as they are. Returns the page's number.
    int push(Page page, const QString &name = QString());
    // Takes the top page away: a pushed page, else the deepest page of the location, whose parent
    // route's location the router goes to. Nothing happens with one page.
    void pop(const QVariant &result = QVariant());
    // The number of pages pushed over the location.
    int pushedCount() const { return int(m_pushed.size()); }
    // Whether a pop would take a page away.
    bool canPop() const { return m_pages.size() > 1; }
public Q_SLOTS:
    // Evaluates the redirects again for the current location (RouterState::refresh is set).
    void refresh();

public:
    QString location() const { return m_location; }
    const std::vector<Page> &pages() const { return m_pages; }
    const RouterState &state() const { return m_state; }

    void setWindowSize(const QSizeF &size) { m_windowSize = size; }

    // Matching without navigating (also for tests).
    std::optional<Match> match(const QString &path) const;

Q_SIGNALS:
    // The page stack changed (after go, push, pop or a refresh that redirected).
    void pagesChanged();
    // A pushed page left the stack, with the result it was popped with (a null value when a
    // navigation took it away).
    void popped(int page, const QVariant &result);
    void locationChanged(const QString &location);

private:
    void navigate(const QString &requested, bool refresh = false);
    void resolveAndShow(const QString &requested, bool refresh);
    RouterState stateFor(
        const Location &location, const std::optional<Match> &m, bool refresh = false) const;

    struct Pushed {
        int number;
        Page page;
    };
    void publishPages();
    void dropPushed();

    Options m_options;
    QString m_location;
    std::vector<Page> m_declared; // the pages of the location
    std::vector<Pushed> m_pushed; // over them, bottom first
    std::vector<Page> m_pages; // both
    int m_nextPushed = 1;
    RouterState m_state;
    QSizeF m_windowSize;
    bool m_navigating = false;
    std::optional<QString> m_pendingLocation;
    bool m_refreshPending = false;
};

} // namespace kestrane::router
