// The paths of the transfers: the upload filter with its log lines, the renames that never replace
// a file, the names that would leave their folder, the number-stripping and the upload order.

#include "features/transfer/transfer_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::transfer
{
namespace
{

// Gives each test a temporary directory of its own, removed with the fixture, so files made by one
// test cannot take names in another.
class TransferPathsTest : public ::testing::Test
{
protected:
    // Without a valid directory the paths built by make would point elsewhere, so the fatal
    // assertion stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    // Writes a file below the root and returns its full path.
    QString make(const QString &relative, const QByteArray &content = "bytes")
    {
        const QString path = root.path() + QLatin1Char('/') + relative;
        // QFile does not create missing folders, so the parents are made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The file closes as it goes out of scope here, so its bytes are on disk before the filter
        // asks for the size.
        return path;
    }

    QTemporaryDir root;
};

TEST_F(TransferPathsTest, TheUploadFilterAdmitsAndLogsByItsRules)
{
    struct Case {
        const char *path;
        QByteArray content;
        bool admitted;
        bool logged; // "Ignoring " + path
    };
    // Each refused row is meant to break one rule while the rest of its path would pass:
    // "Day1/empty.mp4" fails on size alone, "Day1/A001.jpg" on its extension alone.
    // "Day1/A001.MOV" shows that the extension is compared in lower case.
    const Case cases[] = {
        { "Day1/A001.mp4", "x", true, false },
        { "Day1/A001.MOV", "x", true, false },
        { "_proxy/Day1/A001.mov", "x", true, false },
        { "Day1/report.ale", "x", true, false },
        { "Day1/notes.fdx", "x", true, false },
        { "Day1/roll.mxf", "x", true, false },
        { "Day1/sound.wav", "x", true, false },
        { "_bins/Episode1/x.avb", "x", true, false },
        { "Day1/list.xml", "x", true, false },
        { "Day1/list.csv", "x", true, false },
        { "Day1/empty.mp4", "", false, true },
        { "Day1/__tmpA001.mp4", "x", false, true },
        { "Day1/pnfrender/A001.mp4", "x", false, true },
        { "Day1/A001_pnfrender.mp4", "x", false, true },
        { "Day1/.hidden.mp4", "x", false, true },
        { ".cache/A001.mp4", "x", false, true },
        { "Day1/A001.jpg", "x", false, true },
        { "Day1/A001", "x", false, true },
        { "_error/A001.mp4", "x", false, true },
        { "_done_old/A001.mp4", "x", false, true }, // begins with "_done" as text
        { "_done/Day1/A001.mp4", "x", false, false }, // a "_done" segment: quiet
        { "Day1/.DS_Store", "x", false, false },
    };
    for (const Case &c : cases) {
        const QString path = make(QString::fromLatin1(c.path), c.content);
        const FilterVerdict verdict = uploadFilter(root.path(), path);
        EXPECT_EQ(verdict.admitted, c.admitted) << c.path;
        // Admitted files and quiet refusals both expect an empty line, so the admitted flag has to
        // be checked separately.
        EXPECT_EQ(verdict.logLine, c.logged ? QStringLiteral("Ignoring ") + path : QString())
            << c.path;
    }
    // The directory carries an admitted extension, so it is refused for not being a file rather
    // than for its name.
    QDir().mkpath(root.path() + QStringLiteral("/Folder.mp4"));
    const FilterVerdict folder = uploadFilter(root.path(), root.path() + QStringLiteral("/Folder.mp4"));
    EXPECT_FALSE(folder.admitted);
    EXPECT_TRUE(folder.logLine.isEmpty()) << "a directory goes unlogged";
    // Nothing was created at this path; isFile is false for a missing file, so the filter refuses
    // it.
    EXPECT_FALSE(uploadFilter(root.path(), root.path() + QStringLiteral("/gone.mp4")).admitted);
}

// With "clip.mp4" and "clip (1).mp4" both present, freePath counts n up to 2, and the move has to
// end at "clip (2).mp4".
TEST_F(TransferPathsTest, AMoveNeverReplacesAFileItTakesAFreeName)
{
    const QString mov = make(QStringLiteral("Day1/clip.mov"), "new");
    const QString taken = make(QStringLiteral("Day1/clip.mp4"), "old");
    make(QStringLiteral("Day1/clip (1).mp4"), "older");

    const QString moved = moveWithoutReplacing(mov, taken);

    EXPECT_EQ(moved, root.path() + QStringLiteral("/Day1/clip (2).mp4"));
    // Reading both files back shows which bytes ended where; the returned path alone would not
    // reveal an overwritten file.
    QFile old(taken);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    QFile fresh(moved);
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(fresh.readAll(), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(mov));
    // The first move took the source away, so the rename fails and the check for the source ends
    // the loop at once.
    EXPECT_TRUE(moveWithoutReplacing(mov, taken).isEmpty()) << "a file that is gone moves nowhere";
}

TEST_F(TransferPathsTest, PathsFromDocumentsStayInsideTheirFolder)
{
    // This folder is never created, since targetInside compares path text and needs nothing on
    // disk.
    const QString folder = root.path() + QStringLiteral("/Project");
    struct Case {
        const char *relative;
        const char *target; // null: refused
    };
    // The second row shows that "%", "&", "?" and "#" are taken literally, with no URL decoding.
    // "Day1/../A001.mov" would still land inside the folder, but is refused because a ".." segment
    // is not accepted in any position.
    const Case cases[] = {
        { "Day1/A001.mov", "Day1/A001.mov" },
        { "A 100% & done? #1.mov", "A 100% & done? #1.mov" },
        { "../outside.mov", nullptr },
        { "Day1/../../outside.mov", nullptr },
        { "Day1/../A001.mov", nullptr },
        { "/etc/passwd", nullptr },
        { "Day1//A001.mov", nullptr },
        { "./A001.mov", nullptr },
        { "..", nullptr },
        { "Day1\\..\\x.mov", nullptr },
        { "", nullptr },
    };
    for (const Case &c : cases) {
        const std::optional<QString> target
            = targetInside(folder, QString::fromUtf8(c.relative));
        // A null target stands for a refusal, so a row can expect either a path or no value.
        if (c.target)
            EXPECT_EQ(target, folder + QLatin1Char('/') + QString::fromUtf8(c.target)) << c.relative;
        else
            EXPECT_FALSE(target.has_value()) << c.relative;
    }
}

TEST_F(TransferPathsTest, AProjectsFolderIsOneSegmentOfItsOwnInsideTheRoot)
{
    struct Case {
        const char *name;
        const char *folder;
    };
    const Case cases[] = {
        { "Feature", "Feature" },
        { "../../etc", ".._.._etc" },
        { "/absolute", "_absolute" },
        { "..", "p-dots" },
        { "A/B", "A_B" },
        { "Ｆｕｌｌ", "Full" }, // NFKC
        { "100% & more? #2", "100% & more? #2" },
    };
    // Gives the projects distinct ids, so no row meets a marker holding its own id from an earlier
    // row.
    int n = 0;
    for (const Case &c : cases) {
        // The ".." row gets the readable id "p-dots" because its name is unusable and the id
        // becomes the folder name; the other rows count from "p-1" to "p-6".
        const QString id = QStringLiteral("p-") + (QString::fromUtf8(c.name) == QStringLiteral("..") ? QStringLiteral("dots") : QString::number(++n));
        const QString folder = claimProjectFolder(root.path(), QString::fromUtf8(c.name), id);
        EXPECT_EQ(folder, root.path() + QLatin1Char('/') + QString::fromUtf8(c.folder)) << c.name;
        EXPECT_TRUE(isInside(root.path(), folder)) << c.name;
    }

    // Two projects of one name: the second gets a folder of its own, for good.
    const QString first = claimProjectFolder(root.path(), QStringLiteral("Shoot"), QStringLiteral("a1"));
    // The marker in "Shoot" already says "a1", so the claim for "b2" is refused there and moves on
    // to "Shoot (b2)".
    const QString second = claimProjectFolder(root.path(), QStringLiteral("Shoot"), QStringLiteral("b2"));
    EXPECT_EQ(first, root.path() + QStringLiteral("/Shoot"));
    EXPECT_EQ(second, root.path() + QStringLiteral("/Shoot (b2)"));
    // Claiming again in either order must give the same folders: "a1" matches the first marker,
    // while "b2" is turned away there once more and matches the second.
    EXPECT_EQ(claimProjectFolder(root.path(), QStringLiteral("Shoot"), QStringLiteral("a1")), first);
    EXPECT_EQ(claimProjectFolder(root.path(), QStringLiteral("Shoot"), QStringLiteral("b2")), second);
}

TEST(TransferNamesTest, RemoveAppendedNumbers)
{
    // The last word decides. "take2" is no number, "inf" is one but not finite, and in "Take
    // 2.5.wav" only the last dot starts the extension, so "2.5" is the number. The space in the
    // folder "Day 1" plays no part.
    const std::pair<const char *, const char *> cases[] = {
        { "Day1/A001 2.mp4", "Day1/A001.mp4" },
        { "Scene 12 3.mxf", "Scene.mxf" },
        { "A001 take2.mp4", "A001 take2.mp4" },
        { "A001.mp4", "A001.mp4" },
        { "Interview 1.mp4", "Interview.mp4" },
        { "Take inf.mp4", "Take inf.mp4" },
        { "Day 1/Take 2.5.wav", "Day 1/Take.wav" },
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(removeAppendedNumbers(QString::fromUtf8(name)), QString::fromUtf8(expected))
            << name;
}

TEST(TransferNamesTest, TheUploadOrderGoesByExtensionThenFolderThenPath)
{
    // None of these files exist; the ranks and the comparison read only the path text.
    const QString p = QStringLiteral("/up/P");
    QStringList paths { p + QStringLiteral("/Day1/b.mp4"), p + QStringLiteral("/_log/a.mp4"),
        p + QStringLiteral("/_graded/z.mp4"), p + QStringLiteral("/_proxy/a.mov"),
        p + QStringLiteral("/report.ale"), p + QStringLiteral("/_bins/E1/x.avb"),
        p + QStringLiteral("/Day1/a.mp4"), p + QStringLiteral("/_stills/s.mp4"),
        p + QStringLiteral("/Day1/w.wav"), p + QStringLiteral("/a.mxf") };
    std::sort(paths.begin(), paths.end(),
        [&](const QString &a, const QString &b) { return uploadsBefore(p, a, b); });
    QStringList relative;
    // The extra 1 drops the slash after the project folder.
    for (const QString &path : paths)
        relative.append(path.mid(p.size() + 1));
    // Extension ranks come first: ale 1, avb 2, mp4 6, mov 7, mxf 8 and wav 10. The five mp4 files
    // are then ordered by folder, "_stills" 1, "_graded" 2, "_log" 4 and "Day1" 10, and the two in
    // "Day1" by path.
    EXPECT_EQ(relative,
        QStringList({ QStringLiteral("report.ale"), QStringLiteral("_bins/E1/x.avb"),
            QStringLiteral("_stills/s.mp4"), QStringLiteral("_graded/z.mp4"),
            QStringLiteral("_log/a.mp4"), QStringLiteral("Day1/a.mp4"),
            QStringLiteral("Day1/b.mp4"), QStringLiteral("_proxy/a.mov"),
            QStringLiteral("a.mxf"), QStringLiteral("Day1/w.wav") }));
}

} // namespace
} // namespace kestrane::transfer
