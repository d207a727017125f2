/*
 * Drives a real ClipsCubit through fake repositories, a fake image cache and a fake clock, and
 * checks the states it publishes. A test usually chooses a project, makes the cubit, pushes a clip
 * list into the feed of the matching key and then reads the loaded state. Delivery needs no
 * waiting in these tests; time matters for the clearing and the thumbnail warming, where the test
 * moves the clock itself. The fixture owns the fakes the cubit refers to, so a cubit has to be
 * gone before its fixture is. The later tests compare the cubit's step from list to list with a
 * calculation from scratch.
 */
#include "features/browser/clips_cubit.h"

#include "async/clock.h"
#include "async/stream.h"
#include "async/testing/case_name.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/projects/testing/project_samples.h"
#include "repositories/testing/empty_repositories.h"
#include "utils/testing/state_log.h"
#include "utils/text_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

namespace kestrane::browser
{
namespace
{

using projects::Project;
using users::Permission;

// The clip lists per project and filter ("<id>/all" with the metadata right, else
// "<id>/video"); like the repository, one shared stream per key that hands its latest list to a
// new listener.
class FakeClips : public repositories::IClipsRepository
{
public:
    // The controller has to stay declared before the shared stream: members are initialised in the
    // order of their declaration, and the second is built from the first.
    struct Feed {
        async::StreamController<QList<ClipBasic>> controller;
        async::Stream<QList<ClipBasic>> shared = controller.stream().shareKeepLatest();
    };
    // Makes the feed on first use, so it does not matter whether the test or the cubit asks for a
    // key first. Once made, a feed is never replaced, so the returned reference stays valid as
    // long as the fake.
    Feed &feed(const QString &key)
    {
        auto &slot = m_feeds[key];
        if (!slot)
            slot = std::make_unique<Feed>();
        return *slot;
    }
    void add(const QString &key, const QList<ClipBasic> &clips) { feed(key).controller.add(clips); }
    // Asks the controller below the shared stream, so the answer tells whether the sharing still
    // holds on to its source. Tests use it to prove that a subscription has really ended.
    bool listened(const QString &key) { return feed(key).controller.hasListener(); }

    async::Stream<QList<ClipBasic>> clips(const Project &project) override
    {
        // Of the rights only metadata takes part in the key. A change of uncircled or hiddenTag
        // therefore has to be handled by the cubit on the list it already holds, while a change of
        // metadata leads to another feed.
        const QString key = project.id
            + (project.permissions.contains(Permission::metadata) ? QStringLiteral("/all")
                                                                  : QStringLiteral("/video"));
        // One entry per call, repeats included. Comparing the whole list shows both that the cubit
        // subscribed to the right feed and that it did not subscribe once more.
        requested.append(key);
        return feed(key).shared;
    }
    // The cubit's tests use only the plain clip lists; the remaining methods exist to satisfy the
    // interface and deliver nothing.
    async::Stream<QList<ClipWithDetails>> clipsWithDetails(const QString &) override { return {}; }
    async::Stream<std::optional<ClipWithDetails>> clip(const QString &, const QString &) override
    {
        return {};
    }
    QCoro::Task<void> setClipData(QString, QString, QVariantMap) override { co_return; }
    QCoro::Task<void> deleteClips(QString, QList<ClipBasic>) override { co_return; }

    QStringList requested;

private:
    std::map<QString, std::unique_ptr<Feed>> m_feeds;
};

// Records what is fetched; ends each fetch when the test says (or at once).
class FakeImageCache : public IImageFileCache
{
public:
    bool fetchesDirectly(const QString &address) const override
    {
        return address.startsWith(QLatin1String("https://"));
    }
    void precache(const QString &address, std::function<void(std::optional<QString>)> done) override
    {
        // Noted when the fetch starts, not when it ends, so a held fetch already counts as
        // fetched.
        fetched.append(address);
        // The peak is kept because the current number alone would be back at a low value by the
        // time a test looks. A peak of 1 proves that no two fetches overlapped.
        if (++running > maxRunning)
            maxRunning = running;
        if (holdFetches) {
            pending.push_back(std::move(done));
            return;
        }
        // Lowered before the callback runs: done may start the next fetch from within this call,
        // and counting the finished one as still running would give a peak of 2.
        --running;
        done(failing.contains(address) ? std::optional<QString>(QStringLiteral("404"))
                                       : std::nullopt);
    }
    // Ends the oldest held fetch successfully. At least one fetch must be pending, since the front
    // of an empty vector may not be read.
    void finishOne()
    {
        // Moved out and erased before it is called. The callback may start another fetch, which
        // appends to pending and can move the vector's storage while the function is still
        // running.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        --running;
        done(std::nullopt);
    }
    QStringList fetched;
    QStringList failing;
    bool holdFetches = false;
    int running = 0;
    int maxRunning = 0;
    std::vector<std::function<void(std::optional<QString>)>> pending;
};

// Makes a complete clip whose camera is the first letter of its name and whose thumbnail address
// contains the name. Expected previews can so be written as listedClip(name).thumb. Shot, take and
// time code are the same for all, which leaves the name to decide between clips that a test does
// not set apart.
ClipBasic listedClip(const QString &name, const QString &scene = QStringLiteral("1"),
    const QString &date = QStringLiteral("20230101"), bool circled = true, bool hidden = false)
{
    ClipBasic c;
    c.name = name;
    c.scene = scene;
    c.shot = QStringLiteral("A");
    c.take = QStringLiteral("1");
    c.thumb = QStringLiteral("https://thumbs.example.com/") + name + QStringLiteral(".jpg");
    c.date = date;
    c.camera = name.left(1);
    c.circled = circled;
    c.hidden = hidden;
    c.timecode = QStringLiteral("10:00:00:00");
    return c;
}

// Takes a ClipList, but plain lists of clips convert to it, so the expected order of a sorted
// QList can be read through the same function.
QStringList namesOf(const ClipList &clips)
{
    QStringList names;
    for (const ClipBasic &c : clips)
        names.append(c.name);
    return names;
}

class ClipsCubitTest : public ::testing::Test
{
protected:
    // Runs after all members below are constructed, and before a test body chooses a project: the
    // user is signed in from the start.
    ClipsCubitTest() { current.setCurrentUserId(QStringLiteral("u1")); }

