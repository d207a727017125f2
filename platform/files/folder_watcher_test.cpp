/*
 * Exercises the system watcher on real folders in a temporary directory and compares what its
 * stream delivers as text. The fixture's watch() turns events, errors and the end of the stream
 * into strings in one list, and until() runs the event loop until an awaited string is there, then
 * hands the list over. The tests change the file system first and wait afterwards, so changes pile
 * up and are handled together. A file named "end" often serves as a marker: once it is seen,
 * everything before it has been delivered. changeTime is tested separately, without an event loop.
 */
#include "files/folder_watcher.h"

#include "async/testing/run_to_end.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrane::files
{
namespace
{

using test_support::processEventsUntil;

class FolderWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/existing/deep")));
    }

    void watch(FolderWatchOptions options = {})
    {
        subscription = watcher->watch(root, options)
                           .listen(
                               [this](const FolderEvent &event) {
                                   QString text = event.toString();
                                   // The temporary directory's name differs from run to run, so
                                   // expected texts write the root as "~".
                                   text.replace(root, QStringLiteral("~"));
                                   events.append(text);
                               },
                               [this](std::exception_ptr error) {
                                   // Only the watcher's own error type is turned into text;
                                   // another exception would leave this handler.
                                   try {
                                       std::rethrow_exception(error);
                                   } catch (const FolderWatchError &e) {
                                       events.append(QStringLiteral("error: ") + e.message());
                                   }
                               },
                               [this] { events.append(QStringLiteral("done")); });
    }

    void write(const QString &relative, const QByteArray &content = "x")
    {
        QFile file(root + QLatin1Char('/') + relative);
        // Append keeps an existing file from being truncated on opening, so the write is the only
        // change to its content. The file is closed when the helper returns, which is what raises
        // the close event.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(content);
    }

    // Waits until `last` arrived; answers every event so far.
    QStringList until(const QString &last)
    {
        // A timeout after ten seconds is recorded as a failure along with the events seen so far,
        // but the test goes on.
        EXPECT_TRUE(processEventsUntil([&] { return events.contains(last); }, std::chrono::seconds(10)))
            << events.join(u'\n').toStdString();
        // Leaves the list empty, so the next call answers only what arrives after this one.
        return std::exchange(events, {});
    }

    QString path(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    QTemporaryDir dir;
    QString root;
    std::unique_ptr<FolderWatcher> watcher = makeSystemFolderWatcher();
    async::Subscription subscription;
    QStringList events;
};

TEST_F(FolderWatcherTest, ReportsChangesAtAnyDepthAndInNewFolders)
{
    watch();
    // This folder existed before the subscription, so the event proves that the initial scan set
    // watches at depth.
    write(QStringLiteral("existing/deep/a.txt"));
    // A tree made in one go: what its folders hold before their watches start is reported too,
    // once each.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("new/one/two"))));
    // The event loop has not run since watch(), so "new" has no watch yet. Its contents raise no
    // events and are found by the scan that follows its own creation event.
    write(QStringLiteral("new/one/two/b.txt"));
    write(QStringLiteral("end"));
    QStringList seen = until(QStringLiteral("Created ~/end"));
    EXPECT_EQ(seen.takeFirst(), u"Created ~/existing/deep/a.txt");
    EXPECT_EQ(seen.takeLast(), u"Created ~/end");
    // Comparing the exact list also rules out duplicates.
    EXPECT_EQ(seen,
        (QStringList { u"Created ~/new (folder)"_qs, u"Created ~/new/one (folder)"_qs,
            u"Created ~/new/one/two (folder)"_qs, u"Created ~/new/one/two/b.txt"_qs }));

    // The new folders are watched.
    write(QStringLiteral("new/one/two/c.txt"));
    EXPECT_EQ(until(QStringLiteral("Created ~/new/one/two/c.txt")),
        QStringList { u"Created ~/new/one/two/c.txt"_qs });

    ASSERT_TRUE(QFile::remove(path(QStringLiteral("new/one/two/c.txt"))));
    ASSERT_TRUE(QDir(path(QStringLiteral("new"))).removeRecursively());
    // Removal works from the inside out, so the outermost folder's event comes last and the inner
    // ones must be in the list by then.
    const QStringList removed = until(QStringLiteral("Deleted ~/new (folder)"));
    EXPECT_EQ(removed.first(), u"Deleted ~/new/one/two/c.txt");
    EXPECT_TRUE(removed.contains(u"Deleted ~/new/one/two (folder)"_qs));
}

TEST_F(FolderWatcherTest, MovesInsideIntoAndOutOfTheTree)
{
    const QString outside = dir.path() + QStringLiteral("/outside");
    // The outside folder shares the temporary directory with the root, so moving between them is a
    // plain rename and not a copy.
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
    watch();

    write(QStringLiteral("a.txt"));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("a.txt")), path(QStringLiteral("existing/b.txt"))));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("existing/b.txt")), outside + QStringLiteral("/b.txt")));
    // The second move has no partner record, because its target folder is not watched, and so its
    // destination is empty.
    EXPECT_EQ(until(QStringLiteral("Moved ~/existing/b.txt -> ")),
        (QStringList { u"Created ~/a.txt"_qs, u"Moved ~/a.txt -> ~/existing/b.txt"_qs,
            u"Moved ~/existing/b.txt -> "_qs }));

    // A folder moved in is watched with what it holds; a folder renamed inside keeps its watch
    // under its new name.
    QFile(outside + QStringLiteral("/sub/c.txt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir().rename(outside, path(QStringLiteral("moved-in"))));
    // Both renames happen before the loop runs. The watcher reports moved-in as created, cannot
    // watch it under that name any more, then pairs the second rename and scans the folder at its
    // new place.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("moved-in")), path(QStringLiteral("existing/renamed"))));
    write(QStringLiteral("existing/renamed/sub/d.txt"));
    const QStringList seen = until(QStringLiteral("Created ~/existing/renamed/sub/d.txt"));
    EXPECT_EQ(seen.first(), u"Created ~/moved-in (folder)");
    // Under the first name or the second: the folder may be renamed before its watch starts.
    EXPECT_TRUE(seen.contains(u"Created ~/moved-in/sub/c.txt"_qs)
        || seen.contains(u"Created ~/existing/renamed/sub/c.txt"_qs))
        << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen.contains(u"Moved ~/moved-in -> ~/existing/renamed (folder)"_qs));

    // A folder moved out is no longer watched.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("existing/renamed")), dir.path() + QStringLiteral("/gone")));
    QFile(dir.path() + QStringLiteral("/gone/e.txt")).open(QIODevice::WriteOnly);
    write(QStringLiteral("end"));
    // The two spaces before "(folder)" come from the empty destination. e.txt is missing because
    // the folder's watches were dropped when it left.
    EXPECT_EQ(until(QStringLiteral("Created ~/end")),
        (QStringList { u"Moved ~/existing/renamed ->  (folder)"_qs, u"Created ~/end"_qs }));
}

