#pragma once
// Declarative routes: a tree of path patterns, each building one page of the page stack.

#include "router/location.h"

#include <QHash>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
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

// What a route gives its page besides its properties (a state holder); it goes with the page.
class PageAttachment
{
public:
    virtual ~PageAttachment() = default;
    // The state holder as a QObject, made on this call; null when it is none. The router view
    // hands it to the page as its property "pageHolder".
    virtual QObject *object() { return nullptr; }
};

// A state holder of a page: made on the page's first lookup (get), closed when the page leaves
// (when the last copy of the page goes). Building the page makes nothing, so that evaluating the
// routes again costs no holder.
template <typename T> class PageHolder final : public PageAttachment
{
public:
    using Make = std::function<std::unique_ptr<T>()>;
    using Close = std::function<void(T &)>;

    static std::shared_ptr<PageHolder> create(Make make, Close close = {})
    {
        return std::make_shared<PageHolder>(std::move(make), std::move(close));
    }
    PageHolder(Make make, Close close)
        : m_make(std::move(make))
        , m_close(std::move(close))
    {
    }
    ~PageHolder() override
    {
        if (m_value && m_close)
            m_close(*m_value);
    }
    PageHolder(const PageHolder &) = delete;
    PageHolder &operator=(const PageHolder &) = delete;

    T &get()
    {
        if (!m_value)
            m_value = m_make();
        return *m_value;
    }
    bool made() const { return m_value != nullptr; }

    QObject *object() override
    {
        if constexpr (std::is_base_of_v<QObject, T>)
            return &get();
        else
            return nullptr;
    }

private:
    Make m_make;
    Close m_close;
    std::unique_ptr<T> m_value;
};

// A page to show: a QML component with its initial properties.
struct Page {
    QUrl component;
    QVariantMap properties;
    Transition transition;
    QString key;
    QString restorationId;
    // Kept alive exactly as long as the page is shown (the state holder that the route gives).
    std::shared_ptr<PageAttachment> attachment;
};

// The page's state holder of type T, made on this first lookup; null when the page has none of
// that type.
template <typename T> T *lookUpHolder(const Page &page)
{
    auto *holder = dynamic_cast<PageHolder<T> *>(page.attachment.get());
    return holder ? &holder->get() : nullptr;
}

struct Route {
    QString path; // absolute for top-level routes, relative for children; ":name" marks a parameter
    QString name;
    std::function<Page(const RouterState &)> builder;
    // Returns the location to go to instead, or nothing to stay.
    std::function<std::optional<QString>(const RouterState &)> redirect;
    std::vector<Route> routes; // children
};

} // namespace kestrane::router
