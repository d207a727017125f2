// The grade stage (GradeStage.qml) in a real window (under Xvfb: the xcb platform draws it
// through OpenGL): a still test pattern, no codec in between, drawn through the stage as the
// clip detail lays it over its video (the item's layer), and every pixel of the window compared
// with the CPU's grade of the same picture (CDL and trilinear LUT), and, for the LUT alone, with
// ffmpeg's lut3d filter: at most 2 of 255 apart in every channel. Then the seeded graded clip of
// the local stack played through the stage. With KESTRANE_SCREENSHOT_DIR set, the pictures are
// written there.

#include "async/testing/run_to_end.h"
#include "features/browser/testing/seeded_clip.h"
#include "features/browser/thumbnail_cache.h"
#include "features/colourlab/color_correction.h"
#include "features/colourlab/cube_lut.h"
#include "features/colourlab/lut_library.h"
#include "features/colourlab/testing/grade_reference.h"
#include "features/player/media_player_controller.h"
#include "features/player/testing/player_display_test.h"
#include "firebase/core/testing/local_stack.h"
#include "firebase/firestore/firestore.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QVector3D>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrane::player
{
namespace
{

using colourlab::CDL;
using colourlab::CubeLut;
using colourlab::GradeLut;
using test_support::gradeImage;
using test_support::largestDifference;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// Red across, green down, blue in fine steps of both: the picture reaches most of the colour
// cube, dark and bright, grey and saturated.
QImage testPattern()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixel(x, y,
                qRgb(x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), (x * 7 + y * 13) % 256));
    return image;
}

// A LUT that bends and mixes the channels, so that interpolation errors would show: red lifted
// by green, green bent by a sine of red, blue raised to 1.6 with some red in it.
QByteArray mixingCube(int size, const QByteArray &header = {})
{
    QByteArray text
        = "TITLE \"mixing\"\n" + header + "LUT_3D_SIZE " + QByteArray::number(size) + "\n";
    for (int b = 0; b < size; ++b) {
        for (int g = 0; g < size; ++g) {
            for (int r = 0; r < size; ++r) {
                const double rv = r / double(size - 1);
                const double gv = g / double(size - 1);
                const double bv = b / double(size - 1);
                const double outR = std::clamp(0.85 * std::sqrt(rv) + 0.15 * gv * bv, 0.0, 1.0);
                const double outG = std::clamp(0.8 * gv + 0.2 * std::sin(3.0 * rv) * gv, 0.0, 1.0);
                const double outB = std::clamp(0.9 * std::pow(bv, 1.6) + 0.1 * rv, 0.0, 1.0);
                text += QByteArray::number(outR, 'f', 6) + ' ' + QByteArray::number(outG, 'f', 6)
                    + ' ' + QByteArray::number(outB, 'f', 6) + '\n';
            }
        }
    }
    return text;
}

CDL cdl(colourlab::RGB slope, colourlab::RGB offset, colourlab::RGB power, double saturation)
{
    CDL c;
    c.slope = slope;
    c.offset = offset;
    c.power = power;
    c.saturation = saturation;
    return c;
}

QVector3D vector(const colourlab::RGB &rgb)
{
    return QVector3D(float(rgb.r), float(rgb.g), float(rgb.b));
}

QVector3D vector(const std::array<float, 3> &rgb)
{
    return QVector3D(rgb[0], rgb[1], rgb[2]);
}

