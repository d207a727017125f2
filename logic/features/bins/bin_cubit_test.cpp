/*
 * Drives the bin's state holder through a fake repository and fake video controllers, and checks
 * its states, pager position, controllers and teardown. A test makes a holder, feeds clips and a
 * bin record, and reads the result straight after, without an event loop. Lookups can be held at a
 * gate per address and opened later, which lets a test change the list, close or destroy the
 * holder in the middle of a wait. Deferred deletions have to be flushed by hand before they can be
 * observed.
 */
#include "features/bins/bin_cubit.h"

#include "async/testing/case_name.h"
#include "features/bins/bin_page_model.h"
#include "features/bins/testing/fake_bins_repository.h"
#include "features/player/testing/fake_video_controller.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <exception>
#include <vector>

namespace kestrane::bins
{
namespace
{

using test_support::FakeBinsRepository;
using test_support::FakeVideoController;
using test_support::sampleBin;
using test_support::sampleClip;

// Reduces clips to their ids in list order, so that an expectation shows the order without the
// other fields.
QStringList idsOf(const QList<MovieClip> &clips)
{
    QStringList ids;
    for (const MovieClip &clip : clips)
        ids.append(clip.id);
    return ids;
}

// Counts the errors that reach the uncaught-error handler while it lives.
class UncaughtErrors
{
public:
    // Remembers the handler it replaces. Errors of detached coroutines, which no test can await,
    // become countable this way.
    UncaughtErrors()
    {
        m_previous = async::setUncaughtErrorHandler(
            [this](std::exception_ptr) { ++count; });
    }
    // Restores the former handler, as the installed one captures this object and must not outlive
    // it.
    ~UncaughtErrors() { async::setUncaughtErrorHandler(m_previous); }
    int count = 0;

private:
    async::UncaughtErrorHandler m_previous;
};

// The repository and the full-screen switch are members, so they outlive the holders that the
// tests keep in local variables and that refer to them.
class BinCubitTest : public ::testing::Test
{
protected:
    // Without an id the holder goes to loaded on its first value; with one it goes to playing once
    // that clip and its address are there.
    std::unique_ptr<BinCubit> make(std::optional<QString> playClipId = std::nullopt)
    {
        return std::make_unique<BinCubit>(QStringLiteral("b1"), fullScreen, playClipId,
            QStringLiteral("p1"), QStringLiteral("u1"), repository,
            [this](const QUrl &address) {
                auto controller = std::make_unique<FakeVideoController>();
                // The address is kept as the object name, so a test can check which address a
                // controller was made for.
                controller->setObjectName(address.toString());
                // A `QPointer` becomes null when its controller is deleted, so the list shows both
                // what was made and what is still alive.
                made.append(controller.get());
                return controller;
            });
    }
    // The first feed gives one combined value, since the clips wait for the bin. A later feed
    // gives two: the new clips with the old bin, then the same clips with the new one.
    void feed(const QList<MovieClip> &clips, const Bin &bin = sampleBin())
    {
        repository.clips.add(clips);
        repository.bin.add(bin);
    }

