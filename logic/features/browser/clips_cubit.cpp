#include "features/browser/clips_cubit.h"

#include "async/uncaught_error.h"
#include "logging/logger.h"
#include "utils/loggers.h"
#include "utils/natural_order.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace kestrane::browser
{
namespace
{

using ClipRefs = std::vector<const ClipBasic *>;

logging::Logger &log()
{
    return utils::logger(utils::kClipsCubitLogger);
}

const QString &cleared()
{
    static const QString id = QStringLiteral("CLEARED");
    return id;
}

// An unset camera counts as the empty text.
QStringView cameraOf(const ClipBasic &clip)
{
    return clip.camera ? QStringView(*clip.camera) : QStringView();
}

// The distinct cameras of the clips, ascending by code units.
QStringList camerasOf(const ClipRefs &clips)
{
    std::vector<QStringView> names;
    for (const ClipBasic *clip : clips) {
        const QStringView camera = cameraOf(*clip);
        // Most days hold a handful of cameras: look at the few found so far first.
        if (std::find(names.begin(), names.end(), camera) == names.end())
            names.push_back(camera);
    }
    std::sort(names.begin(), names.end());
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (QStringView name : names)
        list.append(name.toString());
    return list;
}

QStringList unionOf(const QList<Shot> &shots)
{
    QStringList all;
    for (const Shot &shot : shots)
        all += shot.cameras;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Groups by a text key in order of first appearance, each group's clips in list order.
struct Group {
    QString key;
    ClipRefs clips;
};

template <typename Key> std::vector<Group> groupBy(const ClipRefs &clips, Key key)
{
    // A few groups (the shots of a scene) are looked up one by one; many through a hash.
    constexpr std::size_t kScanned = 8;
    std::vector<Group> groups;
    QHash<QString, qsizetype> index;
    auto find = [&](const QString &k) -> qsizetype {
        if (groups.size() <= kScanned) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                if (groups[g].key == k)
                    return static_cast<qsizetype>(g);
            }
            return -1;
        }
        if (index.isEmpty()) {
            for (std::size_t g = 0; g < groups.size(); ++g)
                index.insert(groups[g].key, static_cast<qsizetype>(g));
        }
        return index.value(k, -1);
    };
    qsizetype last = -1; // neighbours often share their key
    for (const ClipBasic *clip : clips) {
        const QString &k = key(*clip);
        if (last < 0 || groups[static_cast<size_t>(last)].key != k) {
            last = find(k);
            if (last < 0) {
                last = static_cast<qsizetype>(groups.size());
                groups.push_back(Group { k, {} });
                if (!index.isEmpty())
                    index.insert(k, last);
            }
        }
        groups[static_cast<size_t>(last)].clips.push_back(clip);
    }
    return groups;
}

ClipRefs refsOf(const QList<ClipBasic> &clips)
{
    ClipRefs refs;
    refs.reserve(static_cast<size_t>(clips.size()));
    for (const ClipBasic &clip : clips)
        refs.push_back(&clip);
    return refs;
}

const QString &middleThumb(const ClipRefs &clips)
{
    return clips[clips.size() / 2]->thumb;
}

bool keeps(const ClipBasic &clip, clip_lists::Rights rights, bool circledOnly)
{
    if ((circledOnly || !rights.uncircled) && !clip.circled)
        return false;
    return rights.hiddenTag || !clip.hidden;
}

// The place of each distinct text of the field in natural order; texts the order holds equal
// share their place.
QHash<QString, int> naturalRanks(const ClipRefs &refs, QString ClipBasic::*field)
{
    QHash<QString, int> ranks;
    QStringList distinct;
    for (const ClipBasic *clip : refs) {
        if (!ranks.contains(clip->*field)) {
            ranks.insert(clip->*field, 0);
            distinct.append(clip->*field);
        }
    }
    std::sort(distinct.begin(), distinct.end(),
        [](const QString &a, const QString &b) { return utils::naturalCompare(a, b) < 0; });
    int rank = 0;
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (i > 0 && utils::naturalCompare(distinct.at(i - 1), distinct.at(i)) < 0)
            ++rank;
        ranks[distinct.at(i)] = rank;
    }
    return ranks;
}