    // The default rights hide nothing and leave out metadata, so a project made without a second
    // argument reads its clips from "<id>/video".
    Project project(const QString &id,
        QList<Permission> permissions = { Permission::uncircled, Permission::hiddenTag })
    {
        Project p = Project::empty();
        p.id = id;
        p.name = QStringLiteral("Project ") + id;
        p.permissions = std::move(permissions);
        return p;
    }
    // Chooses the project and delivers its record with these rights.
    void choose(const Project &p)
    {
        current.setCurrentProjectId(p.id);
        projects.projectFeed(p.id).add(p);
    }
    // Without a cache the cubit warms nothing, which keeps the thirty-second timer out of the
    // tests that are not about thumbnails. The test holds the result in a local variable, so it is
    // destroyed before the fixture members it refers to.
    std::unique_ptr<ClipsCubit> make(IImageFileCache *cache = nullptr)
    {
        return std::make_unique<ClipsCubit>(current, clips, &clock, cache);
    }
    // Throws with the text of the actual state when it is not a loaded one, so the test fails with
    // a readable message where a null pointer would end the whole run. The result belongs to the
    // state of this moment; a test that compares across a later publication copies it first.
    const ClipsState::Loaded &loaded(const ClipsCubit &cubit)
    {
        const ClipsState::Loaded *l = cubit.state().as<ClipsState::Loaded>();
        if (!l)
            throw std::runtime_error(cubit.state().toString().toStdString());
        return *l;
    }

    async::FakeClock clock;
    test_support::FakeProjectsRepository projects;
    // Built from projects, so it has to be declared after it. The reversed order of destruction
    // then ends this user of the repository first.
    change_notifiers::CurrentProject current { projects };
    FakeClips clips;
};

// One combination of rights and filter with its outcome. An unset showUncircled means that the
// filter says nothing about circles.
struct RightsCase {
    bool uncircled;
    bool hiddenTag;
    std::optional<bool> showUncircled;
    QStringList clips; // of circled "C", uncircled "U", hidden circled "H", hidden uncircled "X"
    int visible; // the counter: before the filter
};

class ClipsCubitRightsTest : public ClipsCubitTest, public ::testing::WithParamInterface<RightsCase>
{
};

// The four clips cover each pairing of circled and hidden, and each has its own scene and day. A
// clip that slipped past the rights would therefore raise all three counters, not only the clip
// count.
TEST_P(ClipsCubitRightsTest, TheRightsHideClipsEverywhereAndTheFilterNeverBringsThemBack)
{
    const RightsCase &c = GetParam();
    QList<Permission> rights;
    if (c.uncircled)
        rights.append(Permission::uncircled);
    if (c.hiddenTag)
        rights.append(Permission::hiddenTag);
    choose(project(QStringLiteral("p"), rights));
    auto cubit = make();
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("d1"), true, false),
            listedClip(QStringLiteral("U"), QStringLiteral("2"), QStringLiteral("d2"), false, false),
            listedClip(QStringLiteral("H"), QStringLiteral("3"), QStringLiteral("d3"), true, true),
            listedClip(QStringLiteral("X"), QStringLiteral("4"), QStringLiteral("d4"), false, true) });
    // The filter is set after the list has arrived, so this also checks that the cubit publishes
    // again from what it holds.
    Filter filter;
    filter.showUncircled = c.showUncircled;
    cubit->filter(filter);

    const ClipsState::Loaded &state = loaded(*cubit);
    EXPECT_EQ(namesOf(state.clips), c.clips);
    // The counter is taken after the rights and before the filter. With uncircled allowed,
    // hiddenTag denied and showUncircled false, the rights drop H and X and the counter says 2;
    // the filter then drops U, and only C is listed.
    EXPECT_EQ(state.counter.clips, c.visible);
    EXPECT_EQ(state.counter.scenes, c.visible); // one scene and one day per clip here
    EXPECT_EQ(state.counter.dates, c.visible);
}

// The names stand in clip-name order, the cubit's initial ordering, not in the order of delivery:
// C, U, H, X arrives and C, H, U, X is expected. The cases with showUncircled true but no
// uncircled right show that a filter cannot widen what the rights allow.
INSTANTIATE_TEST_SUITE_P(Rights, ClipsCubitRightsTest,
    ::testing::Values( //
        RightsCase { false, false, std::nullopt, { QStringLiteral("C") }, 1 },
        RightsCase { false, false, true, { QStringLiteral("C") }, 1 },
        RightsCase { false, false, false, { QStringLiteral("C") }, 1 },
        RightsCase { true, false, std::nullopt, { QStringLiteral("C"), QStringLiteral("U") }, 2 },
        RightsCase { true, false, true, { QStringLiteral("C"), QStringLiteral("U") }, 2 },
        RightsCase { true, false, false, { QStringLiteral("C") }, 2 },
        RightsCase { false, true, std::nullopt, { QStringLiteral("C"), QStringLiteral("H") }, 2 },
        RightsCase { false, true, true, { QStringLiteral("C"), QStringLiteral("H") }, 2 },
        RightsCase { false, true, false, { QStringLiteral("C"), QStringLiteral("H") }, 2 },
        RightsCase { true, true, std::nullopt,
            { QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("U"), QStringLiteral("X") },
            4 },
        RightsCase { true, true, false, { QStringLiteral("C"), QStringLiteral("H") }, 4 }));

// The expected previews sit at place count / 2, counted from zero in the order of delivery.
// 20230312 has A2, B1, A3, so 3 / 2 = 1 gives B1; 20230105 has C1, C2, so 2 / 2 = 1 gives C2; a
// single clip has place 0.
TEST_F(ClipsCubitTest, DaysComeNewestFirstWithThePreviewAtTheMiddleClip)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    ClipBasic b1 = listedClip(QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("20230312"));
    b1.camera.reset(); // counts as the empty camera
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("20230101")),
            listedClip(QStringLiteral("A2"), QStringLiteral("1"), QStringLiteral("20230312")),
            listedClip(QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("20230105")), b1,
            listedClip(QStringLiteral("A3"), QStringLiteral("1"), QStringLiteral("20230312")),
            listedClip(QStringLiteral("C2"), QStringLiteral("1"), QStringLiteral("20230105")) });

    const QList<Date> expected {
        // three clips: the second in the repository's order
        Date { QStringLiteral("20230312"), listedClip(QStringLiteral("B1")).thumb, 3,
            { QString(), QStringLiteral("A") } },
        // two clips: the second
        Date { QStringLiteral("20230105"), listedClip(QStringLiteral("C2")).thumb, 2,
            { QStringLiteral("C") } },
        // one clip: that one
        Date { QStringLiteral("20230101"), listedClip(QStringLiteral("A1")).thumb, 1,
            { QStringLiteral("A") } },
    };
    EXPECT_EQ(loaded(*cubit).dates, expected);
    // One scene, three days, six clips: the clip with an unset camera is counted like the others.
    EXPECT_EQ(loaded(*cubit).counter, (Counter { 1, 3, 6 }));
}

