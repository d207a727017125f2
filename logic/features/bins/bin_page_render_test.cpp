// The bin page loaded from the module into a window, on fake sources: the layouts of a wide and a
// narrow window, the editor as a side sheet and as a full-screen dialog, the comments of the
// clip shown, and the selection bar. With KESTRANE_SCREENSHOT_DIR set, the pictures are written
// there.

#include "features/bins/bin_page_model.h"
#include "features/bins/testing/fake_bin_edit_repository.h"
#include "features/bins/testing/fake_bins_repository.h"
#include "features/bins/testing/fake_comments_repository.h"
#include "features/player/testing/fake_video_controller.h"
#include "generated/l10n/l10n.h"
#include "intl/locale_id.h"
#include "utils/qml/grid_selection.h"
#include "utils/testing/scene_windows.h"
#include "utils/testing/screen_test.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrane::bins
{
namespace
{

using test_support::member;
using test_support::sampleClip;
using test_support::sampleComment;
using test_support::SceneWindows;

// Comments that are there from the start.
class StoredComments : public ICommentsRepository
{
public:
    explicit StoredComments(QList<Comment> comments)
        : m_comments(std::move(comments))
    {
    }
    // Ignores the clip and the project, so whichever clip the pager shows has the same comments.
    async::Stream<QList<Comment>> getComments(const MovieClip &, const QString &) override
    {
        return async::Stream<QList<Comment>>::value(m_comments);
    }
    // The writes finish at once and store nothing; the list stays as it was given.
    QCoro::Task<void> addComment(Comment, QString) override { co_return; }
    QCoro::Task<void> updateComment(Comment, QString) override { co_return; }
    QCoro::Task<void> deleteComment(Comment, QString) override { co_return; }

private:
    QList<Comment> m_comments;
};

// Goes nowhere and only records, in order, the locations asked for, so a test can compare the last
// one.
struct Navigator : navigation::INavigator {
    void go(const QString &location) override { locations.append(location); }
    QStringList locations;
};

// Holds the fakes that the cubit and the page work on. A test makes the cubit, then the page
// model, then the window, as locals in that order: they are destroyed in reverse, so the window
// goes before the model it shows, the model before its cubit, and all of them before the fakes
// here.
class BinPageRender : public test_support::ScreenTest
{
protected:
    BinPageRender()
    {
        // Three members, while the bin made below has only u1 and u2 as readers, so the editor has
        // one member, u3, who is not yet a reader.
        edits.members = { member(QStringLiteral("u1"), QStringLiteral("Ann"), QStringLiteral("Lee")),
            member(QStringLiteral("u2"), QStringLiteral("Ben"), QStringLiteral("Ray")),
            member(QStringLiteral("u3"), QStringLiteral("Cleo"), QStringLiteral("Moss")) };
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Night Shoot");
        // The signed-in user u1 is an admin and has no permission to hide the watermark, so with
        // addWatermark set the page shows it.
        project.permissions = { users::Permission::admin };
        project.addWatermark = true;
        me.id = QStringLiteral("u1");
        me.firstName = QStringLiteral("Ann");
        me.email = QStringLiteral("ann@example.com");
    }

    // No change notifiers are set, so the page keeps the project and the user as they are at this
    // call; a test that wants others must change the fixture first.
    std::unique_ptr<BinPageModel> model(BinCubit &cubit)
    {
        BinPageModel::Sources sources;
        sources.cubit = &cubit;
        sources.fullScreen = &fullScreen;
        sources.project = [this] { return project; };
        sources.user = [this] { return me; };
        sources.navigator = navigator;
        // k1 is by the signed-in user and k2 by another member, so the page shows one comment of
        // each kind.
        sources.commentsRepository = [] {
            Comment mine = sampleComment(QStringLiteral("k1"), QStringLiteral("u1"),
                QStringLiteral("Keep this one for the cut."));
            Comment theirs = sampleComment(
                QStringLiteral("k2"), QStringLiteral("u2"), QStringLiteral("Focus is soft at the end."));
            theirs.firstName = QStringLiteral("Ben");
            theirs.lastName = QStringLiteral("Ray");
            return std::make_unique<StoredComments>(QList<Comment> { mine, theirs });
        };
        sources.binEditRepository = [this] {
            // The editor gets a fake of its own with a copy of the members; what it writes is not
            // recorded in edits.
            auto repository = std::make_unique<test_support::FakeBinEditRepository>();
            repository->members = edits.members;
            return repository;
        };
        return std::make_unique<BinPageModel>(std::move(sources));
    }
    // With a clip id in play the bin opens on that clip; with nullopt it opens on the grid.
    std::unique_ptr<BinCubit> cubit(std::optional<QString> play)
    {
        auto made = std::make_unique<BinCubit>(QStringLiteral("b1"), fullScreen, play,
            QStringLiteral("p1"), QStringLiteral("u1"), bins,
            [](const QUrl &) { return std::make_unique<test_support::FakeVideoController>(); });
        Bin bin = test_support::sampleBin(QStringLiteral("Selects day 1"));
        bin.description = QStringLiteral("The circled takes of the first day");
        bin.readers = { QStringLiteral("u1"), QStringLiteral("u2") };
        QList<MovieClip> clips;
        // Ids run from c0 to c5 and names fill two groups of three: i = 4 gives c4 with the name
        // A002C002.
        for (int i = 0; i < 6; ++i)
            clips.append(sampleClip(QStringLiteral("c%1").arg(i),
                QStringLiteral("A00%1C00%2").arg(i / 3 + 1).arg(i % 3 + 1)));
        clips[1].description = QStringLiteral("Wide shot, second take");
        // No pictures: the test reaches no network.
        for (MovieClip &clip : clips)
            clip.thumbnailUrl.clear();
        // The cubit is made before its clips and its bin arrive. It has taken both by the time
        // this returns: the wide test finds it playing without settling first.
        bins.clips.add(clips);
        bins.bin.add(bin);
        return made;
    }
    // The page is handed over as a window property, which the inline QML binds to; it is not owned
    // by the window and must outlive it.
    std::unique_ptr<QQuickWindow> show(QSize size, BinPageModel &page)
    {
        auto window = scene.show(size,
            QStringLiteral("property QtObject pageModel\n"
                           "ZenMode { id: zen }\n"
                           "BinPage { anchors.fill: parent; model: window.pageModel; zenMode: zen }"),
            { { QStringLiteral("pageModel"), QVariant::fromValue(&page) } },
            QUrl(QStringLiteral("qrc:/test/BinShot.qml")));
        if (window)
            settle();
        return window;
    }
    QQuickItem *find(QQuickWindow &window, const QString &name)
    {
        return SceneWindows::find(window.contentItem(), name);
    }
    // A missing item fails the test, but ASSERT_TRUE leaves only this helper: the lines after the
    // call still run.
    void click(QQuickWindow &window, QQuickItem *item)
    {
        ASSERT_TRUE(item);
        // The click needs window coordinates, so the item's centre is mapped from its own
        // coordinates to the scene.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    void shoot(QQuickWindow &window, const QString &name)
    {
        scene.shoot(window, name, {}, SceneWindows::Picture::Any);
    }

    test_support::FakeBinsRepository bins;
    test_support::FakeBinEditRepository edits;
    player::FullScreenNotifier fullScreen;
    projects::Project project = projects::Project::empty();
    users::UserInfo me;
    std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>();
    SceneWindows scene { 40 };
    // Refers into scene, so it must stay declared after it: members are initialised in the order
    // of declaration.
    const QStringList &warnings = scene.warnings();
};

TEST(BinPageLayoutTest, WidthsColumnsAndTheEditorSheet)
{
    // The limit itself is still narrow, which the narrow window below relies on with its width of
    // 600.
    EXPECT_FALSE(BinPageLayout::isWide(600));
    EXPECT_TRUE(BinPageLayout::isWide(601));
    // 285 / 190 is exactly 1.5, the halfway case that must round up; 94 and 0 round to 0 and are
    // raised to 1.
    EXPECT_EQ(BinPageLayout::columnsFor(285), 2);
    EXPECT_EQ(BinPageLayout::columnsFor(94), 1);
    EXPECT_EQ(BinPageLayout::columnsFor(0), 1);
    // A quarter of 1000 is 250, below the least width; a quarter of 2000 is 500 and counts.
    EXPECT_EQ(BinPageLayout::editorSheetWidth(1000), 400);
    EXPECT_EQ(BinPageLayout::editorSheetWidth(2000), 500);
    projects::Project p = projects::Project::empty();
    p.aspectRatio = 1.7777;
    EXPECT_DOUBLE_EQ(BinPageLayout::cellAspectRatio(p), 1.78);
    // Once set, the thumbnails' ratio wins over the project's 1.7777, which stays set.
    p.aspectRatioThumbnails = 2.391;
    EXPECT_DOUBLE_EQ(BinPageLayout::cellAspectRatio(p), 2.39);
    // Two numbers parted by a bar make a segment; a single number or text that is not a number
    // gives none.
    EXPECT_EQ(speechSegmentOf(QStringLiteral("0.5|2.0")), (std::pair { 0.5, 2.0 }));
    EXPECT_FALSE(speechSegmentOf(QStringLiteral("1500")));
    EXPECT_FALSE(speechSegmentOf(QStringLiteral("a|b")));
}

TEST_F(BinPageRender, WideWindowWithThePagerCommentsAndTheEditorSheet)
{
    auto holder = cubit(QStringLiteral("c1"));
    auto page = model(*holder);
    // The clip given to the cubit is already playing before there is a window.
    ASSERT_EQ(page->stateName(), u"playing");
    auto window = show({ 1280, 860 }, *page);
    ASSERT_TRUE(window);
    // A wide window shows the grid and the pager side by side.
    ASSERT_TRUE(find(*window, QStringLiteral("binGrid")));
    ASSERT_TRUE(find(*window, QStringLiteral("binPager")));
    EXPECT_TRUE(find(*window, QStringLiteral("playBox:c1")));
    EXPECT_TRUE(find(*window, QStringLiteral("comment:k1")));
    // The pager in the window has taken up the controller that the state holds, so a later settle
    // reaches it.
    EXPECT_TRUE(holder->state().pageController()->isAttached());
    shoot(*window, QStringLiteral("bin_page_wide"));

    click(*window, find(*window, QStringLiteral("binEditButton")));
    QQuickItem *sheet = SceneWindows::find(window->contentItem(), QStringLiteral("binEditDialog"));
    ASSERT_TRUE(sheet);
    // A quarter of 1280 is 320, so the least width of 400 applies.
    EXPECT_EQ(sheet->width(), 400);
    shoot(*window, QStringLiteral("bin_page_wide_editor"));
    // Errors in QML bindings come as warnings and do not stop the page from loading, so an empty
    // list is checked last, after everything has been shown.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BinPageRender, NarrowWindowWithThePagerAloneAndTheEditorPage)
{
    auto holder = cubit(QStringLiteral("c1"));
    auto page = model(*holder);
    auto window = show({ 600, 1000 }, *page);
    ASSERT_TRUE(window);
    // The same playing state as in the wide test, so only the width decides that the grid is
    // missing.
    EXPECT_FALSE(find(*window, QStringLiteral("binGrid"))) << "600 is narrow: the pager alone";
    ASSERT_TRUE(find(*window, QStringLiteral("binPager")));
    EXPECT_TRUE(find(*window, QStringLiteral("comment:k2")));
    shoot(*window, QStringLiteral("bin_page_narrow"));

    click(*window, find(*window, QStringLiteral("binEditButton")));
    ASSERT_TRUE(SceneWindows::find(window->contentItem(), QStringLiteral("binEditDialog")));
    shoot(*window, QStringLiteral("bin_page_narrow_editor"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BinPageRender, GridSelectionHoldsBackUpdatesAndDeletesAfterConfirming)
{
    // No clip to play, so the page opens with the grid alone.
    auto holder = cubit(std::nullopt);
    auto page = model(*holder);
    auto window = show({ 1000, 700 }, *page);
    ASSERT_TRUE(window);
    ASSERT_TRUE(find(*window, QStringLiteral("binGrid")));
    EXPECT_FALSE(find(*window, QStringLiteral("binPager")));
    QQuickItem *root = find(*window, QStringLiteral("binPage"));
    ASSERT_TRUE(root);
    // The page's selection object is taken from its root and set directly, in place of the
    // gestures that would select cards.
    auto *selection = qobject_cast<utils::GridSelection *>(
        root->property("gridController").value<QObject *>());
    ASSERT_TRUE(selection);
    selection->setSelection({ 0, 2 });
    settle();
    // The selection has gone through the page to selectionChanged, which paused the cubit.
    EXPECT_TRUE(holder->isPaused());
    EXPECT_TRUE(find(*window, QStringLiteral("binDeleteButton")));
    shoot(*window, QStringLiteral("bin_page_selection"));

    click(*window, find(*window, QStringLiteral("binDeleteButton")));
    QQuickItem *overlay = window->contentItem();
    QQuickItem *confirm = SceneWindows::find(overlay, QStringLiteral("deleteClipsConfirm"));
    ASSERT_TRUE(confirm);
    shoot(*window, QStringLiteral("bin_page_delete_confirmation"));
    click(*window, confirm);
    // Rows 0 and 2 were turned into the clips c0 and c2 and removed in one call, only after the
    // confirmation was clicked.
    EXPECT_EQ(bins.changes, QStringList { QStringLiteral("delete p1 b1 c0,c2") });
    // The chain back: clipsDeleted makes the page clear its selection, and a count of 0 resumes
    // the cubit.
    EXPECT_FALSE(holder->isPaused()) << "the selection was cleared";

    // A tap on a card on a wide window plays the clip and puts it into the location.
    click(*window, find(*window, QStringLiteral("binClipCard:c3")));
    // Playing starts as a detached task, so the state is waited for; the location is recorded
    // within the same openClip call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder->state().is<BinState::Playing>(); }));
    EXPECT_EQ(navigator->locations.last(), u"/projects/p1/bins/b1?playClipId=c3");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace kestrane::bins
