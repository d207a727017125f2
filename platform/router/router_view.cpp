/*
 * Shows the router's page stack as QML items and animates changes of the top page. When the router
 * announces new pages, sync() ends any running animation, keeps the matching bottom of the stack,
 * creates items for the rest and starts a transition. Items that must stay visible while they go
 * wait in m_leaving until completeTransition() deletes them. A single animation from 0 to 1 drives
 * the entering page forwards and the leaving one backwards through applyProgress(), while
 * layoutPages() sets sizes, stacking and visibility. The view's size goes to the router, whose
 * redirects can depend on it.
 */
#include "router/router_view.h"

#include <QEasingCurve>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace kestrane::router
{
namespace
{

// The CSS "ease" curve: cubic-bezier(0.25, 0.1, 0.25, 1.0).
QEasingCurve easeCurve()
{
    // A segment takes two control points and an end point; the start at (0, 0) is implied, and the
    // curve has to end at (1, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

RouterView::RouterView(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    // Sliding pages start or end outside the view and would otherwise be drawn over its
    // neighbours.
    setClip(true);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The easing is already applied to this value, so applyProgress() can use it linearly.
        const qreal p = v.toReal();
        if (m_entering)
            applyProgress(m_entering, m_lastTransition, p);
        // A leaving page plays its transition in reverse: at 0.25 it is drawn as an entering page
        // would be at 0.75.
        for (Entry &e : m_leaving)
            if (e.item)
                applyProgress(e.item, m_leaveTransition, 1.0 - p);
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        completeTransition();
        Q_EMIT transitioningChanged();
    });
}

RouterView::~RouterView()
{
    // Stopped first, so that no further step reaches items being deleted. Stopping midway does not
    // emit finished, so the leaving pages are deleted here. The view is just the visual parent of
    // its pages, which does not delete them.
    m_animation.stop();
    for (Entry &e : m_leaving)
        delete e.item;
    for (Entry &e : m_entries)
        delete e.item;
}

// An object that is not a Router counts as null. With a null router the view disconnects from the
// old one, and sync() returns without touching the pages shown.
void RouterView::setRouterObject(QObject *router)
{
    auto *r = qobject_cast<Router *>(router);
    if (r == m_router)
        return;
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = r;
    if (m_router) {
        m_router->setWindowSize(size());
        connect(m_router, &Router::pagesChanged, this, &RouterView::sync);
        connect(m_router, &Router::locationChanged, this, &RouterView::locationChanged);
    }
    Q_EMIT routerChanged();
    Q_EMIT locationChanged();
    // The router may have published its pages before it was connected here, and no signal would
    // announce them again.
    sync();
}

// Also null when the top page could not be created, not just when the stack is empty.
QQuickItem *RouterView::currentPage() const
{
    return m_entries.empty() ? nullptr : m_entries.back().item.data();
}

// The list keeps a null for a page that could not be created, so positions still match the
// entries.
QList<QQuickItem *> RouterView::pageItems() const
{
    QList<QQuickItem *> items;
    for (const Entry &e : m_entries)
        items.append(e.item);
    return items;
}

void RouterView::finishTransition()
{
    // Jumping to the end emits finished before this call returns, so the leaving pages are gone
    // and the top page is in place afterwards.
    if (m_animation.state() == QAbstractAnimation::Running)
        m_animation.setCurrentTime(m_animation.duration());
}

QQuickItem *RouterView::createPage(const Page &page)
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) {
        Q_EMIT pageError(QStringLiteral("The router view has no QML engine"));
        return nullptr;
    }
    QQmlComponent component(engine, page.component, QQmlComponent::PreferSynchronous);
    // A component that is still loading is not ready either and is treated as a failure; nothing
    // here waits for it.
    if (!component.isReady()) {
        qWarning("Cannot create the page %s: %s", qPrintable(page.component.toString()),
            qPrintable(component.errorString()));
        Q_EMIT pageError(component.errorString());
        return nullptr;
    }
    // A page whose route gives it a state holder that is a QObject receives it as "pageHolder".
    QVariantMap properties = page.properties;
    // The holder goes into the local copy. sync() compares the page's own properties to decide
    // what to keep, and these stay free of it.
    if (QObject *holder = page.attachment ? page.attachment->object() : nullptr)
        properties.insert(QStringLiteral("pageHolder"), QVariant::fromValue(holder));
    // The page is in the view, at its size, before it completes: what it reads of its window
    // and its size while it is made (in Component.onCompleted, say) is what it shows in.
    QObject *object = component.beginCreate(qmlContext(this));
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
        item->setParentItem(this);
        item->setSize(size());
        // Initial properties have to be set between beginCreate and completeCreate, so that
        // required properties are satisfied and Component.onCompleted sees the values.
        component.setInitialProperties(item, properties);
    }
    component.completeCreate();
    if (!item || component.isError()) {
        delete object;
        Q_EMIT pageError(component.errorString());
        return nullptr;
    }
    return item;
}

