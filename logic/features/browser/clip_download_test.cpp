/*
 * Checks the two naming steps of a download: making one plain file name from a clip's name, then
 * finding a form of it that the folder does not hold yet. The first takes only a text, so its
 * cases run as a table without touching the disk. The second depends on the files that are there,
 * so it gets a temporary folder of its own, which is removed when the test ends.
 */
#include "features/browser/clip_download.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

TEST(DownloadFileName, OneCheckedNameInsideTheFolder)
{
    struct Case {
        QString clipName;
        // Null where only the general checks in the loop apply, as for the name of 200 letters.
        const char *expected;
    } cases[] = {
        { QStringLiteral("A001C003"), "A001C003.mp4" },
        { QStringLiteral("A001 C003 (take 2)"), "A001 C003 (take 2).mp4" },
        { QStringLiteral(".."), "clip.mp4" },
        { QStringLiteral("."), "clip.mp4" },
        { QStringLiteral(""), "clip.mp4" },
        { QStringLiteral("/"), "_.mp4" },
        { QStringLiteral("../secret"), "_secret.mp4" },
        { QStringLiteral("a/../../b"), "a_.._.._b.mp4" },
        { QStringLiteral("/etc/passwd"), "_etc_passwd.mp4" },
        { QStringLiteral("..\\win"), "_win.mp4" },
        { QStringLiteral(".hidden"), "hidden.mp4" },
        { QStringLiteral("line\nbreak\ttab"), "line_break_tab.mp4" },
        { QStringLiteral("C:name"), "C_name.mp4" },
        { QString(200, u'x'), nullptr },
    };
    for (const Case &c : cases) {
        const QString name = downloadFileName(c.clipName);
        if (c.expected)
            EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.clipName.toStdString();
        EXPECT_FALSE(name.contains(u'/')) << c.clipName.toStdString();
        EXPECT_FALSE(name.startsWith(u'.')) << c.clipName.toStdString();
        // The ".mp4" takes 4 of these, so at most 120 characters of the clip's name are kept.
        EXPECT_LE(name.size(), 124);
        // Inside the folder, whatever the name was.
        QDir folder(QStringLiteral("/tmp/downloads"));
        // The parent of the joined path must be the folder itself; a separator left in the name
        // would put it one level deeper.
        EXPECT_EQ(QFileInfo(folder.filePath(name)).absolutePath(), folder.absolutePath());
    }
}

TEST(DownloadFileName, NeverTheNameOfAnExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(freeFileName(dir.path(), QStringLiteral("A001.mp4")), QStringLiteral("A001.mp4"));
    // With the plain name and number 1 both taken, the search has to go on to 2.
    for (const char *taken : { "A001.mp4", "A001 (1).mp4" }) {
        QFile f(dir.filePath(QString::fromLatin1(taken)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(freeFileName(dir.path(), QStringLiteral("A001.mp4")), QStringLiteral("A001 (2).mp4"));
}

} // namespace
} // namespace kestrane::browser
