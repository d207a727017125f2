/*
 * Exercises the generated databases from the outside: it builds them in temporary folders, then
 * reads them back with plain SQL or through the real project loader. Each test makes its own
 * folder and database, so nothing carries over from one to the next. Expected values come largely
 * from the generator's defaults, such as the project name or 500 clips per folder, and change with
 * them. The last test also runs a second writing connection on another thread while the first
 * stays open.
 */
#include "features/silverstack/testing/silverstack_generator.h"

#include "async/testing/run_task.h"
#include "features/silverstack/silverstack_project.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace kestrane::test_support
{
namespace
{

using namespace std::chrono_literals;

QStringList columnsOf(SilverstackDb &db, const char *table)
{
    QStringList names;
    for (const QVariant &name : db.column(
             QStringLiteral("SELECT name FROM pragma_table_info(?)"), { QLatin1String(table) }))
        names.append(name.toString());
    return names;
}

TEST(SilverstackGeneratorTest, AProjectFolderThatTheLoaderReads)
{
    QTemporaryDir dir;
    SilverstackHome home(dir.path());
    SilverstackDb db = home.createProject(QStringLiteral("Silverstack8"), QStringLiteral("4711"));
    const QString folder = home.projectFolder(QStringLiteral("Silverstack8"), QStringLiteral("4711"));
    EXPECT_EQ(db.path(), folder + QStringLiteral("/Project.psdb"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Thumbnails")).isDir());
    EXPECT_TRUE(QFileInfo::exists(db.path() + QStringLiteral("-wal")));
    // The lock has to be in place before the project is loaded, because the test expects the
    // loaded project to report itself as opened.
    SilverstackHome::lock(db.path());
    SilverstackHome::addThumbnail(db.path(), generatedUid(1));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Thumbnails/") + generatedUid(1)
        + QStringLiteral(".jpg")));

    const auto loaded
        = kestrane::test_support::runTask(silverstack::SilverstackProject::load(db.path()));
    ASSERT_TRUE(loaded.value);
    // These three values are the defaults of GeneratorOptions; createProject was called without
    // options.
    EXPECT_EQ(loaded.value->id, u"PUB-1");
    EXPECT_EQ(loaded.value->name, u"Feature");
    EXPECT_EQ(loaded.value->production, u"Studio");
    EXPECT_TRUE(loaded.value->opened);
    SilverstackHome::unlock(db.path());
    EXPECT_FALSE(QFileInfo::exists(db.path() + QStringLiteral(".pslock")));
    SilverstackHome::trash(db.path());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/_TRASH_PROJECT")));
}

TEST(SilverstackGeneratorTest, SwitchesForTheOptionalAndTranscodingColumns)
{
    QTemporaryDir dir;
    GeneratorOptions options;
    options.optionalColumns = false;
    options.transcoding = TranscodingColumn::None;
    SilverstackDb bare = SilverstackDb::create(dir.filePath(QStringLiteral("bare.psdb")), options);
    EXPECT_FALSE(columnsOf(bare, "ZUSERINFO").contains(u"ZTAGS"_qs));
    EXPECT_FALSE(columnsOf(bare, "ZRESOURCEOWNER").contains(u"ZNDFILTER"_qs));
    EXPECT_FALSE(columnsOf(bare, "ZVERSION").contains(u"ZTRANSCODEDFROMVIDEOVERSION"_qs));
    EXPECT_FALSE(columnsOf(bare, "ZVERSION").contains(u"ZUSEDASTARGETBYTRANSCODINGINFO"_qs));
    bare.addClip({}); // the clip's rows leave the missing columns out

    options.optionalColumns = true;
    options.transcoding = TranscodingColumn::UsedAsTargetByTranscodingInfo;
    SilverstackDb full = SilverstackDb::create(dir.filePath(QStringLiteral("full.psdb")), options);
    EXPECT_TRUE(columnsOf(full, "ZUSERINFO").contains(u"ZCUSTOM3"_qs));
    EXPECT_TRUE(columnsOf(full, "ZRESOURCEOWNER").contains(u"ZDISTANCETOOBJECT"_qs));
    EXPECT_TRUE(columnsOf(full, "ZVERSION").contains(u"ZUSEDASTARGETBYTRANSCODINGINFO"_qs));
    ClipSpec copy;
    copy.transcodedCopy = true;
    full.addClip(copy);
    // The query needs no WHERE: the database holds one clip, hence one version row, and the list
    // must be exactly one 1.
    EXPECT_EQ(full.column(QStringLiteral("SELECT ZUSEDASTARGETBYTRANSCODINGINFO FROM ZVERSION")),
        QVariantList { qint64(1) });
}

TEST(SilverstackGeneratorTest, ClipsFoldersAndNulls)
{
    QTemporaryDir dir;
    SilverstackDb db = SilverstackDb::create(dir.filePath(QStringLiteral("p.psdb")));
    // 1200 clips at 500 to a folder fill two folders and put 200 into a third. The second query
    // counts direct children of the top folder only, which it finds by its type.
    db.addClips(1200);
    EXPECT_EQ(db.column(QStringLiteral("SELECT COUNT(*) FROM ZRESOURCEOWNER")).value(0), 1200);
    EXPECT_EQ(db.column(QStringLiteral("SELECT COUNT(*) FROM ZFOLDER WHERE ZPARENT = "
                                       "(SELECT Z_PK FROM ZFOLDER WHERE ZFOLDERTYPE = 20014)"))
                  .value(0),
        3); // Day 1 .. Day 3

    ClipSpec clip;
    clip.name = QStringLiteral("B001.mov");
    clip.folder = QStringLiteral("Day 1/Cam B");
    // A null label has to arrive as NULL and not as the default 0, so the query below asks for IS
    // NULL instead of reading the value.
    clip.label = QVariant();
    clip.values = { { QStringLiteral("ZSCENE"), QStringLiteral(" 7 ") },
        { QStringLiteral("ZFPS"), QVariant() } };
    const qint64 key = db.addClip(clip);
    EXPECT_EQ(db.clipKey(QStringLiteral("B001.mov")), key);
    EXPECT_EQ(db.column(QStringLiteral("SELECT ZLABEL IS NULL FROM ZUSERINFO WHERE Z_PK = "
                                       "(SELECT ZUSERINFO FROM ZRESOURCEOWNER WHERE Z_PK = ?)"),
                  { key }),
        QVariantList { qint64(1) });
    // One call reaches two tables: the owner's row points to its user information (ZLABEL) and to
    // its time-code range (ZFPS). ZFPS was written as NULL above, so reading 24.0 shows that the
    // update found the right row.
    db.setClipValues(key, { { QStringLiteral("ZLABEL"), 4 }, { QStringLiteral("ZFPS"), 24.0 } });
    EXPECT_EQ(db.column(QStringLiteral("SELECT ZFPS FROM ZTIMECODERANGE WHERE Z_PK = "
                                       "(SELECT ZTIMECODERANGE FROM ZRESOURCEOWNER WHERE Z_PK = ?)"),
                  { key }),
        QVariantList { 24.0 });
    // A column name that the clip's tables lack is refused with an exception, so a typing error in
    // a test's values cannot pass unnoticed.
    EXPECT_THROW(db.addClip({ .values = { { QStringLiteral("ZNOSUCH"), 1 } } }),
        std::invalid_argument);
}

TEST(SilverstackGeneratorTest, TheChangingWriterMovesUpdateTimes)
{
    QTemporaryDir dir;
    SilverstackDb db = SilverstackDb::create(dir.filePath(QStringLiteral("p.psdb")));
    db.addClips(20);
    const QString sum = QStringLiteral("SELECT SUM(ZUPDATEDAT) FROM ZRESOURCEOWNER");
    const double before = db.column(sum).value(0).toDouble();
    {
        // The inner scope matters: leaving it stops and joins the writer, so the sum below is read
        // when no further round can start.
        ChangingWriter writer(db.path(), 1ms, 5);
        while (writer.rounds() < 2)
            std::this_thread::yield();
    }
    // Two rounds of 5 clips make 10 updates, each expected to add at least 1'000'000 to the sum.
    // It is a lower bound because more rounds may finish before the writer stops.
    EXPECT_GE(db.column(sum).value(0).toDouble(), before + 10 * 1'000'000.0);
}

} // namespace
} // namespace kestrane::test_support