    // The names sort in the order of the ids, so in the list a, b, c the pages are 0, 1 and 2.
    const MovieClip a = sampleClip(QStringLiteral("a"), QStringLiteral("A001"));
    const MovieClip b = sampleClip(QStringLiteral("b"), QStringLiteral("B001"));
    const MovieClip c = sampleClip(QStringLiteral("c"), QStringLiteral("C001"));
    FakeBinsRepository repository;
    player::FullScreenNotifier fullScreen;
    QList<QPointer<FakeVideoController>> made;
    UncaughtErrors errors;
};

TEST_F(BinCubitTest, CombinesTheBinAndItsClipsSortedByCodeUnits)
{
    auto cubit = make();
    EXPECT_EQ(cubit->state(), BinState::initial());
    EXPECT_EQ(repository.asked,
        (QStringList { QStringLiteral("getClipsOfBin p1 b1"), QStringLiteral("getBin p1 b1") }));

    // By code unit S (83) comes before Z (90) and a (97). The twins share a name and are fed as
    // t2, t1, an order that only a stable sort is bound to keep.
    const MovieClip small = sampleClip(QStringLiteral("s"), QStringLiteral("apple"));
    const MovieClip capital = sampleClip(QStringLiteral("z"), QStringLiteral("Zebra"));
    const MovieClip twin1 = sampleClip(QStringLiteral("t1"), QStringLiteral("Same"));
    const MovieClip twin2 = sampleClip(QStringLiteral("t2"), QStringLiteral("Same"));
    repository.clips.add({ small, twin2, capital, twin1 });
    EXPECT_TRUE(cubit->state().is<BinState::Initial>()) << "no combined value before the bin";

    repository.bin.add(sampleBin());
    ASSERT_TRUE(cubit->state().is<BinState::Loaded>());
    EXPECT_EQ(idsOf(*cubit->state().clips()), (QStringList { QStringLiteral("t2"),
                                                   QStringLiteral("t1"), QStringLiteral("z"),
                                                   QStringLiteral("s") }));

    // A new bin record alone makes a new combined value with the newest clips.
    repository.bin.add(sampleBin(QStringLiteral("Renamed")));
    EXPECT_EQ(cubit->state().bin()->name, u"Renamed");
    EXPECT_EQ(cubit->state().clips()->size(), 4);
    // Every clip's address is asked for, one after another, in the list's order.
    EXPECT_EQ(repository.signedUrlRequests.first(), twin2.clipUrl);
    EXPECT_EQ(cubit->signedUrl(QStringLiteral("s")), FakeBinsRepository::signedFor(small.clipUrl));
}

TEST_F(BinCubitTest, EmptyBinAndMissingClipToPlay)
{
    auto loaded = make();
    feed({});
    EXPECT_EQ(loaded->state(), BinState::loaded(sampleBin(), {}));
    loaded.reset();

    // The clip to play is missing from the first two feeds, and each new value looks for it again
    // until the third brings it at page 2.
    auto waiting = make(QStringLiteral("c"));
    feed({});
    EXPECT_TRUE(waiting->state().is<BinState::Initial>());
    feed({ a, b });
    EXPECT_TRUE(waiting->state().is<BinState::Initial>()) << "the clip to play is not there";
    feed({ a, b, c });
    ASSERT_TRUE(waiting->state().is<BinState::Playing>());
    EXPECT_EQ(waiting->state().pageController()->page(), 2);
}

TEST_F(BinCubitTest, TheChosenClipWaitsOnlyForItsOwnAddress)
{
    // Calling `hold` closes the gate for an address; opening it lets the waiting lookups go on.
    repository.hold(a.clipUrl);
    auto cubit = make(QStringLiteral("c"));
    feed({ a, b, c });
    // The pass over all clips waits at the first clip; the chosen one has its own lookup.
    ASSERT_TRUE(cubit->state().is<BinState::Playing>());
    EXPECT_FALSE(cubit->signedUrl(QStringLiteral("a")));
    EXPECT_TRUE(cubit->signedUrl(QStringLiteral("c")));
    EXPECT_EQ(cubit->getVideoPlayerController(QStringLiteral("a")), nullptr);
    EXPECT_NE(cubit->getVideoPlayerController(QStringLiteral("c")), nullptr);
    // Opening the first gate lets the pass go on to b; c already has its address and is skipped.
    repository.hold(a.clipUrl).open();
    EXPECT_TRUE(cubit->signedUrl(QStringLiteral("b")));
}

TEST_F(BinCubitTest, PlayingAClipWaitsForItsAddressThenEmits)
{
    auto cubit = make();
    // Two gates are needed: the one of a stops the pass before it reaches b, and the one of b
    // stops the lookup of `playClip`.
    repository.hold(b.clipUrl);
    repository.hold(a.clipUrl);
    feed({ a, b, c });
    auto playing = cubit->playClip(QStringLiteral("b"));
    // The list holds the clip, but without its address no playing state may appear yet.
    EXPECT_TRUE(cubit->state().is<BinState::Loaded>());
    QSignalSpy stored(cubit.get(), &BinCubit::signedUrlStored);
    repository.hold(b.clipUrl).open();
    ASSERT_TRUE(cubit->state().is<BinState::Playing>());
    EXPECT_EQ(cubit->state().pageController()->page(), 1);
    EXPECT_EQ(cubit->playClipId(), u"b");
    EXPECT_GE(stored.count(), 1);

    // The same controller object stays with every later playing state.
    PageController *controller = cubit->state().pageController();
    QCoro::waitFor(cubit->playClip(QStringLiteral("c")));
    EXPECT_EQ(cubit->state().pageController(), controller);
    EXPECT_EQ(controller->page(), 2);

    // A clip that is not in the list changes nothing but the clip to play.
    const BinState before = cubit->state();
    // The wish is recorded before the search fails, so the id changes while the state does not.
    QCoro::waitFor(cubit->playClip(QStringLiteral("nope")));
    EXPECT_EQ(cubit->state(), before);
    EXPECT_EQ(cubit->playClipId(), u"nope");
}

// The pager's page after a list change while clip `b` (page 1 of a, b, c) is shown.
struct ListChange {
    const char *name;
    const char *next; // the ids of the new list, in name order
    int page;
    const char *shown;
};

// Runs one body for each row of the table below, on top of the common fixture.
class PagerIndexTest : public BinCubitTest, public ::testing::WithParamInterface<ListChange>
{
};

TEST_P(PagerIndexTest, KeepsTheCurrentClip)
{
    const ListChange change = GetParam();
    QHash<QString, MovieClip> clips {
        { QStringLiteral("a"), a }, { QStringLiteral("b"), b }, { QStringLiteral("c"), c },
        { QStringLiteral("0"), sampleClip(QStringLiteral("0"), QStringLiteral("0001")) },
        { QStringLiteral("d"), sampleClip(QStringLiteral("d"), QStringLiteral("D001")) }
    };
    // Starting on b gives page 1 and makes b the current clip, the starting point for each list
    // change.
    auto cubit = make(QStringLiteral("b"));
    feed({ a, b, c });
    ASSERT_TRUE(cubit->state().is<BinState::Playing>());
    PageController *controller = cubit->state().pageController();
    controller->setAttached(true);
    QSignalSpy jumps(controller, &PageController::jumpRequested);

    const QStringList ids = QString::fromLatin1(change.next).split(QLatin1Char(','));
    QList<MovieClip> next;
    for (const QString &id : ids)
        next.append(clips.value(id));
    // Only the clips are fed; they are combined with the last bin record, so the holder sees
    // exactly one change.
    repository.clips.add(next);

    EXPECT_EQ(idsOf(*cubit->state().clips()), ids);
    EXPECT_EQ(controller->page(), change.page);
    EXPECT_EQ(cubit->currentClipId(), QString::fromLatin1(change.shown));
    // A jump is asked for only when the page number changes; even when c takes the place of b at
    // page 1, the pager is left alone.
    EXPECT_EQ(jumps.count(), change.page == 1 ? 0 : 1);
}

// Clips added or removed before b move it to page 2 or 0. When b goes, page 1 now holds c, and
// when only a is left, page 1 is clamped to 0.
INSTANTIATE_TEST_SUITE_P(ListChanges, PagerIndexTest,
    ::testing::Values(ListChange { "AddedBefore", "0,a,b,c", 2, "b" },
        ListChange { "AddedAfter", "a,b,c,d", 1, "b" },
        ListChange { "RemovedBefore", "b,c", 0, "b" },
        ListChange { "CurrentRemoved", "a,c", 1, "c" },
        ListChange { "CurrentAndAfterRemoved", "a", 0, "a" }),
    test_support::CaseName());

TEST_F(BinCubitTest, AnIndexComputedBeforeTheWaitIsComputedAgain)
{
    auto cubit = make();
    repository.hold(a.clipUrl);
    repository.hold(c.clipUrl);
    feed({ a, b, c });
    // The index found before the wait is 2. The new clip 0001 then sorts first, so a jump to the
    // old index would show b instead of c.
    auto playing = cubit->playClip(QStringLiteral("c"));
    const MovieClip first = sampleClip(QStringLiteral("0"), QStringLiteral("0001"));
    repository.clips.add({ first, a, b, c });
    repository.hold(c.clipUrl).open();
    ASSERT_TRUE(cubit->state().is<BinState::Playing>());
    EXPECT_EQ(cubit->state().pageController()->page(), 3);
    EXPECT_EQ(cubit->state().clips()->size(), 4);

    // Removed while its address was looked up: nothing is played.
    auto cubit2 = make();
    repository.hold(b.clipUrl);
    feed({ a, b, c });
    auto gone = cubit2->playClip(QStringLiteral("b"));
    // When the address of b arrives, the second search gives -1 and the call ends before any emit.
    repository.clips.add({ a, c });
    repository.hold(b.clipUrl).open();
    EXPECT_TRUE(cubit2->state().is<BinState::Loaded>());
}

TEST_F(BinCubitTest, LookupsRunningAtCloseDoNothingAfterwards)
{
    repository.hold(a.clipUrl);
    auto cubit = make();
    feed({ a, b });
    // Now two coroutines wait for the same address, the pass and this call, and both must stop
    // after the close.
    auto playing = cubit->playClip(QStringLiteral("a"));
    QSignalSpy stored(cubit.get(), &BinCubit::signedUrlStored);
    const BinState before = cubit->state();
    cubit->close();
    EXPECT_FALSE(cubit->subscribed());
    // Both lookups resume here, find the token gone and store nothing; the pass does not go on to
    // b.
    repository.hold(a.clipUrl).open();
    EXPECT_EQ(stored.count(), 0);
    EXPECT_EQ(cubit->state(), before);
    EXPECT_FALSE(cubit->signedUrl(QStringLiteral("b"))) << "the pass stopped";

    // Destroyed before the answer: the waiting lookups resume without touching it.
    repository.hold(b.clipUrl);
    auto destroyed = make();
    feed({ b });
    auto pending = destroyed->playClip(QStringLiteral("b"));
    // Unlike the close above, this frees the members, so the resumed coroutines may rely only on
    // their own weak token.
    destroyed.reset();
    repository.hold(b.clipUrl).open();
    EXPECT_EQ(errors.count, 0);
}

TEST_F(BinCubitTest, ControllersAreMadeOncePausedByTheCurrentClipAndDisposedAtClose)
{
    auto cubit = make(QStringLiteral("a"));
    feed({ a, b, c });
    auto *ca = cubit->getVideoPlayerController(QStringLiteral("a"));
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(cubit->getVideoPlayerController(QStringLiteral("a")), ca);
    // Asking for a again made nothing new, so b's controller is the second one made.
    auto *cb = cubit->getVideoPlayerController(QStringLiteral("b"));
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0]->objectName(), FakeBinsRepository::signedFor(a.clipUrl));
    EXPECT_EQ(made[0]->calls, QStringList { QStringLiteral("play") });