// Consecutive clips never share a day or a scene here, so the grouping cannot rely on neighbours.
// 36 clips over 12 days give 3 per day, and over 9 scenes 4 per scene.
TEST_F(ClipsCubitTest, ManyInterleavedDaysEachGetTheirOwnClips)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    QList<ClipBasic> list;
    for (int i = 0; i < 36; ++i) {
        // Clip 13, for example, is "C13" in scene 13 % 9 = 4 on day 13 % 12 + 1 = 2, written as
        // 20230102. The padding to two digits keeps the text order of names and days equal to the
        // order of their numbers.
        list.append(
            listedClip(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QString::number(i % 9),
                QStringLiteral("202301%1").arg(i % 12 + 1, 2, 10, QLatin1Char('0'))));
    }
    clips.add(QStringLiteral("p/video"), list);
    const ClipsState::Loaded &state = loaded(*cubit);
    ASSERT_EQ(state.dates.size(), 12);
    for (int d = 0; d < 12; ++d) {
        const Date &date = state.dates[d];
        const int day = 12 - d; // newest first
        EXPECT_EQ(date.date, QStringLiteral("202301%1").arg(day, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(date.count, 3);
        // The day's clips are day - 1, day + 11 and day + 23: the middle one is the preview.
        EXPECT_EQ(
            date.preview, listedClip(QStringLiteral("C%1").arg(day + 11, 2, 10, QLatin1Char('0'))).thumb);
    }
    ASSERT_EQ(state.scenes.size(), 9);
    // The scenes are "0" to "8" in ascending order, so place 8 holds scene "8" with clips 8, 17,
    // 26 and 35.
    EXPECT_EQ(state.scenes[8].name, QStringLiteral("8"));
    EXPECT_EQ(state.scenes[8].count, 4);
}

// Scene 2 gets its clips b, c and d with days, shots and cameras out of order, so that each
// derived field has to come from its own rule and not from the order of delivery.
TEST_F(ClipsCubitTest, ScenesInNaturalOrderWithTheirShotsAndTheirEarliestDay)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    auto shot = [](ClipBasic c, const QString &shotName, const QString &camera) {
        c.shot = shotName;
        c.camera = camera;
        return c;
    };
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("a"), QStringLiteral("10"), QStringLiteral("20230105")),
            shot(listedClip(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("20230201")),
                QStringLiteral("B"), QStringLiteral("Z")),
            shot(listedClip(QStringLiteral("c"), QStringLiteral("2"), QStringLiteral("20230102")),
                QString(), QStringLiteral("A")),
            shot(listedClip(QStringLiteral("d"), QStringLiteral("2"), QStringLiteral("20230301")),
                QStringLiteral("B"), QStringLiteral("B")),
            listedClip(QStringLiteral("e"), QStringLiteral("1A")),
            listedClip(QStringLiteral("f"), QStringLiteral("1")),
            listedClip(QStringLiteral("g"), QString()) }); // no scene: counted, no scene of its own

    const ClipsState::Loaded &state = loaded(*cubit);
    QStringList names;
    for (const Scene &s : state.scenes)
        names.append(s.name);
    // Natural order compares runs of digits as numbers: plain text order would place "10" before
    // "2".
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("1"), QStringLiteral("1A"), QStringLiteral("2"),
            QStringLiteral("10") }));
    // Seven clips include g, which has no scene. The five days are the three set on b, c and d,
    // the one of a, and the default day that e, f and g share.
    EXPECT_EQ(state.counter, (Counter { 4, 5, 7 }));

    Scene two;
    two.name = QStringLiteral("2");
    two.preview = listedClip(QStringLiteral("c")).thumb; // the second of three
    two.count = 3;
    // Despite the field's name the expected value is the earliest day of the scene: of 20230201,
    // 20230102 and 20230301 it is the second.
    two.lastClipOn = QStringLiteral("20230102");
    two.cameras = { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Z") };
    // Shot B holds b and d, so its preview is at place 2 / 2 = 1, which is d. Clip c has an empty
    // shot name and still forms a shot of its own, unlike an empty scene name, which forms no
    // scene. Here the shots stand in the order in which b and c bring them, while the cameras are
    // sorted.
    two.shots = { Shot { QStringLiteral("B"), listedClip(QStringLiteral("d")).thumb, 2, {},
                      { QStringLiteral("B"), QStringLiteral("Z") }, {} },
        Shot { QString(), listedClip(QStringLiteral("c")).thumb, 1, {}, { QStringLiteral("A") }, {} } };
    EXPECT_EQ(state.scenes[2], two) << state.scenes[2].toString().toStdString();
}

// The two incomplete clips have scenes and days of their own. If one were dropped only from the
// clip list, its scene or day would still show up in the counter.
TEST_F(ClipsCubitTest, ClipsWithoutNameOrThumbnailAreLeftOutEverywhere)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    ClipBasic noThumb = listedClip(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("d2"));
    noThumb.thumb.clear();
    ClipBasic noName = listedClip(QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("d3"));
    noName.name.clear();
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("d1")), noThumb, noName });

    const ClipsState::Loaded &state = loaded(*cubit);
    EXPECT_EQ(namesOf(state.clips), QStringList { QStringLiteral("A") });
    EXPECT_EQ(state.counter, (Counter { 1, 1, 1 }));
    ASSERT_EQ(state.dates.size(), 1);
    EXPECT_EQ(state.dates[0].date, QStringLiteral("d1"));
    ASSERT_EQ(state.scenes.size(), 1);
    EXPECT_EQ(state.scenes[0].name, QStringLiteral("1"));
}