void writeShot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("KESTRANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class GradeStageItest : public test_support::PlayerDisplayTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs a display that draws shaders (ctest runs it under xvfb-run)";
        test_support::keepQmlWarnings(engine, warnings);
        ASSERT_TRUE(folder.isValid());
        pattern = testPattern();
        patternPath = folder.filePath(QStringLiteral("pattern.png"));
        ASSERT_TRUE(pattern.save(patternPath));
    }

    // A window of the given size whose item `shown` (the QML of `item`, which names the layer's
    // effect GRADE_STAGE) is drawn through the stage while `graded`; the window's properties
    // are the stage's settings, `stage` is the stage once made and `ready` says that the
    // picture and the LUT are there (the picture's part, `pictureReady`, is for `item` to set).
    std::unique_ptr<QQuickWindow> showGraded(QByteArray item, QSize size, bool graded,
        const QVariantMap &properties, const QString &name)
    {
        item.replace("GRADE_STAGE", R"(GradeStage {
            lutId: window.lutId
            size: window.lutSize
            slope: window.slope
            offset: window.offset
            power: window.power
            saturation: window.saturation
            domainMin: window.domainMin
            domainMax: window.domainMax
            Component.onCompleted: window.stage = this
        })");
        const QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
import QtMultimedia
import Kestrane
Window {
    id: window
    visible: true; color: "black"
    property url source
    property bool graded
    property bool pictureReady
    property string lutId
    property int lutSize
    property vector3d slope: Qt.vector3d(1, 1, 1)
    property vector3d offset: Qt.vector3d(0, 0, 0)
    property vector3d power: Qt.vector3d(1, 1, 1)
    property real saturation: 1
    property vector3d domainMin: Qt.vector3d(0, 0, 0)
    property vector3d domainMax: Qt.vector3d(1, 1, 1)
    property Item stage
    readonly property bool ready: pictureReady
        && (!graded || (stage !== null && (lutId === "" || stage.lut.status === Image.Ready)))
)") + item + "\n}\n";
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/") + name + QStringLiteral(".qml")));
        QVariantMap initial = properties;
        initial.insert(QStringLiteral("width"), size.width());
        initial.insert(QStringLiteral("height"), size.height());
        initial.insert(QStringLiteral("graded"), graded);
        QObject *object = component.createWithInitialProperties(initial);
        EXPECT_TRUE(object) << component.errorString().toStdString();
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(object));
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return window;
    }

    // The pattern in a window of its own size, drawn through the stage as its layer's effect.
    std::unique_ptr<QQuickWindow> show()
    {
        return showGraded(QByteArrayLiteral(R"(
    pictureReady: picture.status === Image.Ready
    Image {
        id: picture
        anchors.fill: parent
        source: window.source
        smooth: false
        layer.enabled: window.graded
        layer.effect: GRADE_STAGE
    })"),
            QSize(kWidth, kHeight), true,
            { { QStringLiteral("source"), QUrl::fromLocalFile(patternPath) } },
            QStringLiteral("GradeStageWindow"));
    }

    static void setGrade(QQuickWindow &window, const CDL &c, const GradeLut *lut)
    {
        window.setProperty("slope", vector(c.slope));
        window.setProperty("offset", vector(c.offset));
        window.setProperty("power", vector(c.power));
        window.setProperty("saturation", c.saturation);
        window.setProperty("lutId", lut ? lut->imageId() : QString());
        window.setProperty("lutSize", lut ? lut->size() : 0);
        window.setProperty("domainMin", lut ? vector(lut->domainMin()) : QVector3D(0, 0, 0));
        window.setProperty("domainMax", lut ? vector(lut->domainMax()) : QVector3D(1, 1, 1));
    }

    // The window's picture once the pattern (and the LUT) are loaded.
    static QImage picture(QQuickWindow &window)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.property("ready").toBool(); }, 60000));
        const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(image.size(), window.size());
        return image;
    }

    QTemporaryDir folder;
    QImage pattern;
    QString patternPath;
    QStringList warnings;
    QQmlEngine engine;
};