// Scene, shot and take in natural order, then the name: a project has few distinct scenes,
// shots and takes, so each is placed in natural order once and the clips are sorted by places.
void sortBySceneInfo(ClipRefs &refs)
{
    const QHash<QString, int> scenes = naturalRanks(refs, &ClipBasic::scene);
    const QHash<QString, int> shots = naturalRanks(refs, &ClipBasic::shot);
    const QHash<QString, int> takes = naturalRanks(refs, &ClipBasic::take);
    struct Keyed {
        int scene;
        int shot;
        int take;
        const ClipBasic *clip;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(refs.size());
    for (const ClipBasic *clip : refs)
        keyed.push_back(
            { scenes.value(clip->scene), shots.value(clip->shot), takes.value(clip->take), clip });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.scene != b.scene)
            return a.scene < b.scene;
        if (a.shot != b.shot)
            return a.shot < b.shot;
        if (a.take != b.take)
            return a.take < b.take;
        return a.clip->name < b.clip->name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        refs[i] = keyed[i].clip;
}

void sortRefs(ClipRefs &refs, SortClipsBy order)
{
    switch (order) {
    case SortClipsBy::sceneInfo:
        sortBySceneInfo(refs);
        break;
    case SortClipsBy::clipName:
        std::stable_sort(refs.begin(), refs.end(),
            [](const ClipBasic *a, const ClipBasic *b) { return a->name < b->name; });
        break;
    case SortClipsBy::timeCode:
        std::stable_sort(refs.begin(), refs.end(), [](const ClipBasic *a, const ClipBasic *b) {
            if (const int c = a->timecode.compare(b->timecode))
                return c < 0;
            return a->name < b->name;
        });
        break;
    }
}

QList<ClipBasic> listOf(const ClipRefs &refs)
{
    QList<ClipBasic> list;
    list.reserve(static_cast<qsizetype>(refs.size()));
    for (const ClipBasic *clip : refs)
        list.append(*clip);
    return list;
}

