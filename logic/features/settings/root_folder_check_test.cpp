// The trust in a root folder inside a folder that everybody may write: a missing one is made
// owner-only, a link, a file and another user's folder are refused; elsewhere a folder is taken
// as it is.

#include "features/settings/root_folder_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrane::settings
{
namespace
{

// Each test gets a temporary folder with a subfolder that everybody may write. Paths from in() lie
// in that subfolder and are examined; paths made with dir.filePath() lie beside it.
class RootFolderCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        shared = dir.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkdir(shared));
        // Set with chmod() because the umask cuts the mode of a new folder. 01777 is the usual
        // mode of "/tmp": writable by everybody, with the sticky bit.
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    }
    QString in(const char *name) const { return QDir(shared).filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QString shared;
};

TEST_F(RootFolderCheck, AMissingFolderIsMadeOwnerOnly)
{
    const QString path = in("KestraneUpload");
    EXPECT_TRUE(prepareRootFolder(path).isEmpty());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits, which leaves full rights for the owner and none for group
    // and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_TRUE(prepareRootFolder(path).isEmpty()); // and taken again
}

TEST_F(RootFolderCheck, ALinkAFileAndAnotherUsersFolderAreRefused)
{
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(target));
    // The target is an ordinary folder of this user, so a check that followed the link would
    // accept it.
    ASSERT_TRUE(QFile::link(target, in("link")));
    EXPECT_TRUE(prepareRootFolder(in("link")).contains(QStringLiteral("it is a link")));

    QFile file(in("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(prepareRootFolder(in("file")).contains(QStringLiteral("it is no folder")));

    // The link and the file have been checked by now; without root the test ends as skipped, not
    // failed.
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_TRUE(QDir().mkdir(in("theirs")));
    // The number has to differ from root's 0, the user id the test has at this point.
    ASSERT_EQ(::chown(QFile::encodeName(in("theirs")).constData(), 4242, 4242), 0);
    const QString problem = prepareRootFolder(in("theirs"));
    EXPECT_TRUE(problem.contains(QStringLiteral("belongs to another user")));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("The folder ") + in("theirs")));
}

TEST_F(RootFolderCheck, AFolderOutsideASharedFolderIsTakenAsItIs)
{
    const QString mine = dir.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkdir(mine));
    // 0700 has no write bit for group or others, so prepareRootFolder() returns before it looks at
    // the folder itself.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("chosen"))));
    EXPECT_TRUE(prepareRootFolder(mine).isEmpty());
    // A link like the one refused in the shared folder passes here.
    EXPECT_TRUE(prepareRootFolder(dir.filePath(QStringLiteral("chosen"))).isEmpty());
}

} // namespace
} // namespace kestrane::settings