TEST_F(GradeStageItest, DrawsEveryPixelAsTheCpuGradesIt)
{
    struct Case {
        const char *name;
        CDL grade;
        QByteArray cube; // none: the CDL alone
    };
    const CDL identity;
    const CDL warm = cdl({ 1.15, 1.0, 0.82 }, { 0.02, -0.01, 0.04 }, { 0.9, 1.1, 1.25 }, 1.35);
    const CDL pale = cdl({ 0.7, 0.75, 0.8 }, { 0.1, 0.12, 0.08 }, { 1.4, 1.3, 1.2 }, 0.5);
    const Case cases[] = {
        { "cdl_only", warm, QByteArray() },
        { "desaturating_cdl_only", pale, QByteArray() },
        { "lut_only_33", identity, mixingCube(33) },
        { "cdl_and_lut_17", warm, mixingCube(17) },
        { "cdl_and_lut_with_domain", pale,
            mixingCube(9, "DOMAIN_MIN -0.1 0.0 0.05\nDOMAIN_MAX 1.1 0.9 1.0\n") },
    };
    const std::unique_ptr<QQuickWindow> window = show();
    ASSERT_TRUE(window);
    const QImage plain = pattern.convertToFormat(QImage::Format_RGB32);
    for (const Case &c : cases) {
        std::optional<CubeLut> lut;
        std::unique_ptr<GradeLut> packed;
        if (!c.cube.isEmpty()) {
            lut = CubeLut::parse(c.cube);
            packed = std::make_unique<GradeLut>(*lut);
        }
        // Each grade over the last one's picture: the page's grade changing on screen.
        setGrade(*window, c.grade, packed.get());
        const QImage drawn = picture(*window);
        const QImage expected = gradeImage(pattern, c.grade, lut ? &*lut : nullptr);
        writeShot(drawn, QStringLiteral("grade_stage_") + QLatin1String(c.name));
        EXPECT_LE(largestDifference(drawn, expected), 2) << c.name;
        EXPECT_GT(largestDifference(drawn, plain), 40) << c.name << ": the grade shows";
    }
    // Without the stage the picture is the pattern itself.
    window->setProperty("graded", false);
    EXPECT_LE(largestDifference(picture(*window), plain), 0);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(GradeStageItest, TheLutAloneDrawsWhatFfmpegsLut3dMakes)
{
    const QByteArray cube = mixingCube(33);
    const QString cubePath = folder.filePath(QStringLiteral("mixing.cube"));
    const QString outPath = folder.filePath(QStringLiteral("ffmpeg.png"));
    {
        QFile file(cubePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cube);
    }
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-i"), patternPath, QStringLiteral("-vf"),
            QStringLiteral("lut3d=file=%1:interp=trilinear").arg(cubePath),
            QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), outPath });
    ASSERT_TRUE(ffmpeg.waitForFinished(60000)) << "ffmpeg did not end";
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
    const QImage byFfmpeg(outPath);
    ASSERT_EQ(byFfmpeg.size(), QSize(kWidth, kHeight));

    const CubeLut lut = CubeLut::parse(cube);
    const GradeLut packed(lut);
    const std::unique_ptr<QQuickWindow> window = show();
    ASSERT_TRUE(window);
    setGrade(*window, CDL(), &packed);
    const QImage drawn = picture(*window);
    writeShot(drawn, QStringLiteral("grade_stage_lut_only"));
    writeShot(byFfmpeg, QStringLiteral("grade_stage_lut_only_ffmpeg"));
    EXPECT_LE(largestDifference(drawn, byFfmpeg), 2);
    EXPECT_LE(largestDifference(gradeImage(pattern, CDL(), &lut), byFfmpeg), 2)
        << "the CPU's reference agrees with ffmpeg";
    EXPECT_GT(largestDifference(byFfmpeg, pattern), 40) << "the LUT changes the picture";
}

// The spread of the pixels' grey values: the contrast of a picture.
double greySpread(const QImage &image)
{
    double sum = 0;
    double squares = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double grey = qGray(image.pixel(x, y));
            sum += grey;
            squares += grey * grey;
        }
    }
    const double n = double(image.width()) * image.height();
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

class SeededGradeItest : public GradeStageItest
{
protected:
    void SetUp() override
    {
        GradeStageItest::SetUp();
        if (IsSkipped())
            return;
        KESTRANE_REQUIRE_LOCAL_STACK();
        if (test_support::LocalStack::get()
                .value(QStringLiteral("FIRESTORE_EMULATOR_HOST"))
                .isEmpty())
            GTEST_SKIP() << "no Firestore emulator in the local stack";
    }

