#include "features/browser/clip.h"

#include "utils/hashing.h"
#include "utils/record_reader.h"

#include <typeinfo>

namespace kestrane::browser
{

void ClipBasic::readBasic(const QVariantMap &map, const char *record)
{
    const utils::RecordReader r(QString::fromLatin1(record), map);
    name = r.text(QStringLiteral("name"));
    scene = r.text(QStringLiteral("scene"));
    shot = r.text(QStringLiteral("shot"));
    take = r.text(QStringLiteral("take"));
    thumb = r.text(QStringLiteral("thumb"));
    still = r.text(QStringLiteral("still"));
    date = r.text(QStringLiteral("date"));
    circled = r.flag(QStringLiteral("circled"));
    hidden = r.flag(QStringLiteral("hidden"));
    camera = r.optionalText(QStringLiteral("camera"));
    timecode = r.text(QStringLiteral("timecode"));
    libraryPath = r.text(QStringLiteral("librarypath"));
    reelName = r.text(QStringLiteral("reelname"));
}

ClipBasic ClipBasic::fromJson(const QVariantMap &map)
{
    ClipBasic clip;
    clip.readBasic(map, "ClipBasic");
    return clip;
}

QVariantMap ClipBasic::basicJson() const
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("scene"), scene },
        { QStringLiteral("shot"), shot }, { QStringLiteral("take"), take },
        { QStringLiteral("thumb"), thumb }, { QStringLiteral("still"), still },
        { QStringLiteral("date"), date }, { QStringLiteral("camera"), utils::orNull(camera) },
        { QStringLiteral("circled"), circled }, { QStringLiteral("hidden"), hidden },
        { QStringLiteral("timecode"), timecode }, { QStringLiteral("librarypath"), libraryPath },
        { QStringLiteral("reelname"), reelName } };
}

QVariantMap ClipBasic::toJson() const
{
    return basicJson();
}

QString ClipBasic::toString() const
{
    return QStringLiteral("Clip {name: ") + name + u'}';
}

bool ClipBasic::sameBasic(const ClipBasic &o) const
{
    return name == o.name && scene == o.scene && shot == o.shot && take == o.take
        && thumb == o.thumb && still == o.still && date == o.date && camera == o.camera
        && circled == o.circled && hidden == o.hidden && timecode == o.timecode
        && libraryPath == o.libraryPath && reelName == o.reelName;
}

bool ClipBasic::operator==(const ClipBasic &other) const
{
    return typeid(*this) == typeid(other) && equals(other);
}

size_t qHash(const ClipBasic &c, size_t seed)
{
    return utils::hashFields(seed, c.name, c.scene, c.shot, c.take, c.thumb, c.still, c.date,
        c.camera, c.circled, c.hidden, c.timecode, c.libraryPath, c.reelName);
}

} // namespace kestrane::browser