TEST_F(ClipsCubitTest, FilterNarrowsOnlyTheClipsAndAnEmptyCameraListKeepsNone)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("d1")),
            listedClip(QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("d2")),
            listedClip(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("d2")) });
    // A copy, because the loop below publishes new states and compares them with this one.
    const ClipsState::Loaded before = loaded(*cubit);

    struct Case {
        Filter filter;
        QStringList clips;
    };
    Filter scene;
    scene.scene = QStringLiteral("1");
    Filter date;
    date.date = QStringLiteral("d2");
    Filter cameraA;
    cameraA.cameras = QStringList { QStringLiteral("A") };
    Filter noCameras;
    // An empty list of cameras is a choice of no camera and keeps no clip; an unset list does not
    // narrow at all, as the last case with Filter {} shows.
    noCameras.cameras = QStringList {};
    // Changes only the cameras and keeps the day. A2 and B1 are of day d2, and camera B leaves B1.
    Filter both = date.copyWith(QStringList { QStringLiteral("B") });
    const std::vector<Case> cases {
        { scene, { QStringLiteral("A1"), QStringLiteral("B1") } },
        { date, { QStringLiteral("A2"), QStringLiteral("B1") } },
        { cameraA, { QStringLiteral("A1"), QStringLiteral("A2") } },
        { noCameras, {} },
        { both, { QStringLiteral("B1") } },
        { Filter {}, { QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1") } },
    };
    for (const Case &c : cases) {
        // A filter replaces the one before, it is not added to it. After noCameras has emptied the
        // list, the next case finds B1 again, so the cubit has to start from all visible clips
        // each time.
        cubit->filter(c.filter);
        const ClipsState::Loaded &state = loaded(*cubit);
        EXPECT_EQ(namesOf(state.clips), c.clips) << c.filter.toString().toStdString();
        EXPECT_EQ(state.scenes, before.scenes);
        EXPECT_EQ(state.dates, before.dates);
        EXPECT_EQ(state.counter, before.counter);
        EXPECT_EQ(cubit->currentFilter(), c.filter);
    }
}

// The clips arrive in descending order of their names. D and B agree in scene, shot, take and time
// code, so a stable sort that forgot the name as the last key would leave D before B and fail.
TEST_F(ClipsCubitTest, TheOrderingsAndTheirKeys)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    auto make3 = [](const QString &name, const QString &scene, const QString &shot,
                     const QString &take, const QString &timecode) {
        ClipBasic c = listedClip(name, scene);
        c.shot = shot;
        c.take = take;
        c.timecode = timecode;
        return c;
    };
    clips.add(QStringLiteral("p/video"),
        { make3(QStringLiteral("E"), QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("10"),
              QStringLiteral("10:00:00:02")),
            make3(QStringLiteral("D"), QStringLiteral("2"), QStringLiteral("A"),
                QStringLiteral("9"), QStringLiteral("10:00:00:01")),
            make3(QStringLiteral("C"), QStringLiteral("10"), QStringLiteral("A"),
                QStringLiteral("1"), QStringLiteral("09:00:00:00")),
            make3(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("A"),
                QStringLiteral("9"), QStringLiteral("10:00:00:01")),
            make3(QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("B"),
                QStringLiteral("1"), QStringLiteral("11:00:00:00")) });
    struct Case {
        SortClipsBy order;
        QStringList clips;
    };
    // In the scene ordering, scene 2 comes before 10. Within it, shot A holds takes 9, 9 and 10,
    // giving B, D, E, and then shot B gives clip A; scene 10 with clip C ends the list.
    const std::vector<Case> cases {
        // scene, shot, take (take 10 after 9), then the name
        { SortClipsBy::sceneInfo,
            { QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("A"),
                QStringLiteral("C") } },
        { SortClipsBy::timeCode,
            { QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E"),
                QStringLiteral("A") } },
        { SortClipsBy::clipName,
            { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                QStringLiteral("E") } },
    };
    for (const Case &c : cases) {
        // No list is delivered in between: each ordering is applied to the clips the cubit already
        // holds. Each case differs from the ordering before it, so a call that did nothing would
        // be noticed.
        cubit->sort(c.order);
        EXPECT_EQ(namesOf(loaded(*cubit).clips), c.clips) << toString(c.order).toStdString();
    }
}

// Plain text order is the order of every UTF-16 code unit: texts that share a long beginning,
// a text that begins another, a zero unit, letters beyond ASCII.
TEST_F(ClipsCubitTest, NamesAndTimeCodesOrderByEveryCodeUnit)
{
    // A text that stops at its zero unit would look equal to "A001C003_2205". Compared in full it
    // is the longer of the two and sorts right after it, still before "A001C003_220501", because
    // the zero unit is smaller than the digit 0.
    const QString zero = QStringLiteral("A001C003_2205") + QChar(0);
    // R10 sorts before R2 here, the opposite of natural order. The literal with the byte escapes
    // is split in two because a hexadecimal escape has no fixed length and would otherwise take
    // the digits 001 into itself.
    const QList<std::pair<QString, QString>> named {
        { QStringLiteral("A001C003_220501_R2"), QStringLiteral("10:00:00:00") },
        { QStringLiteral("A001C003_220501_R10"), QStringLiteral("10:00:00:00:1") },
        { QStringLiteral("A001C003_220501"), QStringLiteral("10:00:00:0") },
        { QStringLiteral("A001C003_2205"), QStringLiteral("10:00:00:00") },
        { zero, QStringLiteral("10:00:00") + QChar(0) },
        { QStringLiteral("A001C003_220501_R1"), QStringLiteral("10:00:00") },
        { QString::fromUtf8("\xc3\x84"
                            "001"),
            QStringLiteral("09:59:59:24") },
        { QStringLiteral("Z1"), QStringLiteral("10:00:00:00") },
        { QStringLiteral("a1"), QString::fromUtf8("10:00:00:\xc3\xa9") },
        { QStringLiteral("A"), QStringLiteral("10:00:00:00:1") },
    };
    QList<ClipBasic> list;
    for (const auto &[name, timecode] : named) {
        ClipBasic c = listedClip(name);
        c.timecode = timecode;
        list.append(c);
    }
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    clips.add(QStringLiteral("p/video"), list);

    // The expectation is calculated with QString's own comparison, which goes by code units, so
    // any faster comparison inside the cubit is measured against it.
    QList<ClipBasic> byName = list;
    std::stable_sort(byName.begin(), byName.end(),
        [](const ClipBasic &a, const ClipBasic &b) { return a.name < b.name; });
    cubit->sort(SortClipsBy::clipName);
    EXPECT_EQ(namesOf(loaded(*cubit).clips), namesOf(byName));

    QList<ClipBasic> byTimeCode = list;
    std::stable_sort(
        byTimeCode.begin(), byTimeCode.end(), [](const ClipBasic &a, const ClipBasic &b) {
            // Equal time codes fall back to the name. "10:00:00:00" is given to three clips, so
            // this branch does decide part of the result.
            return a.timecode != b.timecode ? a.timecode < b.timecode : a.name < b.name;
        });
    cubit->sort(SortClipsBy::timeCode);
    EXPECT_EQ(namesOf(loaded(*cubit).clips), namesOf(byTimeCode));
}

