/*
 * Runs the same cases over a company's project list and its user list, then checks the user order
 * and the text forms separately. Fake repositories hand out streams that the test feeds by company
 * id, and they note the ids asked for. A typical case sets the current company, calls make(), adds
 * a list to a stream and compares the cubit's state straight afterwards, so it relies on lists and
 * company changes being delivered synchronously.
 */
#include "features/company/company_cubit.h"
#include "features/company/company_users_cubit.h"
#include "features/projects/testing/fake_projects_repository.h"
#include "features/projects/testing/project_samples.h"
#include "features/users/testing/member_samples.h"
#include "repositories/testing/stream_controllers.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrane::company
{
namespace
{

using projects::Project;
using test_support::member;
using users::UserInfo;

// Live lists per company id, fed by the test; the ids asked for are kept.
template <typename T> struct Lists {
    async::StreamController<QList<T>> &of(const QString &id) { return controllers[id]; }
    int live() const { return controllers.listened(); }
    // Kept in the order of asking, repeats included, so its size shows whether a list was asked
    // for twice.
    QStringList requested;
    test_support::StreamControllers<QList<T>> controllers;
};

struct CompanyProjects : test_support::FakeProjectsRepository {
    async::Stream<QList<Project>> projectsOfCompany(const QString &id) override
    {
        lists.requested.append(id);
        return lists.of(id).stream();
    }
    Lists<Project> lists;
};

struct CompanyUsers : repositories::IUsersRepository {
    async::Stream<QList<UserInfo>> usersOfCompany(const QString &id) override
    {
        lists.requested.append(id);
        return lists.of(id).stream();
    }
    Lists<UserInfo> lists;
};

// Both arguments are read as Latin-1. Cases that compare whole states build the expected company
// with a second call, so they rely on the default name being the same each time.
Company company(const char *id, const char *name = "Acme")
{
    Company c;
    c.id = QLatin1String(id);
    c.name = QLatin1String(name);
    return c;
}

Project project(const char *id, const char *name, const char *client = "")
{
    Project p = test_support::sampleProject(QLatin1String(id), QString::fromUtf8(name));
    p.client = QString::fromUtf8(client);
    return p;
}

// What the two holders have in common, so that one set of cases runs over both.
struct ProjectsSide {
    using Cubit = CompanyCubit;
    using Item = Project;
    CompanyProjects repository;
    std::unique_ptr<Cubit> make(change_notifiers::CurrentCompany &current)
    {
        return std::make_unique<Cubit>(repository, current);
    }
    Lists<Item> &lists() { return repository.lists; }
    // The same entries as sorted() in the wrong order, so a list passed on unsorted cannot match.
    static QList<Item> unsorted() { return { project("b", "Beta"), project("a", "Alpha") }; }
    static QList<Item> sorted() { return { project("a", "Alpha"), project("b", "Beta") }; }
    static QList<Item> other() { return { project("c", "Gamma") }; }
};

struct UsersSide {
    using Cubit = CompanyUsersCubit;
    using Item = UserInfo;
    CompanyUsers repository;
    std::unique_ptr<Cubit> make(change_notifiers::CurrentCompany &current)
    {
        // This cubit takes its arguments in the other order than CompanyCubit; make() hides the
        // difference from the shared cases.
        return std::make_unique<Cubit>(current, repository);
    }
    Lists<Item> &lists() { return repository.lists; }
    static QList<Item> unsorted() { return { member("z", "Zoe"), member("a", "Adam") }; }
    static QList<Item> sorted() { return { member("a", "Adam"), member("z", "Zoe") }; }
    static QList<Item> other() { return { member("c", "Cleo") }; }
};

template <typename Side> class CompanyHolders : public ::testing::Test
{
protected:
    using Cubit = typename Side::Cubit;
    using State = typename Cubit::State;
    using Loaded = typename State::Loaded;

    // Whatever the constructor emits comes before the connection below exists, so `states` holds
    // only later changes. A case that needs a company from the beginning must set it before
    // calling this.
    void make()
    {
        cubit = side.make(current);
        QObject::connect(cubit.get(), &state::CubitBase::stateChanged, cubit.get(),
            [this] { states.append(cubit->state()); });
    }
    void TearDown() override
    {
        if (cubit)
            cubit->close();
    }
    static State loaded(const Company &c, QList<typename Side::Item> items)
    {
        Loaded l;
        l.company = c;
        l.items = std::move(items);
        return State::loaded(l);
    }

    // Members are destroyed in reverse order, so the cubit goes before the company and the
    // repository it refers to. Declaring it above them would leave it with dangling references
    // during its destruction.
    change_notifiers::CurrentCompany current;
    Side side;
    std::unique_ptr<Cubit> cubit;
    QList<State> states;
};

using Sides = ::testing::Types<ProjectsSide, UsersSide>;
TYPED_TEST_SUITE(CompanyHolders, Sides);

TYPED_TEST(CompanyHolders, WithoutACompanyNothingIsAskedAndTheListIsEmpty)
{
    this->make();
    EXPECT_EQ(this->cubit->state(), this->loaded(Company {}, {}));
    EXPECT_TRUE(this->side.lists().requested.isEmpty());
    // The empty company id leads to a loaded state without opening a stream.
    EXPECT_FALSE(this->cubit->subscribed());
}

TYPED_TEST(CompanyHolders, ACompanysListIsShownSortedOnceItArrives)
{
    this->current.setValue(company("c1"));
    this->make();
    EXPECT_EQ(this->cubit->state(), TestFixture::State::loading());
    EXPECT_EQ(this->side.lists().requested, QStringList { QStringLiteral("c1") });
    this->side.lists().of(QStringLiteral("c1")).add(TypeParam::unsorted());
    EXPECT_EQ(this->cubit->state(), this->loaded(company("c1"), TypeParam::sorted()));
}

TYPED_TEST(CompanyHolders, AnotherCompanyNeverShowsThePreviousList)
{
    this->current.setValue(company("c1"));
    this->make();
    this->side.lists().of(QStringLiteral("c1")).add(TypeParam::unsorted());
    // Drops what was recorded for c1, so the comparison of `states` below covers just the switch
    // to c2.
    this->states.clear();

    this->current.setValue(company("c2", "Other"));
    EXPECT_EQ(this->cubit->state(), TestFixture::State::loading());
    // One listener, not two: the subscription to c1 is cancelled before c2 is followed.
    EXPECT_EQ(this->side.lists().live(), 1);
    this->side.lists().of(QStringLiteral("c1")).add(TypeParam::other()); // no longer followed
    EXPECT_EQ(this->cubit->state(), TestFixture::State::loading());
    this->side.lists().of(QStringLiteral("c2")).add(TypeParam::other());
    // Exactly two states are expected, loading on the switch and then the list of c2. The late
    // list of c1 must leave no trace between them.
    EXPECT_EQ(this->states,
        (QList<typename TestFixture::State> { TestFixture::State::loading(),
            this->loaded(company("c2", "Other"), TypeParam::other()) }));

    // Leaving the company: no list any more, and nothing asked for "".
    this->current.setValue(Company {});
    EXPECT_EQ(this->cubit->state(), this->loaded(Company {}, {}));
    EXPECT_EQ(this->side.lists().live(), 0);
    EXPECT_FALSE(this->side.lists().requested.contains(QString()));
}

TYPED_TEST(CompanyHolders, AChangedRecordOfTheSameCompanyKeepsItsList)
{
    this->current.setValue(company("c1"));
    this->make();
    this->side.lists().of(QStringLiteral("c1")).add(TypeParam::unsorted());
    this->current.setValue(company("c1", "Acme Films"));
    // The list already received is emitted again under the new record without a second request,
    // because the id alone decides whether to follow anew.
    EXPECT_EQ(this->cubit->state(), this->loaded(company("c1", "Acme Films"), TypeParam::sorted()));
    EXPECT_EQ(this->side.lists().requested.size(), 1);
}

TYPED_TEST(CompanyHolders, CloseEndsTheListAndTheFollowing)
{
    this->current.setValue(company("c1"));
    this->make();
    this->cubit->close();
    EXPECT_EQ(this->side.lists().live(), 0);
    // close() has cut the connection to the current company, so c2 is not asked for and the count
    // stays at the one request for c1.
    this->current.setValue(company("c2"));
    EXPECT_EQ(this->side.lists().requested.size(), 1);
}

TEST(CompanyUsersCubitTest, UsersAreOrderedByFirstNameByCodeUnits)
{
    change_notifiers::CurrentCompany current(company("c1"));
    CompanyUsers repository;
    CompanyUsersCubit cubit(current, repository);
    repository.lists.of(QStringLiteral("c1"))
        .add({ member("anna", "anna"), member("zoe", "Zoe"), member("emil", "\xc3\x89mil"),
            member("adam", "Adam") });
    const auto *loaded = cubit.state().as<CompanyUsersState::Loaded>();
    // The pointer is null in any state but loaded; stopping here keeps the loop below from
    // dereferencing it.
    ASSERT_TRUE(loaded);
    QStringList ids;
    for (const UserInfo &u : loaded->items)
        ids.append(u.id);
    // The first code units decide: A is 0x41, Z 0x5A, a 0x61 and É 0xC9. Capitals therefore
    // precede small letters, and the accented name comes last instead of next to the other names
    // in E.
    EXPECT_EQ(ids.join(QLatin1Char(' ')), QStringLiteral("adam zoe anna emil"));
    EXPECT_EQ(loaded->sortIndex, 0);
    EXPECT_TRUE(loaded->ascending);
    EXPECT_EQ(cubit.sortColumn(), UserColumnName::firstName);
    cubit.close();
}

TEST(CompanyStatesTest, TextForms)
{
    EXPECT_EQ(CompanyState::initial().toString(), QStringLiteral("CompanyState.initial()"));
    EXPECT_EQ(CompanyUsersState::loading().toString(), QStringLiteral("CompanyUsersState.loading()"));
    CompanyUsersState::Loaded l;
    l.company = company("c1");
    // Put in as b, a and expected as a, b: a QSet has no order of its own, so the text form sorts
    // the ids to stay the same from run to run. The search is left empty, which prints nothing
    // between its colon and the comma.
    l.selectedIds = { QStringLiteral("b"), QStringLiteral("a") };
    EXPECT_EQ(CompanyUsersState::loaded(l).toString(),
        QStringLiteral("CompanyUsersState.loaded(company: ") + l.company.toString()
            + QStringLiteral(", users: [], sortIndex: 0, ascending: true, search: , "
                             "selectedUserIds: {a, b})"));
    EXPECT_EQ(toString(CompanyColumnName::client), QStringLiteral("CompanyColumnName.client"));
    EXPECT_EQ(toString(UserColumnName::firstName), QStringLiteral("UserColumnName.firstName"));
}

} // namespace
} // namespace kestrane::company
