/*
 * Checks the helpers that turn missing files into ignore-list documents, and the cubit that loads
 * the files and hands keys on to be ignored. The helper tests are pure calls with worked values.
 * The cubit tests run against a fake repository whose Shared record both sides hold: the test
 * pushes lists or errors into it and reads back what the cubit asked for. Tests that expect or
 * rule out an uncaught error swap the global handler and put the old one back before they check
 * anything.
 */
#include "features/vellix/vellix_missing_files_cubit.h"
#include "features/vellix/vellix_missing_files_page_model.h"

#include "async/testing/run_to_end.h"
#include "async/uncaught_error.h"
#include "features/vellix/testing/backup_samples.h"
#include "features/vellix/testing/fake_vellix_repositories.h"
#include "firebase/functions/firebase_functions.h"

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

using test_support::file;
using test_support::namesOf;

// Names may hold dashes themselves, so only the last one separates the size: "A-1.mov-1024" is
// "A-1.mov" and 1024. Each key must also be rebuilt unchanged from its parts.
TEST(VellixIgnoreListTest, KeysSplitAtTheirLastDash)
{
    struct Case {
        const char *key;
        const char *name;
        qint64 size;
    } cases[] = { { "A-1.mov-1024", "A-1.mov", 1024 }, { "-0", "", 0 },
        { "day 1/A001.mov-77", "day 1/A001.mov", 77 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const IgnoreEntry e = parseIgnoreKey(QString::fromUtf8(c.key));
        EXPECT_EQ(e.name, QString::fromUtf8(c.name));
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(ignoreKey(e.name, e.size), QString::fromUtf8(c.key));
    }
    // No size at all, a size with a unit, an empty size, and a sign, which is refused although a
    // plain number conversion would take "+5".
    for (const char *bad : { "A.mov", "A.mov-1.02 kB", "A.mov-", "A.mov-+5" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseIgnoreKey(QString::fromUtf8(bad)), std::invalid_argument);
    }
}

// A slash would split the id into several path segments, so it is written as %2F. The percent sign
// must be encoded too, or "100%2F.mov-5" and "100/.mov-5" would share one document.
TEST(VellixIgnoreListTest, DocumentIdsAreOnePathSegment)
{
    EXPECT_EQ(ignoreDocumentId(QStringLiteral("A-1.mov-1024")), QStringLiteral("A-1.mov-1024"));
    EXPECT_EQ(ignoreDocumentId(QStringLiteral("day1/A.mov-5")), QStringLiteral("day1%2FA.mov-5"));
    EXPECT_EQ(ignoreDocumentId(QStringLiteral("100%2F.mov-5")), QStringLiteral("100%252F.mov-5"))
        << "an encoded-looking name stays apart from the name it looks like";
    // U+00E9 takes two bytes in UTF-8, so this key has 4002 bytes and must be shortened to fit
    // 1500. The two long keys differ only in their last character, so simply cutting off the end
    // would make their ids equal.
    const QString longKey = QString(2000, QChar(0x00e9)) + QStringLiteral("-5");
    const QString id = ignoreDocumentId(longKey);
    EXPECT_LE(id.toUtf8().size(), 1500);
    EXPECT_NE(id, ignoreDocumentId(QString(2000, QChar(0x00e9)) + QStringLiteral("-6")));
}

TEST(VellixIgnoreListTest, TheDocumentIgnoresTheFileFor365Days)
{
    // The term is 365 days, not a calendar year: from 29 February 2024 it ends on 28 February
    // 2025. The 5 milliseconds appear as .005.
    const QVariantMap doc = ignoreDocument(
        { QStringLiteral("A-1.mov"), 1024 }, utils::DateTime::utc(2024, 2, 29, 10, 0, 0, 5, 0));
    EXPECT_EQ(doc,
        (QVariantMap { { QStringLiteral("name"), QStringLiteral("A-1.mov") },
            { QStringLiteral("size"), qint64(1024) },
            { QStringLiteral("ignoredUntil"), QStringLiteral("2025-02-28T10:00:00.005Z") },
            { QStringLiteral("reason"), QString() } }));
    // 2024 has 366 days, so 365 days after 1 January is still 31 December of the same year.
    // Microseconds extend the fraction to six digits.
    EXPECT_EQ(
        ignoreDocument({ QStringLiteral("a"), 1 }, utils::DateTime::utc(2024, 1, 1, 0, 0, 0, 0, 7))
            .value(QStringLiteral("ignoredUntil")),
        QStringLiteral("2024-12-31T00:00:00.000007Z"));
}

TEST(VellixIgnoreListTest, TwoHundredFiftyKeysCommitAs100And100And50)
{
    QStringList keys;
    for (int i = 0; i < 250; ++i)
        keys.append(ignoreKey(QStringLiteral("f%1.mov").arg(i), i));
    const QList<QStringList> commits = ignoreCommits(keys);
    ASSERT_EQ(commits.size(), 3);
    EXPECT_EQ(commits.at(0).size(), 100);
    EXPECT_EQ(commits.at(1).size(), 100);
    EXPECT_EQ(commits.at(2).size(), 50);
    // The last key closes the last commit, so the remainder is neither dropped nor moved forward.
    EXPECT_EQ(commits.at(2).last(), keys.last());
    // Exactly 100 keys fill one commit without an empty one after it, and no keys give no commit.
    EXPECT_EQ(ignoreCommits(keys.mid(0, 100)).size(), 1);
    EXPECT_TRUE(ignoreCommits({}).isEmpty());
}

// The cubit owns its fake repository, so the tests reach it only through the shared record, which
// stays valid after the cubit is gone.
class VellixMissingFilesCubitTest : public ::testing::Test
{
protected:
    std::unique_ptr<VellixMissingFilesCubit> make(const QString &project)
    {
        return std::make_unique<VellixMissingFilesCubit>(
            project, std::make_unique<test_support::FakeVellixRepository>(shared));
    }
    std::shared_ptr<test_support::FakeVellixRepository::Shared> shared
        = std::make_shared<test_support::FakeVellixRepository::Shared>();
};

TEST_F(VellixMissingFilesCubitTest, LoadsOnceInTheServersOrder)
{
    auto cubit = make(QStringLiteral("p1"));
    // The request is made in the constructor, before any answer exists, hence the initial state on
    // the next line.
    EXPECT_EQ(shared->missingRequests, QStringList { QStringLiteral("p1") });
    EXPECT_TRUE(cubit->state().is<VellixMissingFilesState::Initial>());
    shared->missing[QStringLiteral("p1")].add(
        { file(QStringLiteral("z.mov"), {}), file(QStringLiteral("a.mov"), {}) });
    ASSERT_TRUE(cubit->state().is<VellixMissingFilesState::Loaded>());
    // z before a: the cubit passes the list on without sorting it.
    EXPECT_EQ(namesOf(cubit->state().as<VellixMissingFilesState::Loaded>()->missingFiles),
        (QStringList { QStringLiteral("z.mov"), QStringLiteral("a.mov") }));

    test_support::runToEnd(cubit->ignoreFiles({ QStringLiteral("z.mov-1024") }));
    ASSERT_EQ(shared->ignored.size(), 1);
    EXPECT_EQ(shared->ignored.first().first, QStringLiteral("p1"));
    EXPECT_EQ(shared->missingRequests.size(), 1) << "ignoring does not fetch again";
}

TEST_F(VellixMissingFilesCubitTest, AFailedCallKeepsTheProgressAndReachesTheErrorHandler)
{
    std::vector<std::exception_ptr> uncaught;
    // The handler captures a local vector by reference, so it must be replaced again before the
    // test ends.
    const auto previous = async::setUncaughtErrorHandler(
        [&uncaught](std::exception_ptr e) { uncaught.push_back(e); });
    auto cubit = make(QStringLiteral("p1"));
    shared->missing[QStringLiteral("p1")].addError(
        std::make_exception_ptr(std::runtime_error("not-found")));
    async::setUncaughtErrorHandler(previous);
    // An error other than a refusal leaves the state as it was and arrives at the handler once.
    EXPECT_TRUE(cubit->state().is<VellixMissingFilesState::Initial>());
    EXPECT_EQ(uncaught.size(), 1u);
}

TEST_F(VellixMissingFilesCubitTest, ARefusalSaysThereIsNoAccessInsteadOfLoadingOn)
{
    std::vector<std::exception_ptr> uncaught;
    const auto previous = async::setUncaughtErrorHandler(
        [&uncaught](std::exception_ptr e) { uncaught.push_back(e); });
    auto cubit = make(QStringLiteral("p1"));
    // Unlike the runtime_error in the test above, this exception carries a status that the cubit
    // recognises as a refusal, so it becomes a state and is not reported.
    shared->missing[QStringLiteral("p1")].addError(
        std::make_exception_ptr(firebase::FunctionsException(
            QStringLiteral("permission-denied"), QStringLiteral("Not a member"))));
    async::setUncaughtErrorHandler(previous);
    EXPECT_TRUE(cubit->state().is<VellixMissingFilesState::NoAccess>());
    EXPECT_EQ(cubit->state().toString(), QStringLiteral("VellixMissingFilesState.noAccess()"));
    EXPECT_TRUE(uncaught.empty());

    // The page drops its progress bar and says so.
    VellixMissingFilesPageModel model(VellixMissingFilesPageModel::Sources {
        QStringLiteral("p1"), cubit.get(), nullptr, nullptr });
    // The model is built after the refusal, so no state change reaches it any more; it has to read
    // the current state in its constructor.
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.noAccessText().isEmpty());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(VellixMissingFilesCubitTest, ALateAnswerAfterCloseIsDropped)
{
    auto cubit = make(QStringLiteral("p1"));
    cubit->close();
    // Closing ends the subscription itself, so an answer that comes later has no listener to
    // reach.
    EXPECT_FALSE(shared->missing[QStringLiteral("p1")].hasListener());
    EXPECT_TRUE(cubit->state().is<VellixMissingFilesState::Initial>());
}

TEST_F(VellixMissingFilesCubitTest, AFailedIgnoreIsReportedToTheCaller)
{
    auto cubit = make(QStringLiteral("p1"));
    shared->ignoreFailure = QStringLiteral("permission-denied");
    // The failure travels through the returned task and is thrown to whoever awaits it; the cubit
    // does not catch it.
    EXPECT_THROW(test_support::runToEnd(cubit->ignoreFiles({ QStringLiteral("a.mov-1") })),
        std::runtime_error);
}

TEST(VellixMissingFilesCubitWithoutRepositoryTest, StaysInitial)
{
    VellixMissingFilesCubit cubit(QStringLiteral("p1"), nullptr);
    EXPECT_TRUE(cubit.state().is<VellixMissingFilesState::Initial>());
    // Without a repository the task must still end normally, not hang or throw.
    test_support::runToEnd(cubit.ignoreFiles({ QStringLiteral("a-1") }));
}

} // namespace
} // namespace kestrane::vellix