// Separates what belongs to a project, the filter and the lists, from what belongs to the user's
// session, the ordering.
TEST_F(ClipsCubitTest, AnotherProjectResetsTheFilterAndKeepsTheOrdering)
{
    choose(project(QStringLiteral("a")));
    auto cubit = make();
    clips.add(QStringLiteral("a/video"), { listedClip(QStringLiteral("A1")) });
    Filter filter;
    filter.scene = QStringLiteral("1");
    cubit->filter(filter);
    cubit->sort(SortClipsBy::timeCode);
    // A change of the project's record alone neither resets nor subscribes again.
    Project renamed = project(QStringLiteral("a"));
    renamed.name = QStringLiteral("Renamed");
    projects.projectFeed(QStringLiteral("a")).add(renamed);
    EXPECT_EQ(cubit->currentFilter(), filter);
    // Still the single request made at the start: the new record has the same id and the same
    // rights.
    EXPECT_EQ(clips.requested, QStringList { QStringLiteral("a/video") });

    choose(project(QStringLiteral("b")));
    EXPECT_EQ(cubit->currentFilter(), Filter {});
    EXPECT_EQ(cubit->currentOrder(), SortClipsBy::timeCode);
    // Until the new project's first list nothing of the former one stays on screen.
    EXPECT_EQ(cubit->state(), ClipsState::initial());
    EXPECT_FALSE(clips.listened(QStringLiteral("a/video")));
    ClipBasic late = listedClip(QStringLiteral("B1"));
    // Gives B1 the later time code, so the order B2, B1 can only come from the kept ordering; by
    // name B1 would be first.
    late.timecode = QStringLiteral("23:00:00:00");
    clips.add(QStringLiteral("b/video"), { late, listedClip(QStringLiteral("B2")) });
    EXPECT_EQ(namesOf(loaded(*cubit).clips),
        (QStringList { QStringLiteral("B2"), QStringLiteral("B1") })); // by time code

    // Sets a filter again, so that the way back to project a has something to reset.
    cubit->filter(filter);
    choose(project(QStringLiteral("a")));
    EXPECT_EQ(cubit->currentFilter(), Filter {});
    EXPECT_EQ(cubit->currentOrder(), SortClipsBy::timeCode);
    // The shared list of a hands itself over again at once.
    EXPECT_EQ(namesOf(loaded(*cubit).clips), QStringList { QStringLiteral("A1") });
}

// The new project's list is held back (a big project loads): from the moment it is chosen the
// browser shows that it loads, and no state under the new project holds the former one's days,
// scenes or clips; a filter or an ordering chosen meanwhile brings none of them back.
TEST_F(ClipsCubitTest, ASwitchShowsLoadingUntilTheNewProjectsListNeverTheFormerDays)
{
    choose(project(QStringLiteral("a")));
    auto cubit = make();
    clips.add(QStringLiteral("a/video"),
        { listedClip(QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("20230101")),
            listedClip(QStringLiteral("A2"), QStringLiteral("2"), QStringLiteral("20230102")) });
    ASSERT_EQ(loaded(*cubit).dates.size(), 2);
    // Attached after the first list of a, so the log begins with the states that the switch
    // causes.
    test_support::StateLog<ClipsCubit> log(*cubit);
    // What the browser shows whenever the current project changes (it reads both then).
    QList<ClipsState> onNotice;
    // Qt calls slots in the order of their connection. This one is made after the cubit exists, so
    // a listener the cubit connected on construction has run before the state is read here. The
    // cubit as context object ends the connection together with itself.
    QObject::connect(&current, &state::ChangeNotifier::changed, cubit.get(),
        [&] { onNotice.append(cubit->state()); });

    choose(project(QStringLiteral("b")));
    EXPECT_EQ(cubit->state(), ClipsState::initial());
    Filter filter;
    filter.date = QStringLiteral("20230101");
    cubit->filter(filter);
    cubit->sort(SortClipsBy::sceneInfo);
    // Shows that no timer brings a state back while the list is awaited.
    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(cubit->state(), ClipsState::initial());

    clips.add(QStringLiteral("b/video"),
        { listedClip(QStringLiteral("B1"), QStringLiteral("7"), QStringLiteral("20240301")) });
    // Exactly two states: the initial one at the switch and the loaded one with b's list. The
    // filter and the ordering set in between were stored without publishing anything.
    ASSERT_EQ(log.states.size(), 2) << utils::textOf(log.states).toStdString();
    EXPECT_EQ(log.states.first(), ClipsState::initial());
    // The filter chosen during loading survives the arrival of the list. It asks for 20230101
    // while B1 is of 20240301, so no clip passes, yet the day is still listed because days are
    // derived before the filter.
    EXPECT_EQ(namesOf(loaded(*cubit).clips), QStringList());
    EXPECT_EQ(loaded(*cubit).dates.size(), 1);
    EXPECT_EQ(loaded(*cubit).dates.first().date, QStringLiteral("20240301"));
    ASSERT_FALSE(onNotice.isEmpty());
    for (const ClipsState &shown : onNotice)
        EXPECT_EQ(shown, ClipsState::initial());
}

// Covers both halves of a clearing, the state shown and the data held. Old clips left behind would
// come back with the next filter or sort.
TEST_F(ClipsCubitTest, ClearingEndsInInitialAndLeavesNothingForFilterOrSort)
{
    choose(project(QStringLiteral("a")));
    auto cubit = make();
    clips.add(QStringLiteral("a/video"), { listedClip(QStringLiteral("A1")) });
    ASSERT_TRUE(cubit->state().is<ClipsState::Loaded>());

    // An empty id stands for no project. The cubit does not clear at once but through its clock,
    // so the loaded state is still there until the flush.
    current.setCurrentProjectId(QString());
    // The clearing waits for its turn of the event loop.
    EXPECT_TRUE(cubit->state().is<ClipsState::Loaded>());
    clock.flush();
    EXPECT_EQ(cubit->state(), ClipsState::initial());
    EXPECT_FALSE(clips.listened(QStringLiteral("a/video")));

    // A list, a filter or an ordering after the clearing shows nothing of the former project.
    clips.add(QStringLiteral("a/video"), { listedClip(QStringLiteral("A2")) });
    Filter filter;
    filter.showUncircled = true;
    cubit->filter(filter);
    cubit->sort(SortClipsBy::sceneInfo);
    EXPECT_EQ(cubit->state(), ClipsState::initial());
    // The ordering is remembered although there was nothing to publish; it applies to the project
    // chosen next.
    EXPECT_EQ(cubit->currentOrder(), SortClipsBy::sceneInfo);
}