    cubit->setCurrentClip(b);
    EXPECT_FALSE(ca->value().playing);
    // Becoming the current clip adds no call: the only "play" comes from the making of the
    // controller.
    EXPECT_EQ(made[1]->calls, QStringList { QStringLiteral("play") }) << "its own is left alone";
    cubit->setCurrentClip(a);
    EXPECT_FALSE(cb->value().playing);
    EXPECT_FALSE(ca->value().playing) << "a clip paged back to stays paused";

    int disposed = 0;
    // The count starts before the close. `close` deletes controllers directly and not through
    // `deleteLater`, so no events need to be sent first.
    for (const auto &controller : made)
        QObject::connect(controller, &QObject::destroyed, [&disposed] { ++disposed; });
    cubit->close();
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(cubit->controllerCount(), 0);
    // The address of c is known, so null here comes from the closed check alone.
    EXPECT_EQ(cubit->getVideoPlayerController(QStringLiteral("c")), nullptr);
    // The destructor calls `close` a second time, which must return early.
    cubit.reset();
    EXPECT_EQ(disposed, 2) << "each once";
}

TEST_F(BinCubitTest, PagingOnReleasesTheControllersOfDistantClipsWhichComeBackPausedWhereTheyWere)
{
    // Seven clips are enough for pages to fall outside the two kept neighbours on the way from k0
    // to k6.
    QList<MovieClip> clips;
    for (int i = 0; i < 7; ++i)
        clips.append(sampleClip(QStringLiteral("k%1").arg(i), QStringLiteral("K%1").arg(i)));
    auto cubit = make(QStringLiteral("k0"));
    feed(clips);
    // The viewer pages from the first clip to the last: each page's clip gets its controller.
    // The first clip is left at 1.24 s.
    QList<QPointer<player::VideoController>> shown;
    for (const MovieClip &clip : clips) {
        shown.append(cubit->getVideoPlayerController(clip.id));
        ASSERT_TRUE(shown.last()) << clip.id.toStdString();
        // The position is read when the controller is released, which for k0 happens on reaching
        // k3, three pages away.
        if (shown.size() == 1)
            shown.last()->seekTo(player::Milliseconds(1240));
        cubit->setCurrentClip(clip);
    }
    // Released controllers are deleted through `deleteLater`, so they live until these events are
    // sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cubit->controllerCount(), 1 + BinCubit::kKeptNeighbours);
    // At page 6 the pages 4, 5 and 6 are kept, so the controllers of 0 to 3 must be gone: 7 - 1 -
    // 2 = 4 is the first one alive.
    for (int i = 0; i < clips.size(); ++i)
        EXPECT_EQ(shown[i].isNull(), i < clips.size() - 1 - BinCubit::kKeptNeighbours) << i;
    ASSERT_EQ(made.size(), clips.size());
    EXPECT_EQ(made.last()->calls, QStringList { QStringLiteral("play") });

    // Back to a near clip: its own controller, paused when it was paged away from.
    player::VideoController *near = cubit->getVideoPlayerController(QStringLiteral("k5"));
    // Page 5 lies within the kept range, so the lookup finds the old controller and makes none.
    EXPECT_EQ(near, shown[5].data());
    cubit->setCurrentClip(clips[5]);
    EXPECT_FALSE(near->value().playing);
    // Back to the first clip: a new controller, which goes back to where the clip was left and
    // stays paused there.
    player::VideoController *first = cubit->getVideoPlayerController(QStringLiteral("k0"));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(made.size(), clips.size() + 1);
    // The seek is the only call. A "play" would mean that the clip was treated as never shown
    // before.
    EXPECT_EQ(made.last()->calls, QStringList { QStringLiteral("seek 1240") });
    EXPECT_EQ(first->currentPosition(), player::Milliseconds(1240));
    cubit->setCurrentClip(clips[0]);
    EXPECT_FALSE(first->value().playing);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown[5].isNull()) << "five pages from the first";
    // The bound is 5, the current clip and two on each side. At the first page there are no clips
    // before it, and the controllers of k4 to k6 are released.
    EXPECT_LE(cubit->controllerCount(), 1 + 2 * BinCubit::kKeptNeighbours);
}

