#pragma once
// The one QML item that shows a router's page stack. Each page is created from its QML component
// with its initial properties and fills the view; the page that comes on top enters with its
// route's transition, a page that leaves the top exits with the reverse of its own.

#include "router/router.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantAnimation>

namespace kestrane::router
{

class RouterView : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject *router READ routerObject WRITE setRouterObject NOTIFY routerChanged)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QQuickItem *currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool transitioning READ transitioning NOTIFY transitioningChanged)
public:
    explicit RouterView(QQuickItem *parent = nullptr);
    ~RouterView() override;

    QObject *routerObject() const { return m_router; }
    void setRouterObject(QObject *router);
    QString location() const { return m_router ? m_router->location() : QString(); }
    QQuickItem *currentPage() const;
    bool transitioning() const { return m_animation.state() == QAbstractAnimation::Running; }

    // The pages shown, bottom first.
    QList<QQuickItem *> pageItems() const;
    // The transition now running (or the last one), and its length.
    Transition lastTransition() const { return m_lastTransition; }
    // Ends a running transition at once.
    Q_INVOKABLE void finishTransition();
    QVariantAnimation &animation() { return m_animation; }

Q_SIGNALS:
    void routerChanged();
    void locationChanged();
    void currentPageChanged();
    void transitioningChanged();
    // A page could not be created from its component.
    void pageError(const QString &message);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Entry {
        QString key;
        QVariantMap properties;
        QPointer<QQuickItem> item;
        std::shared_ptr<void> attachment;
        Transition transition;
        // What held the keyboard while a page above covered this one.
        QPointer<QQuickItem> focus;
    };

    void sync();
    QQuickItem *createPage(const Page &page);
    void applyProgress(QQuickItem *item, const Transition &t, qreal progress);
    void focusTopPage();
    void startTransition(QQuickItem *entering, const Transition &enterT, QQuickItem *leaving,
        const Transition &leaveT);
    // Shows the entering page in full and destroys the leaving ones.
    void completeTransition();
    void layoutPages();

    QPointer<Router> m_router;
    std::vector<Entry> m_entries;
    std::vector<Entry> m_leaving; // pages that leave and are destroyed when the transition ends
    QVariantAnimation m_animation;
    QPointer<QQuickItem> m_entering;
    Transition m_lastTransition;
    Transition m_leaveTransition;
};

} // namespace kestrane::router
