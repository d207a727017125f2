#pragma once
// The LUTs of the grades as the grade stage (player/GradeStage.qml) samples them: Qt Quick's
// ShaderEffect takes 2D textures only, so a LUT of size N is packed into a picture of N * N by
// 2 * N pixels. The blue axis runs through N slices laid side by side, each an N by N square of
// red (across) and green (down); the upper half holds the high byte of each value (16 bits, the
// value in [0, 1]), the lower half its low byte. Both halves filter linearly within a slice, and
// the stage joins the two bytes and then the two slices around the blue value: trilinear
// interpolation at 16 bits.
//
// A packed LUT is published under an id for as long as its handle lives; QML shows it through
// the image provider "gradeluts":
//   Image { source: GradeLuts.source(id); smooth: true; visible: false }

#include "features/colourlab/cube_lut.h"

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::colourlab
{

// The picture above (RGBA8888, opaque), each value clamped to [0, 1].
QImage packLut(const CubeLut &lut);

// Whether the windows draw through shaders (not Qt Quick's software renderer, which draws no
// ShaderEffect and no video): where they do not, no grade can be shown.
bool gradeStageRuns();

// A LUT as the grade stage takes it; unpublished when the last handle goes.
class GradeLut
{
public:
    explicit GradeLut(const CubeLut &lut);
    ~GradeLut();
    GradeLut(const GradeLut &) = delete;
    GradeLut &operator=(const GradeLut &) = delete;

    QString imageId() const { return m_imageId; }
    int size() const { return m_size; }
    std::array<float, 3> domainMin() const { return m_domainMin; }
    std::array<float, 3> domainMax() const { return m_domainMax; }
    // The packed picture's bytes, for the memory it holds.
    qint64 imageBytes() const;

private:
    QString m_imageId;
    int m_size;
    std::array<float, 3> m_domainMin;
    std::array<float, 3> m_domainMax;
};

// The published pictures by id (a null picture for an id that is not published); any thread.
QImage publishedLutImage(const QString &id);

class GradeLutImageProvider : public QQuickImageProvider
{
public:
    GradeLutImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// QML's door to the provider; it installs the provider in the engine that first uses it.
class GradeLuts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static GradeLuts *create(QQmlEngine *engine, QJSEngine *);
    static constexpr const char *kProvider = "gradeluts";
    static void installIn(QQmlEngine *engine);

    // "image://gradeluts/<id>"; the empty address for an empty id.
    Q_INVOKABLE QUrl source(const QString &imageId) const;
};

} // namespace kestrane::colourlab