// A QObject without a parent that an invokable method returns to script is by default owned by the
// engine, which may then delete it while the holder's map still points to it.
TEST_F(BinCubitTest, AControllerHandedToTheScreenStaysTheStateHoldersThroughGarbageCollection)
{
    auto cubit = make(QStringLiteral("a"));
    feed({ a, b });
    BinPageModel::Sources sources;
    sources.cubit = cubit.get();
    BinPageModel model(sources);
    QQmlEngine engine;
    // The model is this test's own: the engine must not collect it.
    QQmlEngine::setObjectOwnership(&model, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(
        QStringLiteral("model"), engine.newQObject(&model));
    // The page asks for the controller and lets go of it; the engine collects its garbage.
    engine.evaluate(QStringLiteral("(function() { model.videoController('a') })()"));
    engine.collectGarbage();
    // Collected objects may be deleted only through a posted event, so the check below would prove
    // little without this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(made.size(), 1);
    const QPointer<FakeVideoController> controller = made[0];
    EXPECT_TRUE(controller) << "the script engine deleted the state holder's controller";
    int disposed = 0;
    QObject::connect(controller, &QObject::destroyed, [&disposed] { ++disposed; });
    cubit->close();
    EXPECT_EQ(disposed, 1);
}

TEST_F(BinCubitTest, PausedUpdatesWaitAndComeInOrder)
{
    auto cubit = make();
    feed({ a, b, c });
    cubit->pause();
    // The second call checks that pausing is a flag and not a counter: one resume must be enough.
    cubit->pause();
    repository.clips.add({ a, b });
    repository.clips.add({ a });
    EXPECT_EQ(cubit->state().clips()->size(), 3);
    std::vector<int> sizes;
    auto listening = cubit->stream().listen(
        [&sizes](const BinState &s) { sizes.push_back(static_cast<int>(s.clips()->size())); });
    // Both held values are handled within this call, the older first, so the listener sees two
    // clips and then one. Keeping only the newest value would lose the 2.
    cubit->resume();
    EXPECT_EQ(sizes, (std::vector<int> { 2, 1 }));
    // With no pause in force this returns at once and changes nothing.
    cubit->resume();
    EXPECT_FALSE(cubit->isPaused());
}

TEST_F(BinCubitTest, MirrorsTheFullScreenSwitch)
{
    // Switched on before the holder exists. The holder reacts to changes and does not read the
    // switch when it starts playing, so the first state is the plain one.
    fullScreen.setEnabled(true);
    auto cubit = make(QStringLiteral("a"));
    feed({ a, b });
    ASSERT_TRUE(cubit->state().is<BinState::Playing>()) << "already on: playing";
    fullScreen.setEnabled(false);
    EXPECT_TRUE(cubit->state().is<BinState::Playing>());
    fullScreen.setEnabled(true);
    ASSERT_TRUE(cubit->state().is<BinState::PlayingFullscreen>());
    PageController *controller = cubit->state().pageController();
    // A list update copies the current state, so the full-screen kind stays while the clips
    // change.
    repository.clips.add({ a, b, c });
    EXPECT_TRUE(cubit->state().is<BinState::PlayingFullscreen>());
    EXPECT_EQ(cubit->state().clips()->size(), 3);
    QCoro::waitFor(cubit->playClip(QStringLiteral("b")));
    EXPECT_TRUE(cubit->state().is<BinState::Playing>()) << "playClip emits playing";
    EXPECT_EQ(cubit->state().pageController(), controller);

    auto loaded = make();
    feed({ a });
    fullScreen.setEnabled(false);
    // The switch is turned off first so that turning it on is a real change; a loaded state must
    // still ignore it.
    fullScreen.setEnabled(true);
    EXPECT_TRUE(loaded->state().is<BinState::Loaded>());
}

TEST_F(BinCubitTest, UpdatingAClipPlaysItAgainAtItsNewPlace)
{
    auto cubit = make(QStringLiteral("a"));
    feed({ a, b, c });
    MovieClip renamed = a;
    renamed.name = QStringLiteral("Z001");
    // The renamed list is fed by hand because the update below is checked only as a recorded call.
    // Z001 now sorts after B001 and C001, which puts a at page 2.
    repository.clips.add({ renamed, b, c });
    QCoro::waitFor(cubit->updateClipMetadata(
        QStringLiteral("a"), QStringLiteral("Z001"), QStringLiteral("moved")));
    EXPECT_EQ(repository.changes, QStringList { QStringLiteral("update p1 b1 a Z001 moved") });
    EXPECT_EQ(cubit->state().pageController()->page(), 2);

    repository.failChanges = true;
    // Puts b in place as the clip to play, so that a wrongly played c would show in the check
    // below.
    QCoro::waitFor(cubit->playClip(QStringLiteral("b")));
    EXPECT_TRUE(test_support::failureOf(
        cubit->updateClipMetadata(QStringLiteral("c"), QStringLiteral("C"), QString())));
    EXPECT_EQ(cubit->playClipId(), u"b") << "not played after a failed update";
    // The failure reaches the caller who awaits the deletion and is not swallowed by the holder.
    EXPECT_TRUE(test_support::failureOf(cubit->deleteClips({ b })));
    repository.failChanges = false;
    QCoro::waitFor(cubit->deleteClips({ b, c }));
    EXPECT_EQ(repository.changes.last(), u"delete p1 b1 b,c");
}

TEST_F(BinCubitTest, AFailingAddressLeavesTheStateAndEndsThePass)
{
    // The failing clip is both the first of the pass and the clip to play, so both coroutines end
    // with an error.
    repository.failingAddresses = { a.clipUrl };
    auto cubit = make(QStringLiteral("a"));
    feed({ a, b });
    EXPECT_TRUE(cubit->state().is<BinState::Initial>());
    // The pass ended at a, so b was not asked for although its own lookup would succeed.
    EXPECT_FALSE(cubit->signedUrl(QStringLiteral("b")));
    EXPECT_EQ(errors.count, 2); // the pass and the clip to play
    repository.failingAddresses.clear();
    // A new list is enough to recover: it starts another pass and, as the state is still initial,
    // tries the clip to play again.
    repository.clips.add({ a, b });
    EXPECT_TRUE(cubit->state().is<BinState::Playing>());
    EXPECT_TRUE(cubit->signedUrl(QStringLiteral("b")));
}

TEST(BinStateTest, TextFormsAndEquality)
{
    const Bin bin = sampleBin();
    EXPECT_EQ(BinState::initial().toString(), u"BinState.initial()");
    EXPECT_EQ(BinState::loaded(bin, {}).toString(),
        QStringLiteral("BinState.loaded(bin: ") + bin.toString() + QStringLiteral(", clips: [])"));
    auto controller = std::make_shared<PageController>(3);
    EXPECT_EQ(BinState::playingFullscreen(bin, {}, controller).toString(),
        QStringLiteral("BinState.playingFullscreen(bin: ") + bin.toString()
            + QStringLiteral(", clips: [], pageController: PageController(page: 3))"));
    EXPECT_EQ(BinState::playing(bin, {}, controller), BinState::playing(bin, {}, controller));
    // Page controllers are compared by identity: two of them at the same page 3 still make
    // different states.
    EXPECT_NE(BinState::playing(bin, {}, controller),
        BinState::playing(bin, {}, std::make_shared<PageController>(3)));
    EXPECT_NE(BinState::playing(bin, {}, controller), BinState::playingFullscreen(bin, {}, controller));
    // Equal states must have equal hashes, or a lookup in a hash container would miss them.
    EXPECT_EQ(qHash(BinState::loaded(bin, {})), qHash(BinState::loaded(bin, {})));
    // Only the bin and the clips are replaced; the copy has to point to the same pager object, or
    // the pager would lose its place on each update.
    const BinState copy = BinState::playing(bin, {}, controller)
                              .copyWith(sampleBin(QStringLiteral("X")), { sampleClip(QStringLiteral("m"), QStringLiteral("M")) });
    EXPECT_EQ(copy.pageController(), controller.get());
    EXPECT_EQ(copy.bin()->name, u"X");
}

} // namespace
} // namespace kestrane::bins
