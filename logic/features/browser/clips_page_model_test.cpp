/*
 * Drives a ClipsPageModel against an in-memory Page that plays its sources: a Cubit emits the
 * clips, lambdas answer for the project and the stored setting, and a fake repository records
 * deletions. A test adjusts the Page, calls make(), then load() to emit a state, and checks the
 * model's getters, its signals and what the Page recorded. The sources hold pointers into the
 * Page, so the Page is declared before the model and destroyed after it.
 */
#include "features/browser/clips_page_model.h"

#include "async/testing/texts.h"
#include "repositories/testing/empty_repositories.h"
#include "state/change_notifier.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrane::browser
{
namespace
{

using test_support::texts;
using users::Permission;

// The date matches the one that make() passes, so the clips belong to the page's day. The thumb is
// built from the name and differs from clip to clip.
ClipBasic pageClip(const char *name, bool circled = true, const char *camera = "A")
{
    ClipBasic c;
    c.name = QString::fromLatin1(name);
    c.thumb = QStringLiteral("https://t/") + c.name;
    c.circled = circled;
    c.camera = QString::fromLatin1(camera);
    c.date = QStringLiteral("20230315");
    return c;
}

// Deletions recorded, failing on demand.
class FakeClipsRepository : public test_support::EmptyClipsRepository
{
public:
    QList<QList<QString>> deleted;
    std::optional<QString> failWith;

    // The throw happens inside a coroutine body, so the task carries the exception to whoever
    // awaits it, as a failed remote call would. It comes before the append, so a failed deletion
    // records nothing. Names are stored in the order received, which lets a test check the order
    // too.
    QCoro::Task<void> deleteClips(QString, QList<ClipBasic> clips) override
    {
        if (failWith)
            throw std::runtime_error(failWith->toStdString());
        QList<QString> names;
        for (const ClipBasic &c : clips)
            names.append(c.name);
        deleted.append(names);
        co_return;
    }
};

struct Page {
    state::Cubit<ClipsState> clips { ClipsState::initial() };
    projects::Project project = projects::Project::empty();
    state::ChangeNotifier projectChanges;
    bool showUncircled = true;
    QList<Filter> filters;
    QList<bool> storedSettings;
    FakeClipsRepository repository;

    // Starts with full rights. A test that needs fewer narrows them before make().
    Page()
    {
        project.id = QStringLiteral("p1");
        project.permissions = { Permission::dailies, Permission::admin, Permission::uncircled };
    }
    std::unique_ptr<ClipsPageModel> make(QStringList cameras = { QStringLiteral("A"), QStringLiteral("B") })
    {
        ClipsPageModel::Sources s;
        s.clips = &clips;
        // The filter is recorded but not applied: the list stays as it was until the test calls
        // load() with what the filter would leave.
        s.filter = [this](const Filter &f) { filters.append(f); };
        s.sort = [](SortClipsBy) {};
        s.project = [this] { return project; };
        s.projectChanges = &projectChanges;
        s.showUncircled = [this] { return showUncircled; };
        // Writes the value back as well as recording it, so a later read through showUncircled
        // sees the new setting.
        s.setShowUncircled = [this](bool v) {
            showUncircled = v;
            storedSettings.append(v);
        };
        s.repository = &repository;
        s.localeName = [] { return QStringLiteral("en_US"); };
        ClipsPageModel::Arguments a;
        a.date = QStringLiteral("20230315");
        a.cameras = cameras;
        return std::make_unique<ClipsPageModel>(std::move(s), std::move(a));
    }
    // A negative projectClips means the list is the whole project. Giving it separately imitates
    // clips hidden by the filter: load({}, 5) emits an empty list with a counter of 5 clips.
    void load(QList<ClipBasic> list, int projectClips = -1)
    {
        const int total = projectClips < 0 ? int(list.size()) : projectClips;
        clips.emit(ClipsState::loaded(list, {}, {}, Counter { 0, 1, total }));
    }
};

QStringList names(const ClipListModel &model)
{
    QStringList out;
    for (const ClipBasic &c : model.items())
        out.append(c.name);
    return out;
}

// Being an administrator is not enough: a project with a silverstackProjectId set refuses
// selection as well. Where selecting is refused, setSelection({ 0 }) is ignored and the count
// stays 0.
TEST(ClipsPageModel, TitleOfTheDayAndTheSelectingRights)
{
    struct Case {
        const char *name;
        bool admin;
        bool silverstack;
        bool canSelect;
    };
    for (const Case &c : { Case { "admin", true, false, true },
             Case { "admin of a Silverstack project", true, true, false },
             Case { "member", false, false, false } }) {
        SCOPED_TRACE(c.name);
        Page page;
        if (!c.admin)
            page.project.permissions = { Permission::dailies };
        if (c.silverstack)
            page.project.silverstackProjectId = QStringLiteral("S-1");
        auto model = page.make();
        EXPECT_EQ(model->dayTitle(), QStringLiteral("Wed, Mar 15"));
        EXPECT_EQ(model->canSelect(), c.canSelect);
        page.load({ pageClip("A1"), pageClip("A2") });
        model->setSelection({ 0 });
        EXPECT_EQ(model->selectedCount(), c.canSelect ? 1 : 0);
    }
}

TEST(ClipsPageModel, TheListIsFrozenWhileSelectingAndRefreshedAfter)
{
    Page page;
    auto model = page.make();
    page.load({ pageClip("A1"), pageClip("A2"), pageClip("A3") });
    // Rows 2 and 0 name A3 and A1. The selection holds row numbers, so its meaning depends on the
    // list staying still.
    model->setSelection({ 2, 0 });
    // A new list arrives while selecting: the grid keeps the clips that the rows name.
    page.load({ pageClip("A0"), pageClip("A1"), pageClip("A3") });
    // With the new list, row 2 would still be A3, but row 0 would turn from A1 into A0, a clip
    // nobody picked.
    EXPECT_EQ(names(*model->clips()), (texts({ "A1", "A2", "A3" })));
    EXPECT_EQ(model->selection(), (QList<int> { 2, 0 }));

    // The list that arrived during the selection was held back, and ending the selection brings it
    // in without another emit.
    model->clearSelection();
    EXPECT_EQ(names(*model->clips()), (texts({ "A0", "A1", "A3" })));
}

TEST(ClipsPageModel, DeletesExactlyTheSelectedClipsThenClearsAndAnnounces)
{
    Page page;
    auto model = page.make();
    page.load({ pageClip("A1"), pageClip("A2"), pageClip("A3"), pageClip("A4") });
    QSignalSpy deleted(model.get(), &ClipsPageModel::clipsDeleted);
    // Rows 3, 0 and 1 are A4, A1 and A2. The repository must get them in the order of selection,
    // not of the grid, and A3 must be left out.
    model->setSelection({ 3, 0, 1 });
    model->deleteSelected();
    // The deletion is a coroutine, so the wait runs the event loop until the signal comes, for at
    // most a second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deleted.isEmpty(); }, 1000));
    ASSERT_EQ(page.repository.deleted.size(), 1);
    EXPECT_EQ(page.repository.deleted[0], (texts({ "A4", "A1", "A2" })));
    // The signal carries the number of clips deleted.
    EXPECT_EQ(deleted[0][0].toInt(), 3);
    EXPECT_EQ(model->selectedCount(), 0);
}

TEST(ClipsPageModel, AFailedDeletionKeepsTheSelectionAndReportsTheError)
{
    Page page;
    page.repository.failWith = QStringLiteral("PERMISSION_DENIED: not an administrator");
    auto model = page.make();
    page.load({ pageClip("A1"), pageClip("A2") });
    QSignalSpy failed(model.get(), &ClipsPageModel::deleteFailed);
    QSignalSpy deleted(model.get(), &ClipsPageModel::clipsDeleted);
    model->setSelection({ 1 });
    model->deleteSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 1000));
    EXPECT_TRUE(failed[0][0].toString().contains(QStringLiteral("PERMISSION_DENIED")));
    // The selection survives so that the user can try again without picking the clips anew.
    EXPECT_EQ(model->selection(), QList<int> { 1 });
    EXPECT_TRUE(model->deleteError().contains(QStringLiteral("PERMISSION_DENIED")));
    EXPECT_FALSE(model->deleting());
    EXPECT_TRUE(deleted.isEmpty());
}

