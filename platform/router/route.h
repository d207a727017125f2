#pragma once
// Declarative routes: a tree of path patterns, each building one page of the page stack.

#include "router/location.h"

#include <QHash>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane::router
{

enum class TransitionKind {
    None, // appears at once
    Fade, // opacity follows the animation
    SlideFromTop, // from one page height above to its place, "ease" curve
    Platform, // the platform's standard page transition (slides in from the right)
    Dialog, // a full-screen dialog: slides up from the bottom
};

struct Transition {
    TransitionKind kind = TransitionKind::Platform;
    int durationMs = 300;
};

// What the router knows when it builds a page or evaluates a redirect.
struct RouterState {
    Location location; // the requested location
    QString matchedPath; // the full pattern of the deepest matched route
    QHash<QString, QString> pathParameters;
    QString name; // the deepest matched route's name
    QString pageKey; // unique per page: the route's pattern with its parameters
    QSizeF windowSize; // of the window the router shows its pages in
    QString error; // set for the error page
    // The evaluation was asked for by the refresh signal, not by a navigation.
    bool refresh = false;
};

// A page to show: a QML component with its initial properties.
struct Page {
    QUrl component;
    QVariantMap properties;
    Transition transition;
    QString key;
    QString restorationId;
    // Kept alive exactly as long as the page is shown (state holders that the route made).
    std::shared_ptr<void> attachment;
};

struct Route {
    QString path; // absolute for top-level routes, relative for children; ":name" marks a parameter
    QString name;
    std::function<Page(const RouterState &)> builder;
    // Returns the location to go to instead, or nothing to stay.
    std::function<std::optional<QString>(const RouterState &)> redirect;
    std::vector<Route> routes; // children
};

} // namespace kestrane::router