void RouterView::sync()
{
    if (!m_router)
        return;
    // Ending the old transition first empties m_leaving and leaves a single visible page to start
    // from.
    finishTransition();
    const std::vector<Page> &pages = m_router->pages();
    const QQuickItem *oldTop = currentPage();
    const Transition oldTopTransition
        = m_entries.empty() ? Transition {} : m_entries.back().transition;

    // The page that loses the top keeps what held the keyboard, for when it is on top again.
    if (!m_entries.empty() && m_entries.back().item && window())
        m_entries.back().focus = window()->activeFocusItem();

    // Keep the common bottom of the stack, replace the rest.
    size_t keep = 0;
    // Both key and properties have to match: home and bin b1 against home and bin b2 keep one
    // entry. An entry without an item ends the run too, so a page that failed is tried again at
    // the next sync.
    while (keep < pages.size() && keep < m_entries.size() && pages[keep].key == m_entries[keep].key
        && pages[keep].properties == m_entries[keep].properties && m_entries[keep].item)
        ++keep;
    std::vector<Entry> removed(std::make_move_iterator(m_entries.begin() + keep),
        std::make_move_iterator(m_entries.end()));
    m_entries.erase(m_entries.begin() + keep, m_entries.end());
    for (size_t i = keep; i < pages.size(); ++i) {
        QQuickItem *item = createPage(pages[i]);
        // A failed page gets an entry with a null item, which keeps the entries in step with the
        // router's pages.
        m_entries.push_back(
            { pages[i].key, pages[i].properties, item, pages[i].attachment, pages[i].transition });
    }

    QQuickItem *newTop = currentPage();
    // From /projects/create to /projects both remaining pages are kept, so this is false and the
    // old top animates away. From /projects to a bin one is kept and one is new, so the new page
    // animates in.
    const bool pushed = pages.size() > keep; // a new page comes on top
    QQuickItem *leaving = nullptr;
    for (Entry &e : removed) {
        if (e.item == oldTop && oldTop != newTop && !pushed) {
            leaving = e.item;
            m_leaving.push_back(std::move(e));
        } else if (e.item == oldTop && pushed) {
            // Replaced by a new page: it stays under the entering page until the transition ends.
            e.item->setZ(-1);
            m_leaving.push_back(std::move(e));
            m_leaving.back().transition = { TransitionKind::None, 0 };
        } else {
            // These pages were hidden under the old top, so they can go without an animation.
            delete e.item;
        }
    }
    layoutPages();
    // The new items were created while the removed ones still existed, so a new page cannot have
    // the old top's address and be mistaken for it.
    if (newTop != oldTop) {
        focusTopPage();
        if (pushed)
            startTransition(newTop, m_entries.back().transition, nullptr, {});
        else
            startTransition(nullptr, {}, leaving, oldTopTransition);
        Q_EMIT currentPageChanged();
    }
}