TEST(ClipsPageModel, CameraChoicesShowAllAndTheStoredSetting)
{
    Page page;
    page.showUncircled = false;
    auto model = page.make();
    // All cameras ticked while the page filter names them all.
    QVariantList entries = model->cameraEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].toMap().value(QStringLiteral("checked")).toBool());

    // Each choice toggles one camera: from A and B, the first leaves B and the second leaves none.
    model->chooseCamera(QStringLiteral("A"));
    model->chooseCamera(QStringLiteral("B"));
    ASSERT_EQ(page.filters.size(), 2);
    // An empty list is a filter that keeps nothing, unlike an unset one, which does not restrict
    // cameras.
    EXPECT_EQ(page.filters[1].cameras, QStringList {});
    EXPECT_EQ(page.filters[1].date, QStringLiteral("20230315"));
    EXPECT_EQ(page.filters[1].showUncircled, false);
    EXPECT_FALSE(model->cameraEntries()[1].toMap().value(QStringLiteral("checked")).toBool());
    // Unticking every camera leaves no clip.
    page.load({}, 5);
    EXPECT_TRUE(model->noClips());

    // "Show all": every camera, the uncircled takes, and the setting stored.
    model->showAll();
    // Unset rather than a list of both cameras: no restriction at all.
    EXPECT_FALSE(page.filters.last().cameras.has_value());
    EXPECT_EQ(page.filters.last().showUncircled, true);
    EXPECT_EQ(page.storedSettings.last(), true);
    EXPECT_TRUE(model->cameraEntries()[0].toMap().value(QStringLiteral("checked")).toBool());

    // showAll() has just turned the setting on, so this toggle turns it off and stores that.
    model->chooseUncircled();
    EXPECT_EQ(page.filters.last().showUncircled, false);
    EXPECT_EQ(page.storedSettings.last(), false);
}

// An empty list alone must not close the page. The project's own count decides: 4 clips hidden by
// the filter keep it open, 0 sends the signal once.
TEST(ClipsPageModel, ALoadedStateWithoutClipsOfTheProjectLeaves)
{
    Page page;
    auto model = page.make();
    QSignalSpy leave(model.get(), &ClipsPageModel::projectHasNoClips);
    page.load({}, 4); // hidden by the filter: stays
    EXPECT_TRUE(leave.isEmpty());
    page.load({}, 0);
    EXPECT_EQ(leave.size(), 1);
}

} // namespace
} // namespace kestrane::browser
