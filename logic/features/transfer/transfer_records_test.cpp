/*
 * Checks how transfer files and machines are read from maps and written back, how they compare,
 * and how the overviews are counted per day. The file tests start from one minimal map and change
 * a single key at a time, so a failure points at that key. The overview test builds its files
 * directly and needs no map.
 */
#include "features/transfer/transfer_file.h"
#include "features/transfer/transfer_machine.h"
#include "features/transfer/transfers_state.h"

#include "utils/record_reader.h"

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

// Leaves out the status, the error count and the hash, so that reading it shows the defaults. Each
// call returns a new map that a test may change.
QVariantMap fileMap()
{
    return { { QStringLiteral("id"), QStringLiteral("Day1|A001.mov") },
        { QStringLiteral("filePath"), QStringLiteral("Day1/A001.mov") },
        { QStringLiteral("rootDirectory"), QStringLiteral("Day1") },
        { QStringLiteral("bytes"), qint64(1234) },
        { QStringLiteral("modificationTime"), QStringLiteral("2024-05-03T10:00:00.000Z") } };
}

TEST(TransferRecordsTest, AFileReadsItsDefaultsAndWritesAllNineKeys)
{
    const TransferFile file = TransferFile::fromJson(fileMap());
    EXPECT_EQ(file.errorCount, 0);
    EXPECT_FALSE(file.status.has_value());
    EXPECT_EQ(file.modificationTime, utils::DateTime::utc(2024, 5, 3, 10));

    // A status text that is not recognised must read as unknown, which differs from the absent
    // status above: that one has no value at all.
    QVariantMap unknown = fileMap();
    unknown.insert(QStringLiteral("status"), QStringLiteral("teleported"));
    EXPECT_EQ(TransferFile::fromJson(unknown).status, TransferStatus::unknown);

    // The written map keeps its full size although no hash was ever set, so unset values are not
    // dropped from the count.
    const QVariantMap written = file.copyWith(TransferStatus::queued).toJson();
    EXPECT_EQ(written.size(), 9);
    EXPECT_EQ(written.value(QStringLiteral("status")), QStringLiteral("queued"));
    EXPECT_TRUE(written.value(QStringLiteral("md5Hash")).isNull());
    EXPECT_EQ(written.value(QStringLiteral("modificationTime")),
        QStringLiteral("2024-05-03T10:00:00.000Z"));
    // Reading the written map back must give an equal file, so neither direction may lose a
    // compared field.
    EXPECT_EQ(TransferFile::fromJson(written), file.copyWith(TransferStatus::queued));
    EXPECT_EQ(file.toString(),
        QStringLiteral("TransferFile{filePath: Day1/A001.mov, bytes: 1234, modificationTime: "
                       "2024-05-03 10:00:00.000Z, status: null}"));

    // Each pass removes one key from a fresh map; the exception can then only come from that key.
    for (const char *required : { "filePath", "bytes", "modificationTime" }) {
        QVariantMap missing = fileMap();
        missing.remove(QLatin1String(required));
        EXPECT_THROW(TransferFile::fromJson(missing), utils::RecordReadError) << required;
    }
    // A fractional byte count must be refused rather than rounded to 12.
    QVariantMap real = fileMap();
    real.insert(QStringLiteral("bytes"), 12.5);
    EXPECT_THROW(TransferFile::fromJson(real), utils::RecordReadError);
}

TEST(TransferRecordsTest, FilesThatDifferOnlyInTheirErrorCountAreEqual)
{
    TransferFile a = TransferFile::fromJson(fileMap());
    TransferFile b = a;
    b.errorCount = 2;
    EXPECT_EQ(a, b);
    // Equal values need equal hashes, or a hashed container could hold both; the error count
    // therefore has to stay out of qHash as well.
    EXPECT_EQ(qHash(a), qHash(b));
    // The byte count does take part in the comparison, so equality is not decided by the path
    // alone.
    b.bytes = 1;
    EXPECT_NE(a, b);
    EXPECT_EQ(transferDocumentId(QStringLiteral("Day1/Sub/A.mov")), QStringLiteral("Day1|Sub|A.mov"));
}

TEST(TransferRecordsTest, AMachineReadsItsDefaults)
{
    const QVariantMap map { { QStringLiteral("userId"), QStringLiteral("u1") },
        { QStringLiteral("userName"), QStringLiteral("Ada Lovelace") },
        { QStringLiteral("machineId"), QStringLiteral("M-1") },
        { QStringLiteral("machineName"), QStringLiteral("Studio Mac") },
        { QStringLiteral("percentDone"), qint64(25) } };
    // The map holds a whole number for percentDone, which must still read as the floating-point
    // 25.0.
    const TransferMachine machine = TransferMachine::fromJson(map);
    EXPECT_FALSE(machine.enabled());
    EXPECT_EQ(machine.role(), TransferRole::editor);
    EXPECT_EQ(machine.publicKey(), QString());
    EXPECT_EQ(machine.percentDone(), 25.0);
    EXPECT_EQ(machine.documentId(), QStringLiteral("u1@M-1"));
    EXPECT_EQ(machine.toJson().size(), 10);
    QVariantMap odd = map;
    odd.insert(QStringLiteral("role"), QStringLiteral("boss"));
    EXPECT_EQ(TransferMachine::fromJson(odd).role(), TransferRole::unknown);
    EXPECT_EQ(machine.toString(),
        QStringLiteral("TransferMachine{machineName: Studio Mac, userId: u1, machineId: M-1, "
                       "role: Role.editor}"));
    // Both machines come from the same map and still differ, so lists of machines cannot be
    // compared by content with this operator.
    EXPECT_FALSE(machine == TransferMachine::fromJson(map)) << "machines compare by identity";
}

TEST(TransferRecordsTest, TheOverviewsCountThisMachinesCompletedFilesPerDay)
{
    auto file = [](const char *path, std::optional<TransferStatus> status) {
        TransferFile f;
        f.filePath = QString::fromLatin1(path);
        // The day is the first path segment, "Day1" for "Day1/a".
        f.rootDirectory = f.filePath.section(u'/', 0, 0);
        f.status = status;
        return f;
    };
    const QList<TransferFile> project { file("Day1/a", TransferStatus::queued),
        file("Day2/a", TransferStatus::queued), file("Day1/b", TransferStatus::queued),
        file("Day2/b", TransferStatus::queued), file("Day1/c", TransferStatus::queued) };
    // "Day1/b" is listed for this machine but only queued, so it does not count: Day1 has 3 files
    // and 1 completed, Day2 has 2 and 2. The days alternate in the input, so the grouping cannot
    // rely on neighbouring files.
    const QList<TransferFile> mine { file("Day2/a", TransferStatus::completed),
        file("Day2/b", TransferStatus::completed), file("Day1/a", TransferStatus::completed),
        file("Day1/b", TransferStatus::queued) };
    EXPECT_EQ(transferOverviews(project, mine),
        QList<TransferOverview>({ { QStringLiteral("Day1"), 3, 1 }, { QStringLiteral("Day2"), 2, 2 } }));
}

} // namespace
} // namespace kestrane::transfer