// Keys go to the page on top: a new page keeps the focus it took while it was made; a page that
// is shown again gets back what held the keyboard when it was covered, else the page itself.
void RouterView::focusTopPage()
{
    if (m_entries.empty() || !m_entries.back().item || !window())
        return;
    Entry &top = m_entries.back();
    const QQuickItem *focused = window()->activeFocusItem();
    if (focused && (focused == top.item || top.item->isAncestorOf(focused)))
        return;
    // The remembered item was the window's focus item, which may have been outside this page, so
    // it is used only if it lies inside.
    if (top.focus && top.item->isAncestorOf(top.focus))
        top.focus->forceActiveFocus(Qt::OtherFocusReason);
    else
        top.item->forceActiveFocus(Qt::OtherFocusReason);
}

void RouterView::startTransition(
    QQuickItem *entering, const Transition &enterT, QQuickItem *leaving, const Transition &leaveT)
{
    m_entering = entering;
    // On a pop nothing enters, and the leaving page's own transition sets the duration and the
    // easing.
    m_lastTransition = entering ? enterT : leaveT;
    m_leaveTransition = leaveT;
    const Transition &t = m_lastTransition;
    const int duration = t.kind == TransitionKind::None ? 0 : t.durationMs;
    // Puts the page at its starting position now, so that it is not shown in its final place
    // before the first step.
    if (entering)
        applyProgress(entering, enterT, 0.0);
    if (duration <= 0) {
        completeTransition();
        return;
    }
    m_animation.setDuration(duration);
    m_animation.setEasingCurve(t.kind == TransitionKind::SlideFromTop
            ? easeCurve()
            : QEasingCurve(QEasingCurve::OutCubic));
    m_animation.start();
    Q_EMIT transitioningChanged();
}

// Reached when the animation ends or when there is none to run. The animation is stopped in both
// cases, so layoutPages() shows the top page alone.
void RouterView::completeTransition()
{
    if (m_entering)
        applyProgress(m_entering, m_lastTransition, 1.0);
    for (Entry &e : m_leaving)
        delete e.item;
    m_leaving.clear();
    layoutPages();
}

// p says how far the page has arrived: 0 is away, 1 is in place. The kinds set both opacity and
// position, so nothing remains from an earlier transition. In a view 400 high at p = 0.25,
// SlideFromTop gives y = -300 and Dialog y = 300; Platform comes from the right, at x = 450 for a
// width of 600.
void RouterView::applyProgress(QQuickItem *item, const Transition &t, qreal p)
{
    item->setVisible(true);
    switch (t.kind) {
    case TransitionKind::None:
        item->setOpacity(1);
        item->setPosition({ 0, 0 });
        break;
    case TransitionKind::Fade:
        item->setOpacity(p);
        item->setPosition({ 0, 0 });
        break;
    case TransitionKind::SlideFromTop:
        item->setOpacity(1);
        item->setPosition({ 0, -height() * (1.0 - p) });
        break;
    case TransitionKind::Platform:
        item->setOpacity(1);
        item->setPosition({ width() * (1.0 - p), 0 });
        break;
    case TransitionKind::Dialog:
        item->setOpacity(1);
        item->setPosition({ 0, height() * (1.0 - p) });
        break;
    }
}

void RouterView::layoutPages()
{
    // While a transition runs, the page under the top one shows through; otherwise only the top.
    const bool running = m_animation.state() == QAbstractAnimation::Running;
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        QQuickItem *item = m_entries[i].item;
        if (!item)
            continue;
        item->setSize(size());
        item->setZ(qreal(i));
        const bool top = i + 1 == count;
        // During a transition the animation owns the top page's position and opacity; resetting
        // them here would make it jump.
        if (top && !running)
            applyProgress(item, { TransitionKind::None, 0 }, 1.0);
        item->setVisible(top || (running && i + 2 == count));
    }
    for (Entry &e : m_leaving) {
        if (e.item) {
            e.item->setSize(size());
            e.item->setVisible(true);
            // A replaced page was marked with -1 and stays below the entries, which count from 0.
            // A popped page goes above them: with two entries left at 0 and 1, it gets 2.
            e.item->setZ(e.item->z() < 0 ? -1 : qreal(count));
        }
    }
}

void RouterView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The router just stores the size for its next evaluation; resizing alone runs no redirects.
    if (m_router)
        m_router->setWindowSize(newGeometry.size());
    layoutPages();
}

} // namespace kestrane::router
