#include "features/browser/clips_cubit.h"

#include "async/uncaught_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/natural_order.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace kestrane::browser
{
namespace
{

logging::Logger &clipsCubitLog()
{
    return utils::logger(utils::kClipsCubitLogger);
}

const QString &cleared()
{
    static const QString id = QStringLiteral("CLEARED");
    return id;
}

using clip_lists::ClipIndex;
using clip_lists::TextNumbers;

// The texts of a list read anew each lie in a block of their own: reading them a few clips ahead
// lets their memory arrive while the clips before are read.
constexpr std::size_t kReadAhead = 8;

inline void readAhead(const QString &text)
{
    __builtin_prefetch(text.constData());
}

bool keeps(const ClipBasic &clip, clip_lists::Rights rights, bool circledOnly)
{
    if ((circledOnly || !rights.uncircled) && !clip.circled)
        return false;
    return rights.hiddenTag || !clip.hidden;
}

// Per number of the texts, its place once they are ordered by `less`; texts that are neither
// less nor greater than their neighbour share its place.
template <typename Less> std::vector<int> placesOf(const QStringList &texts, Less less)
{
    std::vector<int> order(static_cast<std::size_t>(texts.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(
        order.begin(), order.end(), [&](int a, int b) { return less(texts.at(a), texts.at(b)); });
    std::vector<int> places(order.size(), 0);
    int place = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && less(texts.at(order[i - 1]), texts.at(order[i])))
            ++place;
        places[static_cast<std::size_t>(order[i])] = place;
    }
    return places;
}

// The distinct cameras of some clips of the index, ascending by code units.
class CameraSet
{
public:
    void add(int camera)
    {
        // A day or a shot holds a handful of cameras.
        if (std::find(m_numbers.begin(), m_numbers.end(), camera) == m_numbers.end())
            m_numbers.push_back(camera);
    }
    QStringList names(const ClipIndex &index, const std::vector<int> &plainPlaces) const
    {
        std::vector<int> numbers = m_numbers;
        std::sort(numbers.begin(), numbers.end(), [&](int a, int b) {
            return plainPlaces[std::size_t(a)] < plainPlaces[std::size_t(b)];
        });
        QStringList list;
        list.reserve(static_cast<qsizetype>(numbers.size()));
        for (int number : numbers)
            list.append(index.cameras.text(number));
        return list;
    }

private:
    std::vector<int> m_numbers;
};

// The clips of each number of one field, in list order, all in one array.
class Groups
{
public:
    Groups(const ClipIndex &index, int count, int ClipIndex::Keys::*field)
        : m_start(static_cast<std::size_t>(count) + 1, 0)
        , m_rows(index.keys.size())
    {
        for (const ClipIndex::Keys &keys : index.keys)
            ++m_start[static_cast<std::size_t>(keys.*field) + 1];
        for (std::size_t g = 1; g < m_start.size(); ++g)
            m_start[g] += m_start[g - 1];
        std::vector<int> next(m_start.begin(), m_start.end() - 1);
        for (std::size_t row = 0; row < index.keys.size(); ++row)
            m_rows[std::size_t(next[std::size_t(index.keys[row].*field)]++)] = int(row);
    }
    std::span<const int> of(int number) const
    {
        const std::size_t first = std::size_t(m_start[std::size_t(number)]);
        return { m_rows.data() + first, std::size_t(m_start[std::size_t(number) + 1]) - first };
    }
    int count() const { return int(m_start.size()) - 1; }

private:
    std::vector<int> m_start;
    std::vector<int> m_rows;
};

const QString &middleThumb(const ClipIndex &index, std::span<const int> rows)
{
    return index.clips[static_cast<std::size_t>(rows[rows.size() / 2])]->thumb;
}

// Equal texts, compared here: the texts of a field are short (a take, a camera, a day) and
// most differ in their length or their first units.
inline bool sameText(const QString &a, const QString &b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    if (x == y)
        return true;
    constexpr qsizetype kShort = 16;
    if (size > kShort)
        return std::memcmp(x, y, std::size_t(size) * sizeof(QChar)) == 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// A text for sorting in the order of code units: its first twelve code units packed into three
// numbers that compare as they do, so that most comparisons read neither the record nor the text
// (a time code "HH:MM:SS:FF" fits whole).
class SortText
{
public:
    explicit SortText(QStringView text)
        : m_text(text)
    {
        for (qsizetype i = 0; i < kPacked && i < text.size(); ++i)
            m_packed[std::size_t(i / 4)] |= quint64(text[i].unicode()) << (16 * (3 - i % 4));
    }
    int compare(const SortText &other) const
    {
        for (std::size_t i = 0; i < m_packed.size(); ++i) {
            if (m_packed[i] != other.m_packed[i])
                return m_packed[i] < other.m_packed[i] ? -1 : 1;
        }
        // The packed units are the same: two texts that fit compare by length (a zero unit ties
        // with the padding); longer ones by what follows.
        if (m_text.size() <= kPacked && other.m_text.size() <= kPacked) {
            if (m_text.size() == other.m_text.size())
                return 0;
            return m_text.size() < other.m_text.size() ? -1 : 1;
        }
        return m_text.compare(other.m_text);
    }
    bool operator<(const SortText &other) const { return compare(other) < 0; }

private:
    static constexpr qsizetype kPacked = 12;
    std::array<quint64, kPacked / 4> m_packed {};
    QStringView m_text;
};

// The keys of each ordering, read once per clip and sorted with the clip's place among the rows
// to sort: clips with equal keys keep their order.
struct NameKey {
    SortText name;
    int place;
    int compare(const NameKey &o) const { return name.compare(o.name); }
};
struct TimeCodeKey {
    SortText timecode;
    SortText name;
    int place;
    int compare(const TimeCodeKey &o) const
    {
        if (const int c = timecode.compare(o.timecode))
            return c;
        return name.compare(o.name);
    }
};
// Scene, shot and take by their places in natural order, then the name.
struct SceneInfoKey {
    int scene;
    int shot;
    int take;
    SortText name;
    int place;
    int compare(const SceneInfoKey &o) const
    {
        if (scene != o.scene)
            return scene < o.scene ? -1 : 1;
        if (shot != o.shot)
            return shot < o.shot ? -1 : 1;
        if (take != o.take)
            return take < o.take ? -1 : 1;
        return name.compare(o.name);
    }
};

// A stable ordering of the rows by the keys `make` gives for each (row, place); `ahead` reads
// ahead the texts of a row's key.
template <typename Key, typename Make, typename Ahead>
void sortRowsBy(std::vector<int> &rows, Make make, Ahead ahead)
{
    std::vector<Key> keyed;
    keyed.reserve(rows.size());
    for (std::size_t place = 0; place < rows.size(); ++place) {
        if (place + kReadAhead < rows.size())
            ahead(rows[place + kReadAhead]);
        keyed.push_back(make(rows[place], static_cast<int>(place)));
    }
    // The place decides between equal keys: as stable as a stable sort, without its buffer.
    std::sort(keyed.begin(), keyed.end(), [](const Key &a, const Key &b) {
        const int c = a.compare(b);
        return c != 0 ? c < 0 : a.place < b.place;
    });
    const std::vector<int> before = rows;
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = before[static_cast<std::size_t>(keyed[i].place)];
}

QStringList thumbnailsOf(const QList<ClipBasic> &clips)
{
    QStringList addresses;
    addresses.reserve(clips.size());
    for (const ClipBasic &clip : clips)
        addresses.append(clip.thumb);
    return addresses;
}

bool isVisible(const ClipBasic &clip, const clip_lists::Rights *rights)
{
    return !rights
        || (!clip.name.isEmpty() && !clip.thumb.isEmpty() && keeps(clip, *rights, false));
}

ClipIndex::Keys keysOf(ClipIndex &index, const ClipBasic &clip)
{
    static const QString none;
    return { index.dates.numberOf(clip.date), index.scenes.numberOf(clip.scene),
        index.shots.numberOf(clip.shot), index.takes.numberOf(clip.take),
        index.cameras.numberOf(clip.camera ? *clip.camera : none) };
}

// The index of `list`; `previousPlace`, when given, tells per record its place in the list of
// `previous` when it is the same record there, else -1: its numbered texts are taken from there.
ClipIndex indexed(const ClipList &list, const clip_lists::Rights *rights,
    const ClipIndex *previous = nullptr, const std::vector<qsizetype> *previousPlace = nullptr)
{
    ClipIndex index;
    index.list = list;
    if (previous) {
        index.dates = previous->dates;
        index.scenes = previous->scenes;
        index.shots = previous->shots;
        index.takes = previous->takes;
        index.cameras = previous->cameras;
    }
    const std::size_t size = static_cast<std::size_t>(list.size());
    index.listKeys.resize(size);
    index.clips.reserve(size);
    index.places.reserve(size);
    index.keys.reserve(size);
    for (std::size_t place = 0; place < size; ++place) {
        const ClipBasic &clip = list.at(qsizetype(place));
        const qsizetype before = previousPlace ? (*previousPlace)[place] : -1;
        if (place + kReadAhead < size) {
            const ClipBasic &ahead = list.at(qsizetype(place + kReadAhead));
            for (const QString *text : { &ahead.date, &ahead.scene, &ahead.shot, &ahead.take })
                readAhead(*text);
            if (ahead.camera)
                readAhead(*ahead.camera);
        }
        const ClipIndex::Keys keys
            = before >= 0 ? previous->listKeys[std::size_t(before)] : keysOf(index, clip);
        index.listKeys[place] = keys;
        if (!isVisible(clip, rights))
            continue;
        index.clips.push_back(&clip);
        index.places.push_back(int(place));
        index.keys.push_back(keys);
    }
    // The natural places change only with the texts.
    auto places = [&](const TextNumbers &texts, const TextNumbers *before,
                      const std::vector<int> *beforePlaces) {
        return before && before->count() == texts.count() ? *beforePlaces : texts.naturalPlaces();
    };
    index.scenePlaces = places(index.scenes, previous ? &previous->scenes : nullptr,
        previous ? &previous->scenePlaces : nullptr);
    index.shotPlaces = places(index.shots, previous ? &previous->shots : nullptr,
        previous ? &previous->shotPlaces : nullptr);
    index.takePlaces = places(index.takes, previous ? &previous->takes : nullptr,
        previous ? &previous->takePlaces : nullptr);
    return index;
}

// The records of `clips`, each that `previous` holds unchanged taken from there (its place in
// `previous` in `previousPlace`, else -1). When more than a quarter are new, all are read anew:
// the records of a list live in one block with it, which a few kept records would keep alive.
ClipList sharedRecords(
    const QList<ClipBasic> &clips, const ClipList &previous, std::vector<qsizetype> &previousPlace)
{
    const QList<SharedClip> &before = previous.records();
    previousPlace.assign(std::size_t(clips.size()), -1);
    QHash<QStringView, qsizetype> byName; // of `before`, made when a record is not at its place
    qsizetype fresh = 0;
    for (qsizetype place = 0; place < clips.size(); ++place) {
        const ClipBasic &clip = clips.at(place);
        qsizetype match = -1;
        if (place < before.size() && before.at(place)->name == clip.name) {
            match = place;
        } else {
            if (byName.isEmpty() && !before.isEmpty()) {
                byName.reserve(before.size());
                for (qsizetype i = before.size() - 1; i >= 0; --i)
                    byName.insert(QStringView(before.at(i)->name), i);
            }
            match = byName.value(QStringView(clip.name), -1);
        }
        if (match >= 0 && (before.at(match)->sharesFields(clip) || *before.at(match) == clip))
            previousPlace[std::size_t(place)] = match;
        else
            ++fresh;
    }
    if (fresh * 4 > clips.size()) {
        std::fill(previousPlace.begin(), previousPlace.end(), -1);
        return ClipList(clips);
    }
    QList<SharedClip> records;
    records.reserve(clips.size());
    for (qsizetype place = 0; place < clips.size(); ++place) {
        const qsizetype match = previousPlace[std::size_t(place)];
        records.append(match >= 0 ? before.at(match) : SharedClip::copyOf(clips.at(place)));
    }
    return ClipList(std::move(records));
}

} // namespace

namespace clip_lists
{

Rights rightsOf(const projects::Project &project)
{
    using users::Permission;
    return Rights { project.permissions.contains(Permission::uncircled),
        project.permissions.contains(Permission::hiddenTag),
        project.permissions.contains(Permission::metadata) };
}

int TextNumbers::numberOf(const QString &text)
{
    if (m_last >= 0 && sameText(m_texts.at(m_last), text))
        return m_last;
    constexpr qsizetype kScanned = 8;
    if (m_texts.size() <= kScanned) {
        for (qsizetype i = 0; i < m_texts.size(); ++i) {
            if (sameText(m_texts.at(i), text))
                return m_last = int(i);
        }
    } else {
        if (m_numbers.isEmpty()) {
            m_numbers.reserve(4 * m_texts.size());
            for (qsizetype i = 0; i < m_texts.size(); ++i)
                m_numbers.insert(m_texts.at(i), int(i));
        }
        const auto it = m_numbers.constFind(text);
        if (it != m_numbers.cend())
            return m_last = *it;
    }
    m_last = int(m_texts.size());
    m_texts.append(text);
    if (!m_numbers.isEmpty())
        m_numbers.insert(text, m_last);
    return m_last;
}

int TextNumbers::find(const QString &text) const
{
    if (!m_numbers.isEmpty())
        return m_numbers.value(text, -1);
    return int(m_texts.indexOf(text));
}

std::vector<int> TextNumbers::naturalPlaces() const
{
    return placesOf(
        m_texts, [](const QString &a, const QString &b) { return utils::naturalLess(a, b); });
}

std::vector<int> TextNumbers::plainPlaces() const
{
    return placesOf(m_texts, [](const QString &a, const QString &b) { return a < b; });
}

ClipIndex indexOf(const ClipList &clips)
{
    return indexed(clips, nullptr);
}

ClipIndex visibleClips(const ClipList &clips, Rights rights)
{
    return indexed(clips, &rights);
}

ClipIndex nextVisibleClips(const QList<ClipBasic> &clips, Rights rights, const ClipIndex &previous)
{
    std::vector<qsizetype> previousPlace;
    const ClipList records = sharedRecords(clips, previous.list, previousPlace);
    if (std::all_of(
            previousPlace.cbegin(), previousPlace.cend(), [](qsizetype p) { return p < 0; }))
        return indexed(records, &rights);
    return indexed(records, &rights, &previous, &previousPlace);
}

QList<Date> extractDates(const ClipIndex &index)
{
    const Groups days(index, index.dates.count(), &ClipIndex::Keys::date);
    const std::vector<int> cameraPlaces = index.cameras.plainPlaces();
    const std::vector<int> natural = index.dates.naturalPlaces();
    std::vector<int> numbers; // the days with clips
    numbers.reserve(std::size_t(days.count()));
    for (int i = 0; i < days.count(); ++i)
        if (!days.of(i).empty())
            numbers.push_back(i);
    // Newest first; days the natural order holds equal keep the order of their first clips.
    std::stable_sort(numbers.begin(), numbers.end(),
        [&](int a, int b) { return natural[std::size_t(a)] > natural[std::size_t(b)]; });
    QList<Date> dates;
    dates.reserve(days.count());
    for (const int number : numbers) {
        const std::span<const int> rows = days.of(number);
        CameraSet cameras;
        for (const int row : rows)
            cameras.add(index.keys[std::size_t(row)].camera);
        dates.append(Date { index.dates.text(number), middleThumb(index, rows),
            static_cast<int>(rows.size()), cameras.names(index, cameraPlaces) });
    }
    return dates;
}

QList<Date> extractDates(const ClipList &clips)
{
    return extractDates(indexOf(clips));
}

QList<Scene> extractScenes(const ClipIndex &index)
{
    const Groups groups(index, index.scenes.count(), &ClipIndex::Keys::scene);
    const std::vector<int> cameraPlaces = index.cameras.plainPlaces();
    const std::vector<int> datePlaces = index.dates.plainPlaces();
    std::vector<int> numbers;
    numbers.reserve(std::size_t(groups.count()));
    for (int i = 0; i < groups.count(); ++i)
        if (!index.scenes.text(i).isEmpty() && !groups.of(i).empty())
            numbers.push_back(i);
    std::stable_sort(numbers.begin(), numbers.end(), [&](int a, int b) {
        return index.scenePlaces[std::size_t(a)] < index.scenePlaces[std::size_t(b)];
    });
    QList<Scene> scenes;
    scenes.reserve(static_cast<qsizetype>(numbers.size()));
    for (const int number : numbers) {
        const std::span<const int> rows = groups.of(number);
        Scene scene;
        scene.name = index.scenes.text(number);
        scene.preview = middleThumb(index, rows);
        scene.count = static_cast<int>(rows.size());
        int earliest = index.keys[std::size_t(rows.front())].date;
        // The scene's shots, in the order of their first clips, with their clips.
        std::vector<std::pair<int, std::vector<int>>> shots;
        for (const int row : rows) {
            const ClipIndex::Keys &keys = index.keys[std::size_t(row)];
            if (datePlaces[std::size_t(keys.date)] < datePlaces[std::size_t(earliest)])
                earliest = keys.date;
            auto shot = std::find_if(
                shots.begin(), shots.end(), [&](const auto &s) { return s.first == keys.shot; });
            if (shot == shots.end())
                shot = shots.insert(shots.end(), { keys.shot, {} });
            shot->second.push_back(row);
        }
        scene.lastClipOn = index.dates.text(earliest);
        CameraSet sceneCameras;
        scene.shots.reserve(static_cast<qsizetype>(shots.size()));
        for (const auto &[shotNumber, shotRows] : shots) {
            Shot s;
            s.name = index.shots.text(shotNumber);
            s.preview = middleThumb(index, shotRows);
            s.count = static_cast<int>(shotRows.size());
            CameraSet cameras;
            for (const int row : shotRows) {
                cameras.add(index.keys[std::size_t(row)].camera);
                sceneCameras.add(index.keys[std::size_t(row)].camera);
            }
            s.cameras = cameras.names(index, cameraPlaces);
            scene.shots.append(std::move(s));
        }
        scene.cameras = sceneCameras.names(index, cameraPlaces);
        scenes.append(std::move(scene));
    }
    return scenes;
}

QList<Scene> extractScenes(const ClipList &clips)
{
    return extractScenes(indexOf(clips));
}

void sortRows(const ClipIndex &index, std::vector<int> &rows, SortClipsBy order)
{
    auto clip = [&](int row) -> const ClipBasic & { return *index.clips[std::size_t(row)]; };
    auto name = [&](int row) { readAhead(clip(row).name); };
    switch (order) {
    case SortClipsBy::sceneInfo:
        sortRowsBy<SceneInfoKey>(
            rows,
            [&](int row, int place) {
                const ClipIndex::Keys &k = index.keys[std::size_t(row)];
                return SceneInfoKey { index.scenePlaces[std::size_t(k.scene)],
                    index.shotPlaces[std::size_t(k.shot)], index.takePlaces[std::size_t(k.take)],
                    SortText(clip(row).name), place };
            },
            name);
        break;
    case SortClipsBy::clipName:
        sortRowsBy<NameKey>(
            rows,
            [&](int row, int place) {
                return NameKey { SortText(clip(row).name), place };
            },
            name);
        break;
    case SortClipsBy::timeCode:
        sortRowsBy<TimeCodeKey>(
            rows,
            [&](int row, int place) {
                return TimeCodeKey { SortText(clip(row).timecode), SortText(clip(row).name),
                    place };
            },
            [&](int row) {
                readAhead(clip(row).timecode);
                readAhead(clip(row).name);
            });
        break;
    }
}

std::vector<int> filteredRows(
    const ClipIndex &index, const Filter &filter, Rights rights, SortClipsBy order)
{
    std::vector<int> rows;
    // A scene or a day that no clip has keeps nothing.
    const int scene = filter.scene ? index.scenes.find(*filter.scene) : -1;
    const int date = filter.date ? index.dates.find(*filter.date) : -1;
    if ((filter.scene && scene < 0) || (filter.date && date < 0))
        return rows;
    std::vector<bool> camera;
    if (filter.cameras) {
        camera.resize(static_cast<std::size_t>(index.cameras.count()));
        for (int number = 0; number < index.cameras.count(); ++number)
            camera[std::size_t(number)] = filter.cameras->contains(index.cameras.text(number));
    }
    const bool circledOnly = filter.showUncircled == false;
    rows.reserve(index.clips.size());
    for (std::size_t row = 0; row < index.clips.size(); ++row) {
        const ClipBasic &clip = *index.clips[row];
        const ClipIndex::Keys &keys = index.keys[row];
        if (filter.scene && keys.scene != scene)
            continue;
        if (filter.date && keys.date != date)
            continue;
        if (filter.cameras && !(clip.camera && camera[std::size_t(keys.camera)]))
            continue;
        if (!keeps(clip, rights, circledOnly))
            continue;
        rows.push_back(static_cast<int>(row));
    }
    sortRows(index, rows, order);
    return rows;
}

ClipList clipsAt(const ClipIndex &index, const std::vector<int> &rows)
{
    const QList<SharedClip> &records = index.list.records();
    QList<SharedClip> list;
    list.reserve(static_cast<qsizetype>(rows.size()));
    for (const int row : rows)
        list.append(records.at(index.places[std::size_t(row)]));
    return ClipList(std::move(list));
}

ClipList filter(const ClipIndex &index, const Filter &filter, Rights rights, SortClipsBy order)
{
    return clipsAt(index, filteredRows(index, filter, rights, order));
}

} // namespace clip_lists

ClipsCubit::ClipsCubit(change_notifiers::CurrentProject &currentProject,
    repositories::IClipsRepository &clips, async::Clock *clock, IImageFileCache *cache)
    : state::Cubit<ClipsState>(ClipsState::initial())
    , m_currentProject(currentProject)
    , m_repository(clips)
    , m_clock(clock)
    , m_cache(cache)
{
    onProject();
    m_listener = QObject::connect(&currentProject, &state::ChangeNotifier::changed, this,
        [this] { async::invokeGuarded([this] { onProject(); }); });
}

ClipsCubit::~ClipsCubit() = default;

void ClipsCubit::onProject()
{
    if (isClosed())
        return;
    const projects::Project &project = m_currentProject.project();
    if (m_projectId && *m_projectId == project.id) {
        if (project.id.isEmpty())
            return; // a clearing is under way
        // The same project: a change of the user's rights in it applies at once.
        const clip_lists::Rights rights = clip_lists::rightsOf(project);
        if (rights == m_rights)
            return;
        const bool metadataChanged = rights.metadata != m_rights.metadata;
        m_rights = rights;
        if (metadataChanged)
            setUp(project, false); // the repository lists other clips for it
        else if (m_received)
            onClips(*m_received);
        return;
    }
    if (project.id.isEmpty()) {
        clearStreams();
        return;
    }
    setUp(project, true);
}

void ClipsCubit::setUp(const projects::Project &project, bool resetFilter)
{
    ++m_generation;
    m_clearing.cancel();
    m_projectId = project.id;
    m_rights = clip_lists::rightsOf(project);
    if (resetFilter)
        m_filter = Filter {};
    m_received.reset();
    stopWarming();

    m_clipsSubscription.cancel();
    m_clipsSubscription = m_repository.clips(project).listen(
        [this](const QList<ClipBasic> &clips) { onClips(clips); });
    // Another project's days never stand under this one's name: until its first list (which a
    // list the repository already holds gives at once) the browser shows that it loads.
    if (resetFilter && !m_received) {
        forgetLists();
        emit(ClipsState::initial());
    }

    m_thumbnailSubscription.cancel();
    if (m_cache) {
        m_thumbnailSubscription
            = m_repository.clips(project)
                  .map(&thumbnailsOf)
                  .distinct()
                  .debounce(kThumbnailQuietPeriod, m_clock)
                  .listen([this](const QStringList &addresses) { startWarming(addresses); });
    }
}

void ClipsCubit::clearStreams()
{
    clipsCubitLog().info(QStringLiteral("Clear streams"));
    // A project chosen while this waits for its turn is set up anew and wins: the generation
    // tells this clearing that it came too late.
    const quint64 generation = ++m_generation;
    m_projectId = QString();
    async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
    m_clearing = clock.singleShot(async::Duration(0), [this, generation] {
        if (generation != m_generation || isClosed())
            return;
        m_clipsSubscription.cancel();
        m_thumbnailSubscription.cancel();
        stopWarming();
        m_projectId = cleared();
        // Nothing of the former project remains for filter() and sort() to bring back.
        forgetLists();
        emit(ClipsState::initial());
    });
}

void ClipsCubit::forgetLists()
{
    m_received.reset();
    m_visible = {};
    m_filtered.clear();
    m_dates.clear();
    m_scenes.clear();
    m_counter = Counter {};
}

bool ClipsCubit::hasProject() const
{
    return m_received && !m_currentProject.project().id.isEmpty();
}

void ClipsCubit::onClips(const QList<ClipBasic> &clips)
{
    const projects::Project &project = m_currentProject.project();
    if (project.id.isEmpty())
        return;
    const clip_lists::Rights rights = clip_lists::rightsOf(project);
    // The repository hands over its latest list again after a quiet while: the same list under
    // the same rights shows what is shown. (An equal list read anew keeps every record and makes
    // an equal state, which is not published again.)
    if (m_received && rights == m_visibleRights && m_received->size() == clips.size()
        && m_received->constData() == clips.constData())
        return;
    m_received = clips;
    m_visibleRights = rights;
    m_visible = clip_lists::nextVisibleClips(clips, rights, m_visible);
    m_dates = clip_lists::extractDates(m_visible);
    m_scenes = clip_lists::extractScenes(m_visible);
    m_counter = Counter { static_cast<int>(m_scenes.size()), static_cast<int>(m_dates.size()),
        static_cast<int>(m_visible.clips.size()) };
    m_filtered = clip_lists::filteredRows(m_visible, m_filter, rights, m_order);
    publish();
}

void ClipsCubit::filter(const Filter &filter)
{
    m_filter = filter;
    // Without a list of the current project there is nothing to narrow: the filter waits for it.
    if (!hasProject())
        return;
    m_filtered = clip_lists::filteredRows(
        m_visible, m_filter, clip_lists::rightsOf(m_currentProject.project()), m_order);
    publish();
}

void ClipsCubit::sort(SortClipsBy order)
{
    m_order = order;
    if (!hasProject())
        return;
    clip_lists::sortRows(m_visible, m_filtered, order);
    publish();
}

void ClipsCubit::publish()
{
    emit(ClipsState::loaded(
        clip_lists::clipsAt(m_visible, m_filtered), m_scenes, m_dates, m_counter));
}

void ClipsCubit::startWarming(const QStringList &addresses)
{
    if (!m_cache)
        return;
    if (m_fetching) {
        // One run at a time: the newer list takes over once the current fetch is done.
        m_nextWarmList = addresses;
        m_warmList.clear();
        m_warmPosition = 0;
        return;
    }
    clipsCubitLog().info(QStringLiteral("Caching thumbnails"));
    m_warmList = addresses;
    m_warmPosition = 0;
    warmNext();
}

void ClipsCubit::warmNext()
{
    if (m_inWarmLoop)
        return; // a fetch that ended at once: the loop below goes on
    m_inWarmLoop = true;
    while (!m_fetching && m_cache) {
        if (m_warmPosition >= m_warmList.size()) {
            if (!m_nextWarmList)
                break;
            m_warmList = std::move(*m_nextWarmList);
            m_nextWarmList.reset();
            m_warmPosition = 0;
            clipsCubitLog().info(QStringLiteral("Caching thumbnails"));
            continue;
        }
        const QString address = m_warmList.at(m_warmPosition++);
        if (!m_cache->fetchesDirectly(address))
            continue;
        m_fetching = true;
        m_cache->precache(address,
            [this, alive = std::weak_ptr<int>(m_alive), address](std::optional<QString> error) {
                if (alive.expired())
                    return;
                if (error) {
                    clipsCubitLog().warning(QStringLiteral("Could not pre-cache \"") + address
                        + QStringLiteral("\": ") + *error + QLatin1Char('}'));
                }
                m_fetching = false;
                warmNext();
            });
    }
    m_inWarmLoop = false;
}

void ClipsCubit::stopWarming()
{
    m_warmList.clear();
    m_warmPosition = 0;
    m_nextWarmList.reset();
}

void ClipsCubit::close()
{
    if (isClosed())
        return;
    QObject::disconnect(m_listener);
    m_clearing.cancel();
    m_clipsSubscription.cancel();
    m_thumbnailSubscription.cancel();
    stopWarming();
    m_alive.reset();
    state::Cubit<ClipsState>::close();
}

} // namespace kestrane::browser
