#pragma once
// What the root QML item reads of the composition root: the router and the screen padding.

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
    Q_PROPERTY(int topPadding READ topPadding CONSTANT)
public:
    static AppRoot &instance();
    static AppRoot *create(QQmlEngine *, QJSEngine *);

    QObject *router() const { return m_router; }
    void setRouter(QObject *router);
    // On macOS the pages keep clear of a 22-pixel band at the top of the window.
    int topPadding() const;

Q_SIGNALS:
    void routerChanged();

private:
    AppRoot() = default;
    QObject *m_router = nullptr;
};

} // namespace kestrane::app