QStringList thumbnailsOf(const QList<ClipBasic> &clips)
{
    QStringList addresses;
    addresses.reserve(clips.size());
    for (const ClipBasic &clip : clips)
        addresses.append(clip.thumb);
    return addresses;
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

QList<ClipBasic> visibleClips(const QList<ClipBasic> &clips, Rights rights)
{
    QList<ClipBasic> visible;
    visible.reserve(clips.size());
    for (const ClipBasic &clip : clips) {
        if (!clip.name.isEmpty() && !clip.thumb.isEmpty() && keeps(clip, rights, false))
            visible.append(clip);
    }
    return visible;
}

QList<Date> extractDates(const QList<ClipBasic> &clips)
{
    const std::vector<Group> groups
        = groupBy(refsOf(clips), [](const ClipBasic &c) -> const QString & { return c.date; });
    QList<Date> dates;
    dates.reserve(static_cast<qsizetype>(groups.size()));
    for (const Group &group : groups) {
        dates.append(Date { group.key, middleThumb(group.clips),
            static_cast<int>(group.clips.size()), camerasOf(group.clips) });
    }
    std::stable_sort(dates.begin(), dates.end(),
        [](const Date &a, const Date &b) { return utils::naturalLess(b.date, a.date); });
    return dates;
}

QList<Scene> extractScenes(const QList<ClipBasic> &clips)
{
    const std::vector<Group> groups
        = groupBy(refsOf(clips), [](const ClipBasic &c) -> const QString & { return c.scene; });
    QList<Scene> scenes;
    scenes.reserve(static_cast<qsizetype>(groups.size()));
    for (const Group &group : groups) {
        if (group.key.isEmpty())
            continue;
        Scene scene;
        scene.name = group.key;
        scene.preview = middleThumb(group.clips);
        scene.count = static_cast<int>(group.clips.size());
        const ClipBasic *earliest = group.clips.front();
        for (const ClipBasic *clip : group.clips) {
            if (clip->date < earliest->date)
                earliest = clip;
        }
        scene.lastClipOn = earliest->date;
        const std::vector<Group> shots
            = groupBy(group.clips, [](const ClipBasic &c) -> const QString & { return c.shot; });
        scene.shots.reserve(static_cast<qsizetype>(shots.size()));
        for (const Group &shot : shots) {
            Shot s;
            s.name = shot.key;
            s.preview = middleThumb(shot.clips);
            s.count = static_cast<int>(shot.clips.size());
            s.cameras = camerasOf(shot.clips);
            scene.shots.append(std::move(s));
        }
        scene.cameras = unionOf(scene.shots);
        scenes.append(std::move(scene));
    }
    std::stable_sort(scenes.begin(), scenes.end(),
        [](const Scene &a, const Scene &b) { return utils::naturalLess(a.name, b.name); });
    return scenes;
}

QList<ClipBasic> filter(
    const QList<ClipBasic> &clips, const Filter &filter, Rights rights, SortClipsBy order)
{
    const bool circledOnly = filter.showUncircled == false;
    ClipRefs refs;
    refs.reserve(static_cast<size_t>(clips.size()));
    for (const ClipBasic &clip : clips) {
        if (filter.scene && clip.scene != *filter.scene)
            continue;
        if (filter.date && clip.date != *filter.date)
            continue;
        if (filter.cameras && !(clip.camera && filter.cameras->contains(*clip.camera)))
            continue;
        if (!keeps(clip, rights, circledOnly))
            continue;
        refs.push_back(&clip);
    }
    sortRefs(refs, order);
    return listOf(refs);
}

QList<ClipBasic> sort(const QList<ClipBasic> &clips, SortClipsBy order)
{
    ClipRefs refs = refsOf(clips);
    sortRefs(refs, order);
    return listOf(refs);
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
    log().info(QStringLiteral("Clear streams"));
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
        m_received.reset();
        m_visible.clear();
        m_filtered.clear();
        m_dates.clear();
        m_scenes.clear();
        m_counter = Counter {};
        emit(ClipsState::initial());
    });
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
    m_received = clips;
    const clip_lists::Rights rights = clip_lists::rightsOf(project);
    m_visible = clip_lists::visibleClips(clips, rights);
    m_dates = clip_lists::extractDates(m_visible);
    m_scenes = clip_lists::extractScenes(m_visible);
    m_counter = Counter { static_cast<int>(m_scenes.size()), static_cast<int>(m_dates.size()),
        static_cast<int>(m_visible.size()) };
    m_filtered = clip_lists::filter(m_visible, m_filter, rights, m_order);
    publish(m_filtered);
}

void ClipsCubit::filter(const Filter &filter)
{
    m_filter = filter;
    // Without a list of the current project there is nothing to narrow: the filter waits for it.
    if (!hasProject())
        return;
    m_filtered = clip_lists::filter(
        m_visible, m_filter, clip_lists::rightsOf(m_currentProject.project()), m_order);
    publish(m_filtered);
}

void ClipsCubit::sort(SortClipsBy order)
{
    m_order = order;
    if (!hasProject())
        return;
    m_filtered = clip_lists::sort(m_filtered, order);
    publish(m_filtered);
}

void ClipsCubit::publish(QList<ClipBasic> clips)
{
    emit(ClipsState::loaded(std::move(clips), m_scenes, m_dates, m_counter));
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
    log().info(QStringLiteral("Caching thumbnails"));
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
            log().info(QStringLiteral("Caching thumbnails"));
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
                    log().warning(QStringLiteral("Could not pre-cache \"") + address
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
