/*
 * Runs the clip detail page model without a user interface, over fake clip records, a fake review
 * database and settings held in a hash. Tests build pages through the fixture's make(), call what
 * a view would call (keys, resizes, pinches, new lists) and check the model's state, its signals
 * and the settings written. The fixture also counts the wake locks in use and owns the full screen
 * notifier, so a test can see what a page leaves behind when it is destroyed.
 */
#include "features/browser/clip_detail_page_model.h"

#include "features/browser/clip_detail_model.h"
#include "features/browser/testing/fake_review_repositories.h"
#include "features/player/full_screen_notifier.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

using test_support::FakeClipRecords;
using test_support::FakeReviewDatabase;

// Ignores requests and reports false, so what enabled() returns in these tests is the notifier's
// own state and not a window's.
class NoWindow : public player::NativeFullScreen
{
public:
    bool isFullScreen() const override { return false; }
    void setFullScreen(bool) override { }
};

// The picture address derives from the name: "C2" gets a thumb ending in "C2.jpg", which the
// placeholder test relies on.
ClipBasic item(const char *name)
{
    ClipBasic c;
    c.name = QString::fromLatin1(name);
    c.thumb = QStringLiteral("http://127.0.0.1/") + c.name + QStringLiteral(".jpg");
    return c;
}

class ClipDetailPageTest : public ::testing::Test
{
protected:
    ClipDetailPageTest()
        : fullScreen(std::make_unique<NoWindow>(), &clock)
    {
        project.id = QStringLiteral("p1");
    }
    // The page holds pointers and lambdas into this fixture, so it must go before the fixture
    // does; a local of the test body does. The independent flag is set before the list, so the
    // page knows its kind when the clips arrive.
    std::unique_ptr<ClipDetailPageModel> make(int clipCount, int index, bool independent)
    {
        ClipDetailPageModel::Sources s;
        s.project = [this] { return project; };
        s.clips = &records;
        s.database = &database;
        // Both lambdas copy the key, because the parameter is gone when the page calls them. A key
        // that was never written reads as false.
        auto setting = [this](const QString &key) {
            return ClipDetailPageModel::Setting { [this, key] { return settings.value(key); },
                [this, key](bool value) {
                    settings[key] = value;
                    // Logs each write, even one that changes nothing, as "zoomedIn=1" or
                    // "zoomedIn=0", so a redundant store shows up in the list.
                    settingWrites.append(key + u'=' + (value ? u'1' : u'0'));
                } };
        };
        s.zoomedIn = setting(QStringLiteral("zoomedIn"));
        s.metadataOpen = setting(QStringLiteral("metadataOpen"));
        s.commentsOpen = setting(QStringLiteral("commentsOpen"));
        s.fullScreen = &fullScreen;
        // The count goes up when a token is handed out and down in the deleter, when its last
        // owner lets go; wakeLocks is thus the number of locks held now.
        s.keepDisplayAwake = [this]() -> std::shared_ptr<void> {
            ++wakeLocks;
            return std::shared_ptr<int>(new int(0), [this](int *token) {
                delete token;
                --wakeLocks;
            });
        };
        s.clock = &clock;
        auto page = std::make_unique<ClipDetailPageModel>(s);
        page->setIndependent(independent);
        QList<ClipBasic> list;
        for (int i = 0; i < clipCount; ++i)
            list.append(item(QStringLiteral("C%1").arg(i).toLatin1().constData()));
        page->setClipList(list, index);
        return page;
    }

    // Stays above fullScreen, whose constructor takes its address; members are built in this order
    // and destroyed in reverse.
    async::FakeClock clock;
    projects::Project project = projects::Project::empty();
    FakeClipRecords records;
    FakeReviewDatabase database;
    QHash<QString, bool> settings;
    QStringList settingWrites;
    player::FullScreenNotifier fullScreen;
    int wakeLocks = 0;
};

TEST_F(ClipDetailPageTest, ArrowKeysMoveWithinTheList)
{
    auto page = make(3, 1, true);
    // pageForKey() only works out the target: after Up gives 0, Down still gives 2, counted from
    // page 1.
    EXPECT_EQ(page->pageForKey(Qt::Key_Up), 0);
    EXPECT_EQ(page->pageForKey(Qt::Key_Down), 2);
    // Keys that do not page give -1, whereas an arrow at either end of the list gives the page
    // already shown.
    EXPECT_EQ(page->pageForKey(Qt::Key_Left), -1);
    EXPECT_EQ(page->pageForKey(Qt::Key_Space), -1);
    page->setCurrentPage(2);
    EXPECT_EQ(page->pageForKey(Qt::Key_Down), 2);
    auto one = make(1, 0, true);
    EXPECT_EQ(one->pageForKey(Qt::Key_Up), 0);
    EXPECT_EQ(one->pageForKey(Qt::Key_Down), 0);
}

