/*
 * Reads, writes, compares and hashes a clip's list fields from one table, kBasicFields, so a field
 * added there takes part in all of these at once. Equality asks for the same dynamic type first
 * and then leaves the fields to equals(). sharesFields() is the cheap test beside it, which looks
 * at string storage instead of characters.
 */
#include "features/browser/clip.h"

#include "utils/record_fields.h"

#include <typeinfo>

namespace kestrane::browser
{

namespace
{

using utils::field;

// The thirteen list-item keys, each absent as empty (or false, or no camera).
constexpr auto kBasicFields = std::make_tuple(field("name", &ClipBasic::name),
    field("scene", &ClipBasic::scene), field("shot", &ClipBasic::shot),
    field("take", &ClipBasic::take), field("thumb", &ClipBasic::thumb),
    field("still", &ClipBasic::still), field("date", &ClipBasic::date),
    field("circled", &ClipBasic::circled), field("hidden", &ClipBasic::hidden),
    field("camera", &ClipBasic::camera), field("timecode", &ClipBasic::timecode),
    field("librarypath", &ClipBasic::libraryPath), field("reelname", &ClipBasic::reelName));

} // namespace

void ClipBasic::readBasic(const QVariantMap &map, const char *record)
{
    utils::readFields(
        utils::RecordReader(utils::detail::fieldKey(record), map), *this, kBasicFields);
}

ClipBasic ClipBasic::fromJson(const QVariantMap &map)
{
    ClipBasic clip;
    clip.readBasic(map, "ClipBasic");
    return clip;
}

QVariantMap ClipBasic::basicJson() const
{
    return utils::writeFields(*this, kBasicFields);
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
    return utils::sameFields(*this, o, kBasicFields);
}

namespace
{

// Same buffer and same length, no characters read. Equal texts in separate buffers give false, so
// false doesn't mean that they differ.
bool identical(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// Two absent values are identical; an absent and an empty one are not.
bool identical(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a ? b && identical(*a, *b) : !b;
}

bool identical(bool a, bool b)
{
    return a == b;
}

} // namespace

bool ClipBasic::sharesFields(const ClipBasic &other) const
{
    // A derived clip may have fields that the table doesn't list, so only two plain ClipBasic
    // objects can be vouched for.
    if (typeid(*this) != typeid(ClipBasic) || typeid(other) != typeid(ClipBasic))
        return false;
    bool same = true;
    // The loop visits every field, but after the first mismatch `same &&` skips the comparison.
    utils::detail::forEachField(kBasicFields,
        [&](const auto &f) { same = same && identical(this->*f.member, other.*f.member); });
    return same;
}

bool ClipBasic::operator==(const ClipBasic &other) const
{
    // The type check keeps equality symmetric between a plain clip and a derived one.
    return typeid(*this) == typeid(other) && equals(other);
}

size_t qHash(const ClipBasic &c, size_t seed)
{
    // Covers the table's fields only: clips of different types with the same fields hash alike,
    // and operator== tells them apart.
    return utils::hashOfFields(seed, c, kBasicFields);
}

} // namespace kestrane::browser
