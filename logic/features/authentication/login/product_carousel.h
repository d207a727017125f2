#pragma once
// The product pictures' carousel: which of the six pictures is shown, moving on every 4 seconds
// on the injectable clock and wrapping around endlessly.

#include "async/clock.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrane::authentication
{

class ProductCarousel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QVariantList images READ images CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
public:
    static constexpr async::Duration kInterval { 4000 };

    // The settings' pictures on the default clock (QML).
    explicit ProductCarousel(QObject *parent = nullptr);
    ProductCarousel(QVariantList images, async::Clock &clock, QObject *parent = nullptr);

    int currentIndex() const { return m_index; }
    // A picture chosen by hand; the next move comes a whole interval later.
    void setCurrentIndex(int index);
    QVariantList images() const { return m_images; }
    int count() const { return int(m_images.size()); }

Q_SIGNALS:
    void currentIndexChanged();

private:
    void restart();

    QVariantList m_images;
    async::Clock &m_clock;
    async::TimerHandle m_timer;
    int m_index = 0;
};

} // namespace kestrane::authentication