// One project to choose while the clearing is still waiting; the name becomes the readable part of
// the test's name.
struct RaceCase {
    const char *name;
    const char *next; // the project chosen while the clearing waits
};

class ClipsCubitRaceTest : public ClipsCubitTest, public ::testing::WithParamInterface<RaceCase>
{
};

// With "a" chosen again, the id equals that of the project being cleared, so the id cannot tell
// the waiting clearing that it is outdated. The cubit counts its set-ups and clearings for this: a
// clearing that wakes up to a newer count does nothing.
TEST_P(ClipsCubitRaceTest, AProjectChosenDuringTheClearingWins)
{
    const QString next = QString::fromLatin1(GetParam().next);
    choose(project(QStringLiteral("a")));
    auto cubit = make();
    clips.add(QStringLiteral("a/video"), { listedClip(QStringLiteral("A1")) });

    current.setCurrentProjectId(QString()); // the clearing starts and yields
    choose(project(next));
    clips.add(next + QStringLiteral("/video"), { listedClip(QStringLiteral("N1")) });
    clock.flush(); // the clearing resumes
    clock.advance(std::chrono::seconds(1));

    EXPECT_TRUE(clips.listened(next + QStringLiteral("/video")));
    EXPECT_EQ(namesOf(loaded(*cubit).clips), QStringList { QStringLiteral("N1") });
    // A second list after the clearing had its turn proves that the subscription is alive, not
    // just that the state shown was spared.
    clips.add(next + QStringLiteral("/video"), { listedClip(QStringLiteral("N2")) });
    EXPECT_EQ(namesOf(loaded(*cubit).clips), QStringList { QStringLiteral("N2") });
}

INSTANTIATE_TEST_SUITE_P(Race, ClipsCubitRaceTest,
    ::testing::Values(RaceCase { "Another", "b" }, RaceCase { "TheSameAgain", "a" }),
    test_support::CaseName());

// Rights act in two ways. Uncircled and hiddenTag choose among clips already received, so the last
// list is enough; metadata selects another feed and needs a new subscription.
TEST_F(ClipsCubitTest, ARightChangedInTheSameProjectAppliesAtOnce)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("C")),
            listedClip(QStringLiteral("U"), QStringLiteral("1"), QStringLiteral("d"), false),
            listedClip(QStringLiteral("H"), QStringLiteral("1"), QStringLiteral("d"), true, true) });
    ASSERT_EQ(loaded(*cubit).counter.clips, 3);

    // "uncircled" and "hiddenTag" revoked: the last list without those clips, no new list needed.
    projects.projectFeed(QStringLiteral("p")).add(project(QStringLiteral("p"), {}));
    EXPECT_EQ(namesOf(loaded(*cubit).clips), QStringList { QStringLiteral("C") });
    EXPECT_EQ(loaded(*cubit).counter.clips, 1);
    // H comes back although the feed delivered nothing, so the cubit has to keep the list as
    // received and not only the clips that passed the former rights. U stays out, as uncircled is
    // still missing.
    projects.projectFeed(QStringLiteral("p"))
        .add(project(QStringLiteral("p"), { Permission::hiddenTag }));
    EXPECT_EQ(
        namesOf(loaded(*cubit).clips), (QStringList { QStringLiteral("C"), QStringLiteral("H") }));
    EXPECT_EQ(clips.requested, QStringList { QStringLiteral("p/video") });

    // The metadata right lists other clips: a new subscription.
    projects.projectFeed(QStringLiteral("p"))
        .add(project(QStringLiteral("p"), { Permission::hiddenTag, Permission::metadata }));
    EXPECT_EQ(
        clips.requested, (QStringList { QStringLiteral("p/video"), QStringLiteral("p/all") }));
    // The former feed has to be let go, or its later lists would overwrite those of the new one.
    EXPECT_FALSE(clips.listened(QStringLiteral("p/video")));
    EXPECT_TRUE(clips.listened(QStringLiteral("p/all")));
    clips.add(QStringLiteral("p/all"), { listedClip(QStringLiteral("M")) });
    EXPECT_EQ(namesOf(loaded(*cubit).clips), QStringList { QStringLiteral("M") });
}

// Follows one run on the clock: lists arrive at 0 and 20 seconds, so nothing may be fetched at 49
// and the first fetch is due at 50. Fetches are held back at first, which lets newer lists arrive
// while one is under way.
TEST_F(ClipsCubitTest, ThumbnailsAreWarmedAfterThirtyQuietSecondsOneAtATime)
{
    test_support::ScopedLogRecorder logs;
    // Declared before the cubit, so that it outlives the cubit holding a pointer to it.
    FakeImageCache cache;
    cache.holdFetches = true;
    choose(project(QStringLiteral("p")));
    auto cubit = make(&cache);
    ClipBasic storage = listedClip(QStringLiteral("S"));
    storage.thumb = QStringLiteral("gs://bucket/thumbs/S.jpg"); // the card resolves these itself
    clips.add(QStringLiteral("p/video"), { listedClip(QStringLiteral("A")), storage });
    clock.advance(std::chrono::seconds(20));
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("A")), storage, listedClip(QStringLiteral("B")) });
    clock.advance(std::chrono::seconds(29)); // the second list restarted the quiet period
    EXPECT_TRUE(cache.fetched.isEmpty());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(cache.fetched, QStringList { listedClip(QStringLiteral("A")).thumb });

    // An equal list of addresses is no change; a new one waits for the fetch under way.
    clips.add(QStringLiteral("p/video"),
        { listedClip(QStringLiteral("A")), storage, listedClip(QStringLiteral("B")) });
    // This changed list starts a new quiet period while the fetch of A is still held. When the
    // period ends, the list can only be set aside, which is why the number of fetches stays at 1.
    clips.add(QStringLiteral("p/video"), { listedClip(QStringLiteral("C")) });
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(cache.fetched.size(), 1);
    cache.finishOne();
    // The run goes from A straight to C: the newer list replaces the rest of the older one, so B
    // is never fetched.
    EXPECT_EQ(cache.fetched,
        (QStringList { listedClip(QStringLiteral("A")).thumb, listedClip(QStringLiteral("C")).thumb }));
    cache.finishOne();
    EXPECT_EQ(cache.maxRunning, 1);
    // One message per run, the first for the list starting with A and the second for C. The
    // repeated equal list and the list that was overtaken at 20 seconds add none.
    EXPECT_EQ(logs->messages(QStringLiteral("ClipsCubit"), logging::Level::Info)
                  .count(QStringLiteral("Caching thumbnails")),
        2);

    // A failing address is logged and the run goes on.
    cache.holdFetches = false;
    // With fetches no longer held, done is called inside precache itself. The warming has to cope
    // with an answer that arrives before its own call has returned.
    cache.failing = { listedClip(QStringLiteral("D")).thumb };
    clips.add(QStringLiteral("p/video"), { listedClip(QStringLiteral("D")), listedClip(QStringLiteral("E")) });
    clock.advance(std::chrono::seconds(30));
    // The first two entries are A and C from the runs above. E after D shows that a failure does
    // not end the run.
    EXPECT_EQ(cache.fetched.mid(2),
        (QStringList { listedClip(QStringLiteral("D")).thumb, listedClip(QStringLiteral("E")).thumb }));
    EXPECT_EQ(logs->messages(QStringLiteral("ClipsCubit"), logging::Level::Warning),
        QStringList { QStringLiteral("Could not pre-cache \"") + listedClip(QStringLiteral("D")).thumb
            + QStringLiteral("\": 404}") });
    EXPECT_TRUE(logs->messages(QStringLiteral("ClipsCubit"), logging::Level::Warning)
                    .filter(QStringLiteral("gs://"))
                    .isEmpty());
}

