/*
 * Gives the clips state and its parts their text, map, equality and hash forms. The forms nest: a
 * state's text includes its scenes, and a scene's map includes the maps of its shots. Shot and
 * Scene compare by a chosen subset of their fields, and their hashes read the same subset, so
 * values that compare equal also hash equal. A field added to one of the two must be added to the
 * other.
 */
#include "features/browser/clips_state.h"

#include "utils/hashing.h"
#include "utils/text_form.h"

namespace kestrane::browser
{
namespace
{

using utils::textOf;

// Turns each shot into a nested map, since a QVariantMap value cannot be read as plain data while
// it holds a list of structs.
QVariantList shotMaps(const QList<Shot> &shots)
{
    QVariantList list;
    list.reserve(shots.size());
    for (const Shot &shot : shots)
        list.append(shot.toJson());
    return list;
}

} // namespace

QString Counter::toString() const
{
    return QStringLiteral("Counter: scenes: ") + QString::number(scenes)
        + QStringLiteral(", dates: ") + QString::number(dates) + QStringLiteral(", clips: ")
        + QString::number(clips);
}

// An argument left out means "keep", so this cannot unset a field. With cameras { A },
// copyWith(nullopt, true) keeps { A } and sets showUncircled, while an empty list replaces { A }
// and then keeps no clip.
Filter Filter::copyWith(std::optional<QStringList> newCameras, std::optional<bool> newShow) const
{
    Filter copy = *this;
    if (newCameras)
        copy.cameras = std::move(newCameras);
    if (newShow)
        copy.showUncircled = newShow;
    return copy;
}

QString Filter::toString() const
{
    return utils::recordText("Filter(",
        { { "scene", textOf(scene) }, { "date", textOf(date) }, { "reel", textOf(reel) },
            { "cameras", textOf(cameras) }, { "showUncircled", textOf(showUncircled) } },
        ")");
}

QString Date::toString() const
{
    return utils::recordText("Date{",
        { { "date", date }, { "preview", preview }, { "count", textOf(count) },
            { "cameras", textOf(cameras) } },
        "}");
}

// The cameras are left out, so two days that differ in nothing else give the same map though they
// compare unequal.
QVariantMap Date::toJson() const
{
    return { { QStringLiteral("date"), date }, { QStringLiteral("preview"), preview },
        { QStringLiteral("count"), count } };
}

QString Shot::toString() const
{
    return utils::recordText("Shot{",
        { { "name", name }, { "preview", preview }, { "count", textOf(count) },
            { "description", description }, { "cameras", textOf(cameras) },
            { "clips", textOf(clips) } },
        "}");
}

QVariantMap Shot::toJson() const
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("preview"), preview },
        { QStringLiteral("count"), count }, { QStringLiteral("description"), description },
        { QStringLiteral("cameras"), cameras }, { QStringLiteral("clips"), clips } };
}

// Description and clips do not count: shots that differ in these alone are equal.
bool Shot::operator==(const Shot &o) const
{
    return name == o.name && preview == o.preview && count == o.count && cameras == o.cameras;
}

QString Scene::toString() const
{
    return utils::recordText("Scene{",
        { { "name", name }, { "preview", preview }, { "count", textOf(count) },
            { "synopsis", synopsis }, { "comment", comment }, { "location", location },
            { "customInfo", textOf(customInfo) }, { "shots", textOf(shots) },
            { "cameras", textOf(cameras) }, { "lastClipOn", lastClipOn },
            { "isDraft", textOf(isDraft) } },
        "}");
}

// The scene's own cameras are not written, but those of each shot are, through shotMaps().
QVariantMap Scene::toJson() const
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("preview"), preview },
        { QStringLiteral("count"), count }, { QStringLiteral("synopsis"), synopsis },
        { QStringLiteral("comment"), comment }, { QStringLiteral("location"), location },
        { QStringLiteral("customInfo"), customInfo }, { QStringLiteral("shots"), shotMaps(shots) },
        { QStringLiteral("lastClipOn"), lastClipOn }, { QStringLiteral("isDraft"), isDraft } };
}

// Shots are compared by their own reduced rule. A change of synopsis, comment, location,
// customInfo or isDraft alone leaves the scene equal, and so also a Loaded state that contains it.
bool Scene::operator==(const Scene &o) const
{
    return name == o.name && preview == o.preview && count == o.count && shots == o.shots
        && cameras == o.cameras && lastClipOn == o.lastClipOn;
}

QString toString(SortClipsBy sort)
{
    switch (sort) {
    case SortClipsBy::sceneInfo:
        return QStringLiteral("SortClipsBy.sceneInfo");
    case SortClipsBy::clipName:
        return QStringLiteral("SortClipsBy.clipName");
    case SortClipsBy::timeCode:
        return QStringLiteral("SortClipsBy.timeCode");
    }
    // Reached by a value outside the enumerators. The switch has no default, so a compiler can
    // warn when a new ordering is not handled.
    return {};
}

// Any state that is not Loaded prints as the initial one.
QString ClipsState::toString() const
{
    if (const Loaded *s = as<Loaded>()) {
        return QStringLiteral("ClipsState.loaded(clips: ") + textOf(s->clips)
            + QStringLiteral(", scenes: ") + textOf(s->scenes) + QStringLiteral(", dates: ")
            + textOf(s->dates) + QStringLiteral(", counter: ") + s->counter.toString()
            + QLatin1Char(')');
    }
    return QStringLiteral("ClipsState.initial()");
}

size_t qHash(const Counter &c, size_t seed)
{
    return utils::hashFields(seed, c.scenes, c.dates, c.clips);
}

size_t qHash(const Date &d, size_t seed)
{
    return utils::hashFields(seed, d.date, d.preview, d.count, d.cameras);
}

size_t qHash(const Shot &s, size_t seed)
{
    return utils::hashFields(seed, s.name, s.preview, s.count, s.cameras);
}

// Reads the fields that Scene::operator== compares. Hashing the synopsis too, for example, would
// give equal scenes different hashes and break lookups in a QSet or QHash.
size_t qHash(const Scene &s, size_t seed)
{
    return utils::hashFields(seed, s.name, s.preview, s.count, s.shots, s.cameras, s.lastClipOn);
}

// The index of the alternative goes in first, so an initial state and a loaded one with empty
// lists start from different input. An initial state has nothing more to add.
size_t qHash(const ClipsState &state, size_t seed)
{
    seed = utils::hashFields(seed, state.value.index());
    if (const ClipsState::Loaded *s = state.as<ClipsState::Loaded>())
        return utils::hashFields(seed, s->clips, s->scenes, s->dates, s->counter);
    return seed;
}

} // namespace kestrane::browser