TEST_F(ClipDetailPageTest, PagesShowThePlaceholderUntilTheRecordArrives)
{
    auto page = make(3, 1, true);
    QObject owner;
    ClipDetailModel *detail = page->detail(2, &owner);
    ASSERT_TRUE(detail);
    // Only the clip whose detail was asked for is followed; building a page of three clips starts
    // nothing for C0 and C1.
    EXPECT_EQ(records.followed, QStringList { QStringLiteral("C2") });
    EXPECT_EQ(detail->clip().h264, kPlaceholderProxy);
    EXPECT_EQ(detail->thumb(), QStringLiteral("http://127.0.0.1/C2.jpg"));
    EXPECT_FALSE(detail->videoNotAvailable());
    ClipWithDetails real = placeholderClip(item("C2"));
    real.h264 = QStringLiteral("http://127.0.0.1/C2.mp4");
    records.recordOf(QStringLiteral("C2")).add(real);
    EXPECT_TRUE(detail->hasPlayer());
    // A missing record: the placeholder again, without the "not available" line.
    records.recordOf(QStringLiteral("C2")).add(std::nullopt);
    EXPECT_EQ(detail->clip().h264, kPlaceholderProxy);
    EXPECT_FALSE(detail->videoNotAvailable());
    // The list has rows 0 to 2, so 3 is one past the end and gives null.
    EXPECT_EQ(page->detail(3, &owner), nullptr);
}

TEST_F(ClipDetailPageTest, DetailsFollowTheCurrentPageAndOnlyTheNearestKeepAPlayer)
{
    auto page = make(10, 4, true);
    QObject owner;
    ClipDetailModel *four = page->detail(4, &owner);
    ClipDetailModel *five = page->detail(5, &owner);
    EXPECT_TRUE(four->isCurrent());
    EXPECT_FALSE(five->isCurrent());
    page->setCurrentPage(5);
    EXPECT_FALSE(four->isCurrent());
    EXPECT_TRUE(five->isCurrent());
    // With page 5 current, pages 4 to 6 keep a player: a distance of one at most. Pages 3 and 7
    // lie two away.
    EXPECT_TRUE(page->keepsPlayer(4));
    EXPECT_TRUE(page->keepsPlayer(6));
    EXPECT_FALSE(page->keepsPlayer(3));
    EXPECT_FALSE(page->keepsPlayer(7));
}

