#pragma once
// What the root QML item and the pages read of the composition root: the router, the screens
// (each screen's model with its services) and the screen padding.

#include "app/screens.h"

#include <QObject>
#include <QQmlEngine>

namespace kestrane::app
{

class AppRoot : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *router READ router NOTIFY routerChanged)
    // One for the whole run: the composition root lends it its services while it lives.
    Q_PROPERTY(kestrane::app::Screens *screens READ screens CONSTANT)
    Q_PROPERTY(int topPadding READ topPadding CONSTANT)
public:
    static AppRoot &instance();
    static AppRoot *create(QQmlEngine *, QJSEngine *);

    QObject *router() const { return m_router; }
    void setRouter(QObject *router);
    Screens *screens() { return &m_screens; }
    // On macOS the pages keep clear of a 22-pixel band at the top of the window.
    int topPadding() const;

Q_SIGNALS:
    void routerChanged();

private:
    AppRoot() = default;
    QObject *m_router = nullptr;
    Screens m_screens;
};

} // namespace kestrane::app
