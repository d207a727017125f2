/*
 * Drives the bins cubit and the page model above it with a fake repository whose feeds the tests
 * fill by hand. Each add() or addError() is followed directly by a check of the resulting state,
 * with no event loop between. The page model tests also change the project and user through
 * PageFixture and count the listeners, to show that a replaced cubit lets go of its query.
 */
#include "features/bins/bins_cubit.h"

#include "features/bins/bins_page_model.h"
#include "features/bins/testing/fake_bins_list_repository.h"
#include "state/change_notifier.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrane::bins
{
namespace
{

using test_support::FakeBinsListRepository;
using test_support::sampleListBin;

TEST(BinsCubit, FollowsTheLiveListOfTheProjectAndUser)
{
    FakeBinsListRepository repository;
    BinsCubit cubit(QStringLiteral("p1"), QStringLiteral("u1"), repository);
    // The constructor has already subscribed, but the feed has delivered nothing, so the state is
    // still the initial one.
    EXPECT_EQ(cubit.state(), BinsState::initial());
    ASSERT_EQ(repository.requests.size(), 1);
    EXPECT_EQ(repository.requests[0], FakeBinsListRepository::Key(QStringLiteral("p1"), QStringLiteral("u1")));

    const QList<Bin> two { sampleListBin("b2", "Selects"), sampleListBin("b1", "Director") };
    repository.feed(QStringLiteral("p1"), QStringLiteral("u1")).add(two);
    EXPECT_EQ(cubit.state(), BinsState::loaded(two)); // in the order delivered

    repository.feed(QStringLiteral("p1"), QStringLiteral("u1")).add({});
    EXPECT_EQ(cubit.state(), BinsState::empty());

    // Closing must end the subscription by itself, while the cubit object still exists.
    cubit.close();
    EXPECT_FALSE(repository.listened(QStringLiteral("p1"), QStringLiteral("u1")));
}

TEST(BinsCubit, AFailingQueryShowsAFailureInsteadOfLoadingForever)
{
    FakeBinsListRepository repository;
    BinsCubit cubit(QStringLiteral("p1"), QStringLiteral("u1"), repository);
    repository.feed(QStringLiteral("p1"), QStringLiteral("u1"))
        .addError(std::runtime_error("PERMISSION_DENIED: missing or insufficient permissions"));
    // The pointer looks into the cubit's current state, so it is good only until the next
    // emission.
    const auto *failed = cubit.state().as<BinsState::Failed>();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->error.contains(QStringLiteral("PERMISSION_DENIED")));
}

TEST(BinsState, TextForms)
{
    EXPECT_EQ(BinsState::initial().toString(), QStringLiteral("BinsState.initial()"));
    EXPECT_EQ(BinsState::empty().toString(), QStringLiteral("BinsState.empty()"));
    EXPECT_TRUE(BinsState::loaded({ sampleListBin("b1", "Selects") })
                    .toString()
                    .startsWith(QStringLiteral("BinsState.loaded(bins: [Bin(")));
    // The two bins differ in name alone, so this fails if the hash stops at the number of bins or
    // their ids.
    EXPECT_NE(qHash(BinsState::loaded({ sampleListBin("b1", "A") })),
        qHash(BinsState::loaded({ sampleListBin("b1", "B") })));
}

// The bins list's face over a current project and user that the test changes.
struct PageFixture {
    FakeBinsListRepository repository;
    projects::Project project = projects::Project::empty();
    QString userId = QStringLiteral("u1");
    state::ChangeNotifier projectChanges;
    state::ChangeNotifier userChanges;

    // The sources capture this fixture and point at its members, so the fixture has to outlive the
    // model. The tests declare the fixture first, which destroys it last.
    std::unique_ptr<BinsPageModel> make()
    {
        BinsPageModel::Sources s;
        s.project = [this] { return project; };
        s.projectChanges = &projectChanges;
        s.userId = [this] { return userId; };
        s.userChanges = &userChanges;
        s.repository = &repository;
        return std::make_unique<BinsPageModel>(std::move(s));
    }
    // Starts again from an empty project, so a name set earlier is lost. The fields are filled
    // before the notification because listeners read the project while it runs.
    void setProject(const char *id, double aspect = 16.0 / 9.0)
    {
        project = projects::Project::empty();
        project.id = QString::fromLatin1(id);
        project.aspectRatio = aspect;
        projectChanges.notifyListeners();
    }
};

TEST(BinsPageModel, OneStateHolderPerProjectAndUserTheReplacedOneClosed)
{
    PageFixture f;
    auto model = f.make();
    // No project: no state holder at all.
    EXPECT_EQ(model->cubit(), nullptr);
    EXPECT_TRUE(f.repository.requests.isEmpty());

    f.setProject("p1");
    BinsCubit *first = model->cubit();
    ASSERT_TRUE(first);
    // Attached before the project changes, since the first cubit must not be touched once it has
    // been replaced; the spy keeps the count.
    QSignalSpy firstClosed(first, &state::CubitBase::closed);
    // Any write to the project document notifies; the same project keeps its holder.
    f.project.name = QStringLiteral("Renamed");
    f.projectChanges.notifyListeners();
    f.projectChanges.notifyListeners();
    EXPECT_EQ(model->cubit(), first);
    // Still one request after two more notifications: they neither rebuilt the cubit nor
    // subscribed again.
    EXPECT_EQ(f.repository.requests.size(), 1);

    f.setProject("p2");
    EXPECT_EQ(firstClosed.size(), 1);
    EXPECT_NE(model->cubit(), nullptr);
    // A count of one shows both halves of the switch: the listener for p1 is gone and the one for
    // p2 is there.
    EXPECT_EQ(f.repository.listenerCount(), 1);
    EXPECT_TRUE(f.repository.listened(QStringLiteral("p2"), QStringLiteral("u1")));

    f.userId = QStringLiteral("u2");
    f.userChanges.notifyListeners();
    EXPECT_TRUE(f.repository.listened(QStringLiteral("p2"), QStringLiteral("u2")));
    EXPECT_EQ(f.repository.listenerCount(), 1);

    f.setProject("");
    EXPECT_EQ(model->cubit(), nullptr);
    EXPECT_EQ(f.repository.listenerCount(), 0);
}

TEST(BinsPageModel, StatesRowsAndTheWayToABin)
{
    PageFixture f;
    // Set before the model exists, so the model has to read the project when it is made and not
    // wait for a notification. The stored 2.3999 is expected back as 2.4.
    f.setProject("p1", 2.3999);
    auto model = f.make();
    EXPECT_EQ(model->state(), BinsPageModel::State::Initial);
    EXPECT_DOUBLE_EQ(model->aspectRatio(), 2.4);
    auto &feed = f.repository.feed(QStringLiteral("p1"), QStringLiteral("u1"));
    feed.add({ sampleListBin("b1", "Selects"), sampleListBin("b2", "Director") });
    EXPECT_EQ(model->state(), BinsPageModel::State::Loaded);
    EXPECT_EQ(model->bins()->rowCount(), 2);
    // Row 1 is the second bin delivered, so the rows keep the order of the list.
    EXPECT_EQ(model->bins()->value(1, "name").toString(), QStringLiteral("Director"));

    // Removing the user from a bin's readers removes its card at once; the last one leaves the
    // empty text.
    QSignalSpy removed(model->bins(), &QAbstractItemModel::rowsRemoved);
    feed.add({ sampleListBin("b2", "Director") });
    // One removal signal for going from b1, b2 to b2 alone means the rows are updated in place
    // rather than reset.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(model->bins()->rowCount(), 1);
    feed.add({});
    EXPECT_EQ(model->state(), BinsPageModel::State::Empty);

    // The error arrives after lists have been shown, and the failure must still replace the empty
    // state.
    feed.addError(std::runtime_error("unavailable"));
    EXPECT_EQ(model->state(), BinsPageModel::State::Failed);
    EXPECT_EQ(model->error(), QStringLiteral("unavailable"));
}

} // namespace
} // namespace kestrane::bins