TEST_F(FolderWatcherTest, WritesAreReportedOnlyWhenAskedFor)
{
    // Written before the subscription, so that the next write changes an existing file and raises
    // no creation event.
    write(QStringLiteral("existing/log.txt"));
    watch();
    write(QStringLiteral("existing/log.txt"));
    write(QStringLiteral("end"));
    EXPECT_EQ(until(QStringLiteral("Created ~/end")), QStringList { u"Created ~/end"_qs });
    subscription.cancel();

    watch({ .modifications = true, .closesAfterWrite = true });
    write(QStringLiteral("existing/log.txt"));
    // The list is exact: one write gives one Modified, followed by the close.
    EXPECT_EQ(until(QStringLiteral("ClosedAfterWrite ~/existing/log.txt")),
        (QStringList { u"Modified ~/existing/log.txt"_qs, u"ClosedAfterWrite ~/existing/log.txt"_qs }));
}

TEST_F(FolderWatcherTest, EndsWithItsRootAndFailsWithoutOne)
{
    watch();
    ASSERT_TRUE(QDir(root).removeRecursively());
    const QStringList seen = until(QStringLiteral("done"));
    // The contents are deleted before the root, so their events arrive ahead of the end of the
    // stream.
    EXPECT_TRUE(seen.contains(u"Deleted ~/existing (folder)"_qs)) << seen.join(u'\n').toStdString();

    watch();
    // The root is gone by now, so start() fails and the stream delivers its error and then ends.
    EXPECT_EQ(until(QStringLiteral("done")),
        (QStringList { QStringLiteral("error: Cannot watch %1: no such folder").arg(root),
            u"done"_qs }));
}

TEST_F(FolderWatcherTest, ACancelledWatchReportsNothing)
{
    watch();
    subscription.cancel();
    write(QStringLiteral("a.txt"));
    // a.txt is already there when this watch starts, and the initial scan reports nothing.
    watch(); // a second watch sees the next change only
    write(QStringLiteral("b.txt"));
    EXPECT_EQ(until(QStringLiteral("Created ~/b.txt")), QStringList { u"Created ~/b.txt"_qs });
}

TEST(ChangeTimeTest, FollowsWritesAndIsNoneForAMissingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("db-wal"));
    EXPECT_FALSE(changeTime(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a");
    f.flush();
    const std::optional<qint64> first = changeTime(file);
    ASSERT_TRUE(first);
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner)); // a status change without waiting
    const std::optional<qint64> second = changeTime(file);
    ASSERT_TRUE(second);
    // Not strictly greater: both changes may fall into the same tick of the file system's clock
    // and get equal times.
    EXPECT_GE(*second, *first);
}

} // namespace
} // namespace kestrane::files
