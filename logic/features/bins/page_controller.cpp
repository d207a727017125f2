/*
 * Keeps a pager's page and attachment, announcing real changes only.
 */
#include "features/bins/page_controller.h"

#include "state/set_if_changed.h"

namespace kestrane::bins
{

PageController::PageController(int initialPage, QObject *parent)
    : QObject(parent)
    , m_page(initialPage)
{
}

void PageController::setAttached(bool attached)
{
    if (state::setIfChanged(m_attached, attached))
        Q_EMIT attachedChanged();
}

void PageController::settle(int page)
{
    if (state::setIfChanged(m_page, page))
        Q_EMIT pageChanged();
}

void PageController::jumpToPage(int page)
{
    // Stored before the request goes out, so a handler of jumpRequested already reads the new
    // page. An attached pager is asked to jump even when the page is unchanged.
    settle(page);
    if (m_attached)
        Q_EMIT jumpRequested(page);
}

QString PageController::toString() const
{
    return QStringLiteral("PageController(page: %1)").arg(m_page);
}

} // namespace kestrane::bins
