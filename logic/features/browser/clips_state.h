#pragma once
// What the clips state holder publishes: the filtered and sorted clips of the current project, its
// shooting days and scenes (with their shots) and their counts, and the browser's filter and
// ordering.

#include "features/browser/clip.h"
#include "features/browser/clip_list.h"

#include "state/closed_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

namespace kestrane::browser
{

struct Counter {
    int scenes = 0;
    int dates = 0;
    int clips = 0; // the clips the user may see, before the filter

    // "Counter: scenes: 1, dates: 2, clips: 3"
    QString toString() const;
    bool operator==(const Counter &) const = default;
};

struct Filter {
    std::optional<QString> scene;
    std::optional<QString> date;
    std::optional<QString> reel; // never set by a screen and not used for filtering
    // Set: only these cameras (an empty list keeps nothing).
    std::optional<QStringList> cameras;
    // false: circled clips only.
    std::optional<bool> showUncircled;

    // Replaces the fields that are given.
    Filter copyWith(std::optional<QStringList> cameras = std::nullopt,
        std::optional<bool> showUncircled = std::nullopt) const;
    // "Filter(scene: null, date: null, reel: null, cameras: null, showUncircled: null)"
    QString toString() const;
    bool operator==(const Filter &) const = default;
};

// One shooting day.
struct Date {
    QString date;
    QString preview; // the thumbnail of the day's middle clip
    int count = 0;
    QStringList cameras; // distinct, ascending by code units

    // "Date{date: …, preview: …, count: …, cameras: […]}"
    QString toString() const;
    // The keys "date", "preview" and "count".
    QVariantMap toJson() const;
    bool operator==(const Date &) const = default;
};

struct Shot {
    QString name; // may be empty
    QString preview;
    int count = 0;
    QString description; // always empty here
    QStringList cameras;
    QVariantList clips; // always empty here

    // "Shot{name: …, preview: …, count: …, description: …, cameras: […], clips: […]}"
    QString toString() const;
    // The keys "name", "preview", "count", "description", "cameras", "clips".
    QVariantMap toJson() const;
    // Over name, preview, count and cameras.
    bool operator==(const Shot &other) const;
};

struct Scene {
    QString name; // never empty
    QString preview;
    int count = 0;
    QString synopsis;
    QString comment;
    QString location;
    QVariantMap customInfo;
    QList<Shot> shots;
    QStringList cameras;
    QString lastClipOn; // the earliest date text of the scene's clips
    bool isDraft = false;

    // "Scene{name: …, preview: …, count: …, synopsis: …, comment: …, location: …, customInfo: …,
    // shots: […], cameras: […], lastClipOn: …, isDraft: false}"
    QString toString() const;
    // The keys "name", "preview", "count", "synopsis", "comment", "location", "customInfo",
    // "shots", "lastClipOn", "isDraft".
    QVariantMap toJson() const;
    // Over name, preview, count, shots, cameras and lastClipOn.
    bool operator==(const Scene &other) const;
};

enum class SortClipsBy { sceneInfo, clipName, timeCode };

// "SortClipsBy.clipName"
QString toString(SortClipsBy sort);

struct ClipsState : state::ClosedState<ClipsState> {
    using Initial = state::Initial;
    // The lists are handed out read-only (a const member of an immutable state).
    struct Loaded {
        ClipList clips; // filtered and sorted
        QList<Scene> scenes; // of all clips the user may see
        QList<Date> dates;
        Counter counter;
        bool operator==(const Loaded &) const = default;
    };

    using Variant = std::variant<Initial, Loaded>;
    Variant value;

    static ClipsState initial() { return { {}, Initial {} }; }
    static ClipsState loaded(
        ClipList clips, QList<Scene> scenes, QList<Date> dates, Counter counter)
    {
        return { {}, Loaded { std::move(clips), std::move(scenes), std::move(dates), counter } };
    }

    // "ClipsState.initial()", "ClipsState.loaded(clips: […], scenes: […], dates: […], counter: …)"
    QString toString() const;
    bool operator==(const ClipsState &) const = default;
};

size_t qHash(const Counter &counter, size_t seed = 0);
size_t qHash(const Date &date, size_t seed = 0);
size_t qHash(const Shot &shot, size_t seed = 0);
size_t qHash(const Scene &scene, size_t seed = 0);
size_t qHash(const ClipsState &state, size_t seed = 0);

} // namespace kestrane::browser
