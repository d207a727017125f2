#pragma once
// The embedded view that hosts the application logic inside a window of the native program.
//
// It owns the QML engine and the plugin registry of the view. Attached to a window, it runs its
// entry point on the next turn of the event loop, so that the host registers its plugins
// first. The logic then gives it its root component. Until the logic releases the first frame, the
// view shows a plain launch screen in place of the logic's root item.

#include "channels/plugin_registry.h"
#include "embedding/entry_point.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

#include <QQuickItem>
#include <QQuickWindow>
class QQmlComponent;
class QQmlEngine;

namespace kestrane::embedding
{

class EmbeddedView : public QObject
{
    Q_OBJECT
public:
    // The view that runs the given entry point once attached to a window.
    explicit EmbeddedView(EntryPoint entry, QObject *parent = nullptr);
    ~EmbeddedView() override;

    channels::PluginRegistry &pluginRegistry() { return m_registry; }
    QQmlEngine &engine();

    // Makes the view the window's content; the entry point runs on the next event-loop turn.
    void attachTo(QQuickWindow *window);
    QQuickWindow *window() const { return m_window; }

    // Starts loading components on the engine's loader thread while the logic goes on with its
    // start; a component made later from one of these URLs takes the loaded type (or waits for
    // it to finish loading).
    void preloadComponents(const QList<QUrl> &urls);

    // Called by the logic: creates its root item from a component and fills the window with it.
    // Throws std::runtime_error with the component's errors when it cannot be created.
    QQuickItem *setRootComponent(const QUrl &url);
    QQuickItem *rootItem() const { return m_root; }

    // The launch screen: the first frame of the logic stays hidden until it is released.
    void deferFirstFrame();
    void allowFirstFrame();
    bool firstFrameDeferred() const { return m_deferred; }

    // Runs once after the first frame of the root item has been built: at the end of
    // setRootComponent, before the window draws it; at the next turn of the event loop when the
    // root exists already.
    void addPostFrameCallback(std::function<void()> callback);

Q_SIGNALS:
    void entryPointFinished();

private:
    void runEntryPoint();
    void layoutRoot();
    void updateLaunchScreen();

    EntryPoint m_entry;
    channels::PluginRegistry m_registry;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    QPointer<QQuickItem> m_launchScreen;
    bool m_deferred = false;
    std::vector<std::function<void()>> m_postFrame;
    std::vector<std::unique_ptr<QQmlComponent>> m_preloaded;
};

} // namespace kestrane::embedding