    // The clip's video in a window at the proxy's size, through the stage while `graded`.
    std::unique_ptr<QQuickWindow> showVideo(const QUrl &source)
    {
        return showGraded(QByteArrayLiteral(R"(
    pictureReady: true
    property alias controller: player
    property alias output: output
    MediaPlayerController { id: player; source: window.source; videoOutput: output }
    VideoOutput {
        id: output
        anchors.fill: parent
        layer.enabled: window.graded
        layer.effect: GRADE_STAGE
    })"),
            QSize(640, 360), false, { { QStringLiteral("source"), source } },
            QStringLiteral("GradedVideoWindow"));
    }

    // Loads the source and shows its frame at 1 s, paused.
    static void pauseAtOneSecond(QQuickWindow &window)
    {
        auto *controller = qobject_cast<MediaPlayerController *>(
            window.property("controller").value<QObject *>());
        auto *output = window.property("output").value<QObject *>();
        ASSERT_TRUE(controller && output);
        auto *sink = output->property("videoSink").value<QVideoSink *>();
        ASSERT_TRUE(sink);
        controller->initialise();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->value().initialised; }, 60000))
            << controller->value().errorDescription.toStdString();
        controller->seekTo(std::chrono::milliseconds(1000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QVideoFrame frame = sink->videoFrame();
                return frame.isValid() && std::abs(frame.startTime() / 1000 - 1000) < 40;
            },
            60000));
    }
};

TEST_F(SeededGradeItest, TheSeededGradedClipPlaysUnderItsGrade)
{
    const QVariantMap clip = test_support::seededClip(QStringLiteral("A001C001"));
    const QUrl log(clip.value(QStringLiteral("log")).toString());
    const QUrl h264(clip.value(QStringLiteral("h264")).toString());
    ASSERT_TRUE(log.isValid() && !log.isEmpty()) << "the seed gives A001C001 a log proxy";
    const colourlab::ColorCorrection grade = colourlab::ColorCorrection::fromJson(
        clip.value(QStringLiteral("lastUpdatedColorCorrection")).toMap());

    // The LUT through the file cache, as the clip detail loads it.
    browser::ThumbnailCache files(
        browser::ThumbnailCache::Options { folder.filePath(QStringLiteral("cache")),
            8 * 1024 * 1024, [](QString) -> QCoro::Task<QString> {
                throw std::runtime_error("no storage lookups here");
                co_return QString();
            } });
    colourlab::LutLibrary luts([&files](QString address) { return files.fetch(address); });
    std::optional<colourlab::LutLibrary::Result> loaded;
    QObject context;
    luts.load(grade.lutURL, &context, [&](const colourlab::LutLibrary::Result &r) { loaded = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, 60000));
    ASSERT_TRUE(loaded->lut) << loaded->error.toStdString();
    EXPECT_EQ(loaded->lut->size(), 33);

    const std::unique_ptr<QQuickWindow> window = showVideo(log);
    ASSERT_TRUE(window);
    setGrade(*window, grade.cdl, loaded->lut.get());
    pauseAtOneSecond(*window);
    const QImage flat = picture(*window);
    window->setProperty("graded", true);
    const QImage graded = picture(*window);
    writeShot(flat, QStringLiteral("seeded_log_without_grade"));
    writeShot(graded, QStringLiteral("seeded_log_with_grade"));

    // The same frame graded on the GPU as on the CPU.
    const CubeLut lut = CubeLut::parse(test_support::runToEnd(files.fetch(grade.lutURL)));
    EXPECT_LE(largestDifference(graded, gradeImage(flat, grade.cdl, &lut)), 2);
    EXPECT_GT(greySpread(graded), 1.3 * greySpread(flat)) << "the grade restores the contrast";

    const std::unique_ptr<QQuickWindow> plain = showVideo(h264);
    ASSERT_TRUE(plain);
    pauseAtOneSecond(*plain);
    writeShot(picture(*plain), QStringLiteral("seeded_h264"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace kestrane::player
