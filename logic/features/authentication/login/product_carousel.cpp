/*
 * Keeps the index of the shown picture and moves it on with a repeating timer, which starts anew
 * after a change by hand.
 */
#include "features/authentication/login/product_carousel.h"

#include "features/authentication/login/product_info.h"
#include "state/set_if_changed.h"

namespace kestrane::authentication
{

ProductCarousel::ProductCarousel(QObject *parent)
    : ProductCarousel(ProductInfo().images(), async::defaultClock(), parent)
{
}

ProductCarousel::ProductCarousel(QVariantList images, async::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_images(std::move(images))
    , m_clock(clock)
{
    restart();
}

void ProductCarousel::setCurrentIndex(int index)
{
    if (m_images.isEmpty())
        return;
    // The second modulo brings negative indexes back into range: with six pictures, -1 gives (-1 +
    // 6) % 6 = 5, and 7 gives 1.
    index = ((index % count()) + count()) % count();
    if (!state::setIfChanged(m_index, index))
        return;
    Q_EMIT currentIndexChanged();
    restart();
}

void ProductCarousel::restart()
{
    // One picture has nowhere to move to, and with none the callback's % count() would divide by
    // zero.
    if (m_images.size() < 2) {
        m_timer.cancel();
        return;
    }
    m_timer = m_clock.periodic(kInterval, [this] {
        m_index = (m_index + 1) % count();
        Q_EMIT currentIndexChanged();
    });
}

} // namespace kestrane::authentication
