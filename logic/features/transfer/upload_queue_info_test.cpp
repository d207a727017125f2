/*
 * Checks how jobs are sorted into the four lists, using small helpers that build a job from a path
 * and reduce a list back to its paths, so that a comparison shows both membership and order.
 */
#include "features/transfer/upload_queue_info.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrane::transfer
{
namespace
{

jobs::JobInfo job(std::optional<QString> path)
{
    jobs::JobInfo j;
    // The last path segment serves as the name; it is read before the path is moved away below.
    j.name = path ? path->section(u'/', -1) : QStringLiteral("no path");
    j.type = jobs::JobType::UploadJob;
    j.path = std::move(path);
    return j;
}

QStringList pathsOf(const QList<jobs::JobInfo> &list)
{
    // A job without a path would show up as "-" instead of vanishing from the comparison.
    QStringList paths;
    for (const jobs::JobInfo &j : list)
        paths.append(j.path.value_or(QStringLiteral("-")));
    return paths;
}

TEST(UploadQueueInfoTest, SortsTheJobsOfEveryQueueByTheFoldersInTheirPaths)
{
    const QString a = QStringLiteral("/up/A/_stills/s1.mp4");
    const QString b = QStringLiteral("/up/A/_graded/Day1/g1.mp4");
    const QString c = QStringLiteral("/up/A/_log/l1.ale");
    const QString d = QStringLiteral("/up/B/_proxy/Day1/p1.mov");
    const QString e = QStringLiteral("/up/B/_proxy/_graded/both.mov"); // in two lists
    const QString f = QStringLiteral("/up/B/Day1/plain.mp4"); // in none
    const QString g = QStringLiteral("/up/B/_logbook/x.csv"); // "_log" as text, anywhere
    const QList<QList<jobs::JobInfo>> queues {
        { job(a), job(b), job(c), job(std::nullopt) },
        { job(d), job(e), job(f), job(g) },
    };

    const UploadQueueInfo info = UploadQueueInfo::fromPriorityQueues(queues);

    EXPECT_EQ(pathsOf(info.stills), QStringList({ a }));
    EXPECT_EQ(pathsOf(info.graded), QStringList({ b, e }));
    EXPECT_EQ(pathsOf(info.log), QStringList({ c, g }));
    EXPECT_EQ(pathsOf(info.proxy), QStringList({ d, e }));
    // Eight jobs give seven entries: e counts twice, f and the job without a path not at all.
    EXPECT_EQ(info.toString(), QStringLiteral("UploadQueueInfo{stills: 1, graded: 2, log: 2, proxy: 2}"));
}

TEST(UploadQueueInfoTest, KeepsTheOrderQueueAfterQueue)
{
    // The first path sorts after the second, so ordering by path instead of by queue would fail
    // here.
    const QString first = QStringLiteral("/up/B/_proxy/b.mov");
    const QString second = QStringLiteral("/up/A/_proxy/a.mov");
    const UploadQueueInfo info
        = UploadQueueInfo::fromPriorityQueues({ { job(first) }, {}, { job(second) } });
    EXPECT_EQ(pathsOf(info.proxy), QStringList({ first, second }));
    // No queues at all give four empty lists.
    EXPECT_EQ(UploadQueueInfo::fromPriorityQueues({}), UploadQueueInfo());
}

} // namespace
} // namespace kestrane::transfer