// A new list of the pager's clips (a synced clip, a sort, a removal): the clip shown stays shown,
// its page and every other page handed out follow their clips to their new rows, and the pages'
// rows change as precise moves and insertions (a view keeps its pages).
TEST_F(ClipDetailPageTest, ANewListKeepsTheClipShownAndThePagesFollowTheirClips)
{
    auto page = make(4, 2, false); // C0 C1 C2 C3, showing C2
    QObject owner;
    ClipDetailModel *shown = page->detailOf(QStringLiteral("C2"), &owner);
    ClipDetailModel *first = page->detailOf(QStringLiteral("C0"), &owner);
    ASSERT_TRUE(shown && first);
    EXPECT_TRUE(shown->isCurrent());
    // The spies start after the first list is set, so they count only what followList() causes.
    QSignalSpy resets(page->pages(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(page->pages(), &QAbstractItemModel::rowsInserted);

    // Another length: a clip before the one shown.
    page->followList({ item("N"), item("C0"), item("C1"), item("C2"), item("C3") });
    // N goes in front, so C2 moves from row 2 to 3 and C0 from 0 to 1, with a single insertion
    // signalled.
    EXPECT_EQ(page->currentPage(), 3);
    EXPECT_EQ(shown->index(), 3);
    EXPECT_TRUE(shown->isCurrent());
    EXPECT_EQ(first->index(), 1);
    EXPECT_EQ(inserts.size(), 1);
    EXPECT_EQ(page->pages()->value(0, "name"), QVariant(QStringLiteral("N")));

    // The same length in another order.
    page->followList({ item("C3"), item("C2"), item("C1"), item("C0"), item("N") });
    EXPECT_EQ(page->currentPage(), 1);
    EXPECT_EQ(shown->index(), 1);
    EXPECT_TRUE(shown->isCurrent());
    EXPECT_EQ(first->index(), 3);
    EXPECT_EQ(page->pages()->value(3, "name"), QVariant(QStringLiteral("C0")));
    // A reset would make a view drop and rebuild its pages, so even a full reversal has to arrive
    // without one.
    EXPECT_EQ(resets.size(), 0);

    // The clip shown is gone: the page at its place.
    page->followList({ item("C3"), item("C1"), item("C0"), item("N") });
    // C2 was at row 1 of the reversed list; without it, row 1 holds C1 and the current index
    // stays.
    EXPECT_EQ(page->currentPage(), 1);
    // The detail already handed out stays alive with index -1, so a holder can still read it, but
    // asking for C2 again gives null.
    EXPECT_EQ(shown->index(), -1);
    EXPECT_FALSE(shown->isCurrent());
    EXPECT_EQ(page->detailOf(QStringLiteral("C2"), &owner), nullptr);
    EXPECT_TRUE(page->showClip(QStringLiteral("N")));
    EXPECT_EQ(page->currentPage(), 3);
    EXPECT_FALSE(page->showClip(QStringLiteral("C2")));
}

TEST_F(ClipDetailPageTest, PinchStoresEachChangeOfDirectionOnce)
{
    auto page = make(2, 0, true);
    // Seven scales make two writes: one for zooming in, one for zooming out. The closing 1.0
    // stores nothing, although it is larger than the 0.8 before it.
    for (double scale : { 1.0, 1.1, 1.3, 1.2, 0.9, 0.8, 1.0 })
        page->scaleChanged(scale);
    EXPECT_EQ(settingWrites,
        (QStringList { QStringLiteral("zoomedIn=1"), QStringLiteral("zoomedIn=0") }));
    // Set directly in the hash, so it is the new page's own reading of the setting that makes it
    // zoomed.
    settings[QStringLiteral("zoomedIn")] = true;
    EXPECT_TRUE(make(2, 0, true)->zoomed());
}

TEST_F(ClipDetailPageTest, IndependentPageFollowsTheOrientationAndPopsOnce)
{
    auto page = make(5, 2, true);
    QSignalSpy pops(page.get(), &ClipDetailPageModel::popRequested);
    page->windowResized(1600, 900);
    EXPECT_TRUE(fullScreen.enabled());
    page->setCurrentPage(3);
    page->windowResized(1700, 900); // still landscape: nothing
    EXPECT_TRUE(fullScreen.enabled());
    fullScreen.setEnabled(false);
    ASSERT_EQ(pops.size(), 1);
    // The pop carries the page shown at that moment, 3, not the index 2 the page was opened with.
    EXPECT_EQ(pops[0][0].toInt(), 3);
    // A second round of full screen must not ask for another pop, which could close the page
    // below.
    fullScreen.setEnabled(true);
    fullScreen.setEnabled(false);
    EXPECT_EQ(pops.size(), 1);
}

TEST_F(ClipDetailPageTest, PortraitSwitchesFullScreenOffWithoutPopping)
{
    auto page = make(5, 2, true);
    QSignalSpy pops(page.get(), &ClipDetailPageModel::popRequested);
    page->windowResized(900, 1600);
    EXPECT_FALSE(fullScreen.enabled());
    // The same on and off pops a page that had been in landscape; here the last resize was to
    // portrait, so it does not.
    fullScreen.setEnabled(true);
    fullScreen.setEnabled(false);
    EXPECT_EQ(pops.size(), 0);
}

TEST_F(ClipDetailPageTest, EmbeddedPageNeverTouchesFullScreenNorPops)
{
    auto page = make(5, 0, false);
    QSignalSpy pops(page.get(), &ClipDetailPageModel::popRequested);
    page->windowResized(1600, 900);
    EXPECT_FALSE(fullScreen.enabled());
    fullScreen.setEnabled(true);
    fullScreen.setEnabled(false);
    EXPECT_EQ(pops.size(), 0);
    fullScreen.setEnabled(true);
    // Full screen was switched on by someone else, so destroying an embedded page must leave it
    // on.
    page.reset();
    EXPECT_TRUE(fullScreen.enabled());
}

TEST_F(ClipDetailPageTest, LeavingEndsFullScreenAndReleasesTheWakeLock)
{
    auto page = make(5, 0, true);
    // The lock is taken while the page is being set up, before any resize or playback.
    EXPECT_EQ(wakeLocks, 1);
    EXPECT_TRUE(page->keepsDisplayAwake());
    page->windowResized(1600, 900);
    EXPECT_TRUE(fullScreen.enabled());
    page.reset();
    EXPECT_FALSE(fullScreen.enabled());
    EXPECT_EQ(wakeLocks, 0);
}

TEST_F(ClipDetailPageTest, TheIndexIsTheModelsAndSurvivesAFace)
{
    auto page = make(5, 3, true);
    EXPECT_EQ(page->currentPage(), 3);
    {
        // Destroyed at the closing brace while the page lives on, so the index cannot be stored in
        // the owner.
        QObject face; // a face that goes, as on a rebuild
        page->detail(3, &face);
    }
    EXPECT_EQ(page->currentPage(), 3);
    // Index 7 in a list of two is clamped to the last row, 1.
    auto clamped = make(2, 7, true);
    EXPECT_EQ(clamped->currentPage(), 1);
}

TEST_F(ClipDetailPageTest, SectionsStoreTheUsersChoice)
{
    auto page = make(1, 0, true);
    QSignalSpy changes(page.get(), &ClipDetailPageModel::sectionsChanged);
    page->setMetadataOpen(true);
    page->setCommentsOpen(true);
    // Repeats the value already set: three calls, but two writes and two signals.
    page->setCommentsOpen(true);
    EXPECT_EQ(settingWrites,
        (QStringList { QStringLiteral("metadataOpen=1"), QStringLiteral("commentsOpen=1") }));
    EXPECT_EQ(changes.size(), 2);
}

} // namespace
} // namespace kestrane::browser
