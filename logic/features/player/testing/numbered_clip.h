#pragma once
// A test clip whose every frame shows its own index: eight blocks side by side, white for a set
// bit and black for a clear one (the lowest bit at the left), made by ffmpeg as H.264 at a given
// frame rate; and the reading of that index back from a decoded frame. The blocks are wide and
// flat, so that the codec's losses never flip a bit.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVideoFrame>

#include <optional>
#include <stdexcept>

namespace kestrane::test_support
{

struct NumberedClipSpec {
    // As ffmpeg reads a rate: "25", "24000/1001".
    QString frameRate = QStringLiteral("25");
    int frames = 75;
    // A sine tone beside the picture, as a camera's proxy has.
    bool withAudio = false;
};

inline constexpr int kNumberedClipBits = 8;

// Writes the clip to path (an .mp4); throws std::runtime_error when ffmpeg fails.
inline void makeNumberedClip(const QString &path, const NumberedClipSpec &spec)
{
    const QString source = QStringLiteral("color=c=black:size=320x180:rate=%1").arg(spec.frameRate);
    // Block b (40 pixels wide) is white when bit b of the frame number N is set.
    const QString picture
        = QStringLiteral("geq=lum='255*bitand(floor(N/pow(2,floor(X/40))),1)':cb=128:cr=128");
    QStringList args { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
        QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"), source };
    if (spec.withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000");
    args << QStringLiteral("-vf") << picture << QStringLiteral("-frames:v")
         << QString::number(spec.frames) << QStringLiteral("-c:v") << QStringLiteral("libx264")
         << QStringLiteral("-preset") << QStringLiteral("veryfast") << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p");
    if (spec.withAudio)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest");
    args << QStringLiteral("-movflags") << QStringLiteral("+faststart") << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForStarted(10000))
        throw std::runtime_error("ffmpeg cannot be started: " + ffmpeg.errorString().toStdString());
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0)
        throw std::runtime_error(
            "ffmpeg failed: " + QString::fromUtf8(ffmpeg.readAll()).toStdString());
}

// The index a picture of such a clip shows (at any size), none when a block is neither black
// nor white.
inline std::optional<int> frameIndexOf(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const int blockWidth = image.width() / kNumberedClipBits;
    int index = 0;
    for (int bit = 0; bit < kNumberedClipBits; ++bit) {
        // The middle of the block, away from the edges that the codec blurs.
        const int gray = qGray(image.pixel(bit * blockWidth + blockWidth / 2, image.height() / 2));
        if (gray > 192)
            index |= 1 << bit;
        else if (gray > 64)
            return std::nullopt;
    }
    return index;
}

inline std::optional<int> frameIndexOf(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return std::nullopt;
    return frameIndexOf(frame.toImage());
}

} // namespace kestrane::test_support