// The same request list before and after choosing q shows that a closed cubit no longer reacts to
// the current project, even while that object lives on.
TEST_F(ClipsCubitTest, CloseEndsTheSubscriptionsAndIgnoresLaterProjects)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    clips.add(QStringLiteral("p/video"), { listedClip(QStringLiteral("A")) });
    cubit->close();
    EXPECT_TRUE(cubit->isClosed());
    EXPECT_FALSE(clips.listened(QStringLiteral("p/video")));
    choose(project(QStringLiteral("q")));
    EXPECT_EQ(clips.requested, QStringList { QStringLiteral("p/video") });
}

// Every later list, read anew by the repository, is published as the first list of its clips
// would be: its days, scenes, counter and filtered clips, while most of its clips stay as they
// were, some move to another day, scene, shot or camera, lose their circle or their thumbnail,
// come or go; the day and the scene that lose their last clip go too. The clips that stayed
// keep their records from the list before; every other is a record of its own.
TEST_F(ClipsCubitTest, EachLaterListIsPublishedAsItsFirstListWouldBe)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    Filter byDay;
    byDay.date = QStringLiteral("2023011");
    cubit->sort(SortClipsBy::sceneInfo);
    // A fixed seed makes a failing round come back on the next run with the same library;
    // SCOPED_TRACE below names that round.
    std::mt19937 random(11);
    // Gives a number from 0 to n - 1, so n has to be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto fresh = [](const ClipBasic &c) {
        // New texts, as a list read anew has.
        ClipBasic copy = c;
        // Copies of a QString share their characters. Building the text from pointer and size
        // makes separate storage, so a record can only be recognised as unchanged by comparing its
        // contents.
        for (QString *text : { &copy.name, &copy.scene, &copy.date, &copy.thumb })
            *text = QString(text->constData(), text->size());
        return copy;
    };
    QList<ClipBasic> list;
    // Clip 14, for example, is "C014" in scene 14 % 13 = 1 on the day ending in 14 % 9 = 5. Names
    // are unique, which the search by name at the end of each round relies on.
    for (int i = 0; i < 60; ++i)
        list.append(listedClip(QStringLiteral("%1%2").arg(QChar(u'A' + i % 3)).arg(i, 3, 10, QChar(u'0')),
            QString::number(i % 13), QStringLiteral("2023011") + QString::number(i % 9)));
    // Numbers the inserted clips. It only grows, and their names start with N, so a new clip never
    // takes the name of an earlier one.
    int nextName = 100;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        // One to three changes in a list of about sixty keep most clips as they were, which is the
        // situation where records are carried over.
        const int changes = 1 + pick(3);
        for (int n = 0; n < changes; ++n) {
            ClipBasic &c = list[pick(int(list.size()))];
            switch (pick(8)) {
            case 0:
                c.date = QStringLiteral("2023011") + QString::number(pick(12));
                break;
            case 1:
                c.scene = pick(4) == 0 ? QString() : QString::number(pick(16));
                break;
            case 2:
                c.shot = QString(QChar(u'A' + pick(3)));
                break;
            case 3:
                c.camera = QString(QChar(u'A' + pick(4)));
                break;
            case 4:
                c.circled = !c.circled;
                break;
            case 5:
                // A clip without a thumbnail leaves the visible clips while it stays in the
                // delivered list, and it returns when a later round gives it an address again.
                c.thumb = c.thumb.isEmpty() ? QStringLiteral("https://t/") + c.name : QString();
                break;
            case 6:
                list.remove(pick(int(list.size())));
                break;
            default:
                // The added 1 allows an insertion behind the last clip.
                list.insert(pick(int(list.size()) + 1),
                    listedClip(QStringLiteral("N%1").arg(nextName++), QString::number(pick(16)),
                        QStringLiteral("2023011") + QString::number(pick(12))));
                break;
            }
        }
        // Small random changes seldom empty a whole day. Moving all its clips at once makes a day,
        // and perhaps scenes, disappear in one step; a number kept for such a text must then yield
        // no entry.
        if (round % 10 == 0) {
            // All scenes of one day move: the day and some scenes lose every clip.
            const QString day = QStringLiteral("2023011") + QString::number(pick(12));
            for (ClipBasic &c : list)
                if (c.date == day)
                    c.date = QStringLiteral("20230120");
        }
        // Taken before the filter is changed and before the delivery. Holding this copy also keeps
        // the old records alive, so that their identity can be compared below. In the first round
        // there is no loaded state yet and the list is empty.
        const ClipList before
            = cubit->state().is<ClipsState::Loaded>() ? loaded(*cubit).clips : ClipList();
        // Rounds 3, 9, 15 and so on set the day filter, while 6, 12 and the like remove it. The
        // delivery that follows must respect the filter that holds by then.
        if (round > 0 && round % 3 == 0)
            cubit->filter(round % 2 ? byDay : Filter {});
        QList<ClipBasic> delivered;
        for (const ClipBasic &c : std::as_const(list))
            delivered.append(fresh(c));
        clips.add(QStringLiteral("p/video"), delivered);

        // The same rights that project() gives by default, in the order uncircled, hiddenTag,
        // metadata. They have to match, or the calculation below would see other clips than the
        // cubit.
        const clip_lists::Rights rights { true, true, false };
        // Reads the whole list from scratch, without any index before it. This is the reference
        // for the cubit, which may reuse the records and numbers of its previous list.
        const clip_lists::ClipIndex first = clip_lists::visibleClips(list, rights);
        const ClipsState::Loaded &state = loaded(*cubit);
        EXPECT_EQ(state.dates, clip_lists::extractDates(first));
        EXPECT_EQ(state.scenes, clip_lists::extractScenes(first));
        EXPECT_EQ(state.counter.clips, int(first.clips.size()));
        EXPECT_EQ(state.clips,
            clip_lists::filter(first, cubit->currentFilter(), rights, SortClipsBy::sceneInfo));
        // A clip that stayed as it was keeps its record.
        for (const SharedClip &now : state.clips.records()) {
            const auto was = std::find_if(before.records().cbegin(), before.records().cend(),
                [&](const SharedClip &r) { return r->name == now->name; });
            // Equality compares the contents, isSame the identity of the record. Equal contents
            // require the very same record; changed contents forbid it, since altering a shared
            // record would also change the states published earlier. A clip that was not listed
            // before passes through the second branch.
            if (was != before.records().cend() && *was == now)
                EXPECT_TRUE(was->isSame(now)) << qPrintable(now->name);
            else
                EXPECT_FALSE(was != before.records().cend() && was->isSame(now));
        }
    }
}

