/*
 * Packs a 3D LUT into a flat picture with 16-bit values split over two bytes, and makes it
 * reachable for QML by id. A GradeLut enters its picture in one process-wide table when
 * constructed and takes it out when destroyed; the image provider only looks ids up there.
 * GradeLuts builds the matching image address and sees to it that the engine has the provider.
 */
#include "features/colourlab/grade_lut_images.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>

namespace kestrane::colourlab
{
namespace
{

// The mutex guards both the pictures and the counter, because Qt Quick may request images on
// another thread than the one that makes or drops handles. The counter only rises, so the id of a
// dropped LUT does not come to name a later one.
struct Published {
    QMutex mutex;
    QHash<QString, QImage> images;
    quint64 next = 0;
};

Published &published()
{
    static Published table;
    return table;
}

} // namespace

QImage packLut(const CubeLut &lut)
{
    const int n = lut.size;
    QImage image(n * n, 2 * n, QImage::Format_RGBA8888);
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            // For n = 3, the entry (r 2, g 1, b 1) lies at x = 1 * 3 + 2 = 5, its high bytes in
            // row 1 and its low bytes in row 3 + 1 = 4.
            uchar *high = image.scanLine(g) + size_t(4 * b * n);
            uchar *low = image.scanLine(n + g) + size_t(4 * b * n);
            for (int r = 0; r < n; ++r) {
                const std::array<float, 3> &value = lut.at(r, g, b);
                for (int c = 0; c < 3; ++c) {
                    // Clamping first keeps the word within 0 to 65535, so it fits two bytes: 0.5
                    // becomes 32768, high 128 and low 0.
                    const auto word = unsigned(
                        std::lround(double(std::clamp(value[size_t(c)], 0.0F, 1.0F)) * 65535.0));
                    high[4 * r + c] = uchar(word >> 8);
                    low[4 * r + c] = uchar(word & 0xFF);
                }
                // With full alpha, premultiplying leaves the value bytes unchanged.
                high[4 * r + 3] = 255;
                low[4 * r + 3] = 255;
            }
        }
    }
    return image;
}

bool gradeStageRuns()
{
    return QSGRendererInterface::isApiRhiBased(QQuickWindow::graphicsApi());
}

GradeLut::GradeLut(const CubeLut &lut)
    : m_size(lut.size)
    , m_domainMin(lut.domainMin)
    , m_domainMax(lut.domainMax)
{
    // Packed before the lock is taken, so other threads wait only for the insertion.
    QImage image = packLut(lut);
    Published &table = published();
    const QMutexLocker lock(&table.mutex);
    m_imageId = QString::number(++table.next);
    table.images.insert(m_imageId, std::move(image));
}

// Pictures already handed out stay valid, since QImage shares its pixels by reference count.
GradeLut::~GradeLut()
{
    Published &table = published();
    const QMutexLocker lock(&table.mutex);
    table.images.remove(m_imageId);
}

qint64 GradeLut::imageBytes() const
{
    return qint64(m_size) * m_size * 2 * m_size * 4;
}

QImage publishedLutImage(const QString &id)
{
    Published &table = published();
    const QMutexLocker lock(&table.mutex);
    return table.images.value(id);
}

GradeLutImageProvider::GradeLutImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage GradeLutImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    // Never scaled: the stage reads the values at their texels.
    const QImage image = publishedLutImage(id);
    if (size)
        *size = image.size();
    return image;
}

GradeLuts *GradeLuts::create(QQmlEngine *engine, QJSEngine *)
{
    installIn(engine);
    return new GradeLuts;
}

// Can be called repeatedly: a null engine is ignored and a provider already there is kept. The
// engine takes ownership of the new one.
void GradeLuts::installIn(QQmlEngine *engine)
{
    if (engine && !engine->imageProvider(QLatin1String(kProvider)))
        engine->addImageProvider(QLatin1String(kProvider), new GradeLutImageProvider);
}

QUrl GradeLuts::source(const QString &imageId) const
{
    if (imageId.isEmpty())
        return QUrl();
    installIn(qmlEngine(this));
    return QUrl(QStringLiteral("image://") + QLatin1String(kProvider) + QLatin1Char('/') + imageId);
}

} // namespace kestrane::colourlab
