#pragma once
// The one clips state holder of the browser: follows the current project, keeps the live list of
// the clips the signed-in user may see, derives the shooting days and scenes from it, narrows the
// clips by the browser's filter and orders them. Another project chosen shows the initial state
// (the browser's loading frame) until that project's first list. In the background it warms the
// image file cache with the clips' thumbnails, after 30 seconds without a changed list of
// addresses.

#include "async/clock.h"
#include "async/stream.h"
#include "change_notifiers/current_project.h"
#include "features/browser/clip_list.h"
#include "features/browser/clips_state.h"
#include "features/browser/image_file_cache.h"
#include "repositories/clips_repository.h"
#include "state/cubit.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrane::browser
{

// The steps of the state holder over one list, without its state: the clip-list step
// (permissions, days, scenes, counter), the filtering and the ordering.
namespace clip_lists
{

struct Rights {
    bool uncircled = false;
    bool hiddenTag = false;
    bool metadata = false;
    bool operator==(const Rights &) const = default;
};
Rights rightsOf(const projects::Project &project);

// The distinct texts of one field of the clips, numbered in the order of their first appearance.
class TextNumbers
{
public:
    // The text's number, a new one for a text not seen before.
    int numberOf(const QString &text);
    // The text's number, or -1 when no clip has it.
    int find(const QString &text) const;
    const QString &text(int number) const { return m_texts.at(number); }
    int count() const { return int(m_texts.size()); }
    // Per number, the place of its text in natural order (texts the order holds equal share
    // their place), or in the order of code units.
    std::vector<int> naturalPlaces() const;
    std::vector<int> plainPlaces() const;

private:
    QStringList m_texts;
    // A few texts are looked up one by one; more through the table.
    QHash<QString, int> m_numbers;
    int m_last = -1; // neighbours often share their text
};

// Clips of one list with their texts numbered: the days, the scenes, the filter and the orderings
// compare numbers, and each text is read once per list. It points into the records it holds.
struct ClipIndex {
    struct Keys {
        int date = 0;
        int scene = 0;
        int shot = 0;
        int take = 0;
        int camera = 0; // an unset camera counts as the empty text
    };

    ClipList list; // every record of the list
    std::vector<Keys> listKeys; // per record of the list
    std::vector<const ClipBasic *> clips; // the indexed ones, in the list's order
    std::vector<int> places; // per indexed clip, its place in the list
    std::vector<Keys> keys; // per indexed clip
    // The texts of the fields. An index made after another keeps its numbers: a text may then
    // have no clip.
    TextNumbers dates;
    TextNumbers scenes;
    TextNumbers shots;
    TextNumbers takes;
    TextNumbers cameras;
    // Per number, the natural places of the scenes, shots and takes (the scene ordering).
    std::vector<int> scenePlaces;
    std::vector<int> shotPlaces;
    std::vector<int> takePlaces;
};

// Every clip of the list.
ClipIndex indexOf(const ClipList &clips);
// The clips with a name and a thumbnail that the rights let the user see, in the given order.
ClipIndex visibleClips(const ClipList &clips, Rights rights);
// As visibleClips, for the next list of the same project after `previous`: the records that
// `previous` holds unchanged are kept, with their numbered texts, and only the other records are
// read; the new index shares the records that stayed with `previous` and its lists.
ClipIndex nextVisibleClips(const QList<ClipBasic> &clips, Rights rights, const ClipIndex &previous);
// Days in descending natural order of their date texts.
QList<Date> extractDates(const ClipIndex &clips);
QList<Date> extractDates(const ClipList &clips);
// Scenes in ascending natural order of their names; clips without a scene form none.
QList<Scene> extractScenes(const ClipIndex &clips);
QList<Scene> extractScenes(const ClipList &clips);
// The clips (their places in the index) that pass the filter and the rights, ordered.
std::vector<int> filteredRows(
    const ClipIndex &clips, const Filter &filter, Rights rights, SortClipsBy order);
// Orders the clips at these places of the index (stable).
void sortRows(const ClipIndex &clips, std::vector<int> &rows, SortClipsBy order);
// The records at these places of the index, shared with it.
ClipList clipsAt(const ClipIndex &clips, const std::vector<int> &rows);
// The clips that pass the filter and the rights, ordered.
ClipList filter(const ClipIndex &clips, const Filter &filter, Rights rights, SortClipsBy order);

} // namespace clip_lists

class ClipsCubit : public state::Cubit<ClipsState>
{
public:
    static constexpr std::chrono::seconds kThumbnailQuietPeriod { 30 };

    // clock: the quiet period and the clearing's turn of the event loop (the default clock when
    // null). cache: where thumbnails are warmed, the one the cards load through (none: no
    // warming).
    ClipsCubit(change_notifiers::CurrentProject &currentProject,
        repositories::IClipsRepository &clips, async::Clock *clock = nullptr,
        IImageFileCache *cache = nullptr);
    ~ClipsCubit() override;

    // Makes it the current filter and publishes the clips that pass it.
    void filter(const Filter &filter);
    // Makes it the current ordering (kept across projects) and publishes the clips in it.
    void sort(SortClipsBy order);

    const Filter &currentFilter() const { return m_filter; }
    IImageFileCache *imageFileCache() const { return m_cache; }
    SortClipsBy currentOrder() const { return m_order; }

    // Ends both subscriptions and the warming, then the holder.
    void close() override;

private:
    void onProject();
    void setUp(const projects::Project &project, bool resetFilter);
    void clearStreams();
    void forgetLists();
    void onClips(const QList<ClipBasic> &clips);
    void publish();
    bool hasProject() const;
    void startWarming(const QStringList &addresses);
    void warmNext();
    void stopWarming();

    change_notifiers::CurrentProject &m_currentProject;
    repositories::IClipsRepository &m_repository;
    async::Clock *m_clock;
    IImageFileCache *m_cache;
    QMetaObject::Connection m_listener;

    // The project id last set up; "CLEARED" after a clearing.
    std::optional<QString> m_projectId;
    clip_lists::Rights m_rights;
    // Counts set-ups and clearings: a clearing that resumes after a newer one does nothing.
    quint64 m_generation = 0;
    async::TimerHandle m_clearing;
    async::Subscription m_clipsSubscription;
    async::Subscription m_thumbnailSubscription;

    std::optional<QList<ClipBasic>> m_received; // the last list of the current project
    // Of m_received, with the rights it was made for; its records are the published ones.
    clip_lists::ClipIndex m_visible;
    clip_lists::Rights m_visibleRights;
    std::vector<int> m_filtered; // places in m_visible
    QList<Date> m_dates;
    QList<Scene> m_scenes;
    Counter m_counter;
    Filter m_filter;
    SortClipsBy m_order = SortClipsBy::clipName;

    // Thumbnail warming: one address at a time; a newer list takes over after the current fetch.
    QStringList m_warmList;
    qsizetype m_warmPosition = 0;
    std::optional<QStringList> m_nextWarmList;
    bool m_fetching = false;
    bool m_inWarmLoop = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kestrane::browser