// A list with most clips changed is read anew as a whole: nothing of the one before is kept.
TEST_F(ClipsCubitTest, AListWithMostClipsChangedKeepsNoRecordOfTheOneBefore)
{
    choose(project(QStringLiteral("p")));
    auto cubit = make();
    QList<ClipBasic> list;
    for (int i = 0; i < 12; ++i)
        list.append(listedClip(QStringLiteral("A%1").arg(i), QString::number(i % 4)));
    clips.add(QStringLiteral("p/video"), list);
    // Keeps the old records alive, so that a new record cannot happen to take the place in memory
    // of an old one and look the same.
    const ClipList before = loaded(*cubit).clips;
    // Six of twelve clips change, and half of the list is already enough here for a full new
    // reading. The scene, the name and the thumbnail stay, so only the take tells the lists apart.
    for (int i = 0; i < 6; ++i)
        list[i].take = QStringLiteral("2");
    clips.add(QStringLiteral("p/video"), list);

    const ClipList after = loaded(*cubit).clips;
    ASSERT_EQ(after.size(), before.size());
    // Place by place is valid because both lists are ordered by the same unchanged names. The
    // check includes the six clips that did not change: they get new records as well.
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_FALSE(after.records().at(i).isSame(before.records().at(i))) << i;
    EXPECT_EQ(namesOf(after), namesOf(before));
    EXPECT_EQ(after.at(0).take, QStringLiteral("2"));
}

TEST(ClipsStateText, TextForms)
{
    Filter filter;
    filter.scene = QStringLiteral("12");
    filter.cameras = QStringList { QStringLiteral("A"), QStringLiteral("B") };
    Shot shot { QStringLiteral("B"), QStringLiteral("t"), 2, {}, { QStringLiteral("A") }, {} };
    Scene scene;
    scene.name = QStringLiteral("12");
    scene.preview = QStringLiteral("t");
    scene.count = 2;
    scene.shots = { shot };
    scene.cameras = { QStringLiteral("A") };
    scene.lastClipOn = QStringLiteral("20230101");
    const Date date { QStringLiteral("20230101"), QStringLiteral("t"), 2, { QStringLiteral("A") } };
    ClipBasic c;
    c.name = QStringLiteral("A001");
    // The unset first argument of copyWith keeps the cameras, as the result still shows [A, B];
    // only showUncircled changes. The loaded state is compared in its first 60 characters, which
    // end right after the first "Scene", as the scene's own form is checked above.
    const std::vector<std::pair<QString, QString>> cases {
        { ClipsState::initial().toString(), QStringLiteral("ClipsState.initial()") },
        { Counter { 1, 2, 3 }.toString(),
            QStringLiteral("Counter: scenes: 1, dates: 2, clips: 3") },
        { Filter {}.toString(),
            QStringLiteral("Filter(scene: null, date: null, reel: null, cameras: null, "
                           "showUncircled: null)") },
        { filter.copyWith(std::nullopt, false).toString(),
            QStringLiteral("Filter(scene: 12, date: null, reel: null, cameras: [A, B], "
                           "showUncircled: false)") },
        { toString(SortClipsBy::timeCode), QStringLiteral("SortClipsBy.timeCode") },
        { date.toString(),
            QStringLiteral("Date{date: 20230101, preview: t, count: 2, cameras: [A]}") },
        { shot.toString(),
            QStringLiteral(
                "Shot{name: B, preview: t, count: 2, description: , cameras: [A], clips: []}") },
        { scene.toString(),
            QStringLiteral(
                "Scene{name: 12, preview: t, count: 2, synopsis: , comment: , location: , "
                "customInfo: {}, shots: [Shot{name: B, preview: t, count: 2, description: , "
                "cameras: [A], clips: []}], cameras: [A], lastClipOn: 20230101, isDraft: false}") },
        { ClipsState::loaded({ c }, { scene }, { date }, Counter { 1, 1, 1 }).toString().left(60),
            QStringLiteral("ClipsState.loaded(clips: [Clip {name: A001}], scenes: [Scene") },
    };
    // Compared as standard strings, so that a failed check prints readable text.
    for (const auto &[actual, expected] : cases)
        EXPECT_EQ(actual.toStdString(), expected.toStdString());

    // Equality leaves out the fields that scenes made here never set.
    Scene other = scene;
    other.synopsis = QStringLiteral("ignored");
    EXPECT_EQ(other, scene);
    // The counterpart to the ignored synopsis: this field is derived from the clips, so a
    // difference in it has to count as a changed scene.
    other.lastClipOn = QStringLiteral("20230102");
    EXPECT_NE(other, scene);
    EXPECT_NE(qHash(ClipsState::loaded({ c }, {}, {}, {})), qHash(ClipsState::initial()));
    // The keys come out in alphabetical order. The cameras are part of the text form but have no
    // key here.
    EXPECT_EQ(date.toJson().keys(),
        (QStringList {
            QStringLiteral("count"), QStringLiteral("date"), QStringLiteral("preview") }));
}

} // namespace
} // namespace kestrane::browser
