#include "embedding/embedded_view.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <stdexcept>

namespace kestrane::embedding
{

EmbeddedView::EmbeddedView(EntryPoint entry, QObject *parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_engine(std::make_unique<QQmlEngine>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    channels::PluginRegistry::setCurrent(&m_registry);
}

EmbeddedView::~EmbeddedView()
{
    m_preloaded.clear();
    delete m_root;
    delete m_launchScreen;
    m_engine.reset();
    if (channels::PluginRegistry::current() == &m_registry)
        channels::PluginRegistry::setCurrent(nullptr);
}

QQmlEngine &EmbeddedView::engine()
{
    return *m_engine;
}

void EmbeddedView::attachTo(QQuickWindow *window)
{
    m_window = window;
    // What QML makes asynchronously (a view's delegates beyond those shown, an asynchronous
    // Loader) is made between the window's frames; without a controller the engine would make
    // it within one.
    m_engine->setIncubationController(window->incubationController());
    connect(window, &QQuickWindow::widthChanged, this, &EmbeddedView::layoutRoot);
    connect(window, &QQuickWindow::heightChanged, this, &EmbeddedView::layoutRoot);
    QTimer::singleShot(0, this, &EmbeddedView::runEntryPoint);
}

void EmbeddedView::runEntryPoint()
{
    if (m_entry)
        m_entry(*this);
    Q_EMIT entryPointFinished();
}

void EmbeddedView::preloadComponents(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        m_preloaded.push_back(
            std::make_unique<QQmlComponent>(m_engine.get(), url, QQmlComponent::Asynchronous));
}

QQuickItem *EmbeddedView::setRootComponent(const QUrl &url)
{
    if (!m_window)
        throw std::runtime_error("The view is not attached to a window");
    QQmlComponent component(m_engine.get(), url);
    QObject *object = component.create();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        throw std::runtime_error(
            (QStringLiteral("Cannot create the root component: ") + component.errorString())
                .toStdString());
    }
    delete m_root;
    m_root = item;
    item->setParentItem(m_window->contentItem());
    layoutRoot();
    updateLaunchScreen();
    // The root's first frame is built: its items exist and have the window's size. The
    // callbacks run now, before the event loop turns: the window's first exposure then draws
    // what they make (the page they navigate to) instead of a launch-screen frame first, which
    // on a software renderer holds the program for a whole first frame.
    auto callbacks = std::move(m_postFrame);
    m_postFrame.clear();
    for (auto &cb : callbacks)
        cb();
    return item;
}

void EmbeddedView::layoutRoot()
{
    if (!m_window)
        return;
    for (QQuickItem *item : { m_root.data(), m_launchScreen.data() }) {
        if (item) {
            item->setWidth(m_window->width());
            item->setHeight(m_window->height());
        }
    }
}

void EmbeddedView::deferFirstFrame()
{
    m_deferred = true;
    updateLaunchScreen();
}

void EmbeddedView::allowFirstFrame()
{
    m_deferred = false;
    updateLaunchScreen();
}

void EmbeddedView::updateLaunchScreen()
{
    if (m_root)
        m_root->setVisible(!m_deferred);
    if (m_deferred && m_window && !m_launchScreen) {
        QQmlComponent launch(m_engine.get());
        launch.setData("import QtQuick\nRectangle { color: \"#121212\" }", QUrl());
        m_launchScreen = qobject_cast<QQuickItem *>(launch.create());
        if (m_launchScreen) {
            m_launchScreen->setObjectName(QStringLiteral("launchScreen"));
            m_launchScreen->setParentItem(m_window->contentItem());
            layoutRoot();
        }
    } else if (!m_deferred && m_launchScreen) {
        delete m_launchScreen;
    }
}

void EmbeddedView::addPostFrameCallback(std::function<void()> callback)
{
    if (m_root) {
        QTimer::singleShot(0, this, std::move(callback));
        return;
    }
    m_postFrame.push_back(std::move(callback));
}

} // namespace kestrane::embedding
