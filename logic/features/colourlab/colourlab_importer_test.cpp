// The colour-grade import on a temporary export folder, watched with the system's watcher: the
// grade of a known clip with its LUT, clips the project lacks, re-exports, changed LUTs, files
// the user must not read (links, files of others, other kinds of files), malformed grades, and
// the project changes. The clip lists' quiet period runs on a fake clock.

#include "features/colourlab/colourlab_importer.h"

#include "async/testing/run_task.h"
#include "async/testing/run_to_end.h"
#include "repositories/testing/cloud_test.h"
#include "repositories/testing/fake_project_clips.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrane::colourlab
{
namespace
{

using namespace std::chrono_literals;

// Keeps uploads in memory in call order, so a test can tell how often a LUT was sent and with what
// content. The importer holds the same shared object as the fixture, so changing "fail" in the
// middle of a test affects the next upload.
class LutStoreFake : public ILutStore
{
public:
    struct Stored {
        QString projectId, fileName;
        QByteArray bytes;
    };
    std::vector<Stored> stored;
    bool fail = false;

    // Finishes without suspending. A refused upload leaves no entry in "stored", so the size of
    // the list counts successful uploads.
    QCoro::Task<bool> store(QString projectId, QString fileName, QByteArray bytes) override
    {
        if (fail)
            co_return false;
        stored.push_back({ projectId, fileName, bytes });
        co_return true;
    }
};

// Builds the CDL values as text, with three numbers in one string. The slope is a parameter so
// that a test can tell two grades apart or pass a malformed triple such as "1.1 x 1.3".
QJsonObject cdl(const char *slope = "1.1 1.2 1.3")
{
    return { { QStringLiteral("Offset"), QStringLiteral("0.01 0.02 0.03") },
        { QStringLiteral("Power"), QStringLiteral("0.9 1 1.1") },
        { QStringLiteral("Slope"), QLatin1String(slope) },
        { QStringLiteral("Saturation"), QStringLiteral("0.8") } };
}

// An entry graded in the application: an older grade and the current one.
QJsonObject gradedEntry(const QString &fileName, const QString &lut, const char *slope = "1.1 1.2 1.3")
{
    // The older grade carries the slope 9 9 9 and the key "g1", which QJsonObject iterates before
    // "g2". An importer that took the first grade without looking at "Current Grade" would
    // therefore show up in the slope check.
    const QJsonObject older { { QStringLiteral("Current Grade"), false },
        { QStringLiteral("CDL"), cdl("9 9 9") }, { QStringLiteral("LUT Path"), lut } };
    const QJsonObject current { { QStringLiteral("Current Grade"), true },
        { QStringLiteral("CDL"), cdl(slope) }, { QStringLiteral("LUT Path"), lut } };
    return { { QStringLiteral("File Name"), fileName },
        { QStringLiteral("Colourlab Ai"),
            QJsonObject { { QStringLiteral("g1"), older }, { QStringLiteral("g2"), current } } } };
}

// Nests the entries as Timeline, then track "V1", then "clip0", "clip1" and so on. The keys are
// just counters; the clip is matched through the "File Name" inside the entry.
QByteArray exportOf(const QList<QJsonObject> &entries)
{
    QJsonObject track;
    int n = 0;
    for (const QJsonObject &e : entries)
        track.insert(QStringLiteral("clip%1").arg(n++), e);
    return QJsonDocument(QJsonObject { { QStringLiteral("Timeline"),
                                           QJsonObject { { QStringLiteral("V1"), track } } } })
        .toJson();
}

// The file is closed, and so flushed, when the function returns; an import started afterwards
// reads the whole content. A failed ASSERT leaves this helper but not its caller.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Runs a real importer between fakes for the project, the clips, the clock and the LUT store, with
// real files in two temporary folders. Files in "folder" can reach the importer through its watch,
// while files in "luts" are read when a test imports them directly or an export names them.
class ColourlabImporterTest : public ::testing::Test
{
protected:
    ColourlabImporterTest()
    {
        current.setCurrentUserId(QStringLiteral("u1"));
        lut = luts.filePath(QStringLiteral("look one.cube"));
        // The ASSERT inside write() is possible here because it returns from that helper; a
        // constructor could not hold it directly.
        write(lut, "LUT_3D_SIZE 2\n");
        log = std::make_shared<test_support::RecordingAppender>();
        logging::Logger::root().addAppender(log);
    }
    // Without this the root logger would keep the appender, and it would go on recording after the
    // test.
    ~ColourlabImporterTest() override { logging::Logger::root().removeAppender(log); }

    // The importer gets references and a plain clock pointer into the fixture, so it must be
    // destroyed before the fixture's members. The tests ensure this by holding it in a local
    // variable. No watcher is set, so the system's one is used.
    std::unique_ptr<ColourlabImporter> make()
    {
        ColourlabImporter::Options options;
        options.exportFolder = folder.path();
        options.lutAddressBase = QStringLiteral("https://luts.test");
        options.clock = &clock;
        options.lutStore = store;
        return std::make_unique<ColourlabImporter>(current, clips, options);
    }
    // Chooses the project and hands over its clip list after the quiet period.
    void open(const QString &projectId, QList<QString> names)
    {
        // The order matters: the project is chosen first, then its list arrives, and the clock
        // moves last. Time that passes before the list is there does not count towards its quiet
        // period.
        current.setCurrentProjectId(projectId);
        projects.deliver(projectId);
        QList<browser::ClipBasic> list;
        for (const QString &n : names) {
            browser::ClipBasic c;
            c.name = n;
            list.append(c);
        }
        clips.basic(projectId).add(list);
        clock.advance(ColourlabImporter::kClipsQuietPeriod);
    }
    // Waits in real time with the event loop running, because the system's watcher does not follow
    // the fake clock. Ten seconds is the limit, not the usual duration.
    bool until(const std::function<bool()> &done)
    {
        return test_support::processEventsUntil(done, std::chrono::seconds(10));
    }
    void import(ColourlabImporter &importer, const QString &path)
    {
        // The lambda's captures live until the end of this full expression, so the task has to be
        // finished when runTask returns.
        auto outcome = kestrane::test_support::runTask(
            [&]() -> QCoro::Task<bool> { co_await importer.importJson(path); co_return true; }());
        // Skipped and unreadable files must end the task normally, so an exception is a failure
        // for every path a test passes in.
        ASSERT_FALSE(outcome.error);
    }
    // Takes the position in the list of merges, counted from 0. A merge without the field gives an
    // empty map.
    QVariantMap gradeOf(size_t merge) const
    {
        return clips.merges.at(merge)
            .data.value(QStringLiteral("lastUpdatedColorCorrection"))
            .toMap();
    }
    int warnings(const QString &prefix) const
    {
        return log->count(QStringLiteral("ColourlabImporter"), prefix);
    }

    QTemporaryDir folder;
    // Lies outside the watched folder, so writing a LUT or an export here starts no import by
    // itself.
    QTemporaryDir luts;
    QString lut;
    async::FakeClock clock;
    test_support::ChosenProjectFake projects;
    // Built from "projects", which therefore has to be declared above it.
    change_notifiers::CurrentProject current { projects };
    test_support::ProjectClipsFake clips;
    std::shared_ptr<LutStoreFake> store = std::make_shared<LutStoreFake>();
    std::shared_ptr<test_support::RecordingAppender> log;
};

TEST_F(ColourlabImporterTest, AKnownClipGetsItsGradeAndItsLutOnceAcrossReExports)
{
    auto importer = make();
    open(QStringLiteral("p1"), { QStringLiteral("clip01"), QStringLiteral("clip02") });
    ASSERT_TRUE(importer->watching());
    const QString path = folder.filePath(QStringLiteral("grades.json"));
    // One export covers three outcomes: clip01 matches although its entry has a folder and an
    // extension, unknown.mov matches no clip, and clip02 matches but has a slope that cannot be
    // parsed. One merge is expected.
    write(path,
        exportOf({ gradedEntry(QStringLiteral("/Volumes/Media/clip01.mov"), lut),
            gradedEntry(QStringLiteral("unknown.mov"), lut),
            // A malformed grade skips its own entry only.
            gradedEntry(QStringLiteral("clip02.mov"), lut, "1.1 x 1.3") }));
    ASSERT_TRUE(until([&] { return clips.merges.size() == 1; }));
    EXPECT_EQ(clips.merges[0].projectId, QStringLiteral("p1"));
    EXPECT_EQ(clips.merges[0].clipId, QStringLiteral("clip01"));
    const ColorCorrection grade = ColorCorrection::fromJson(gradeOf(0));
    EXPECT_EQ(grade.sourceName, QStringLiteral("Colour AI"));
    // The space is percent-encoded in the address, while the name handed to the store keeps it.
    EXPECT_EQ(grade.lutURL, QStringLiteral("https://luts.test/projects/p1/LUTs/look%20one.cube"));
    EXPECT_EQ(grade.lutName, QStringLiteral("look one"));
    EXPECT_EQ(grade.cdl.slope, (RGB { 1.1, 1.2, 1.3 })) << "the current grade";
    EXPECT_EQ(grade.cdl.offset, (RGB { 0.01, 0.02, 0.03 }));
    EXPECT_DOUBLE_EQ(grade.cdl.saturation, 0.8);
    // The file's change time is in nanoseconds and the grade's in microseconds, so the last three
    // digits are dropped: 1700000000123456789 becomes 1700000000123456.
    EXPECT_EQ(grade.lastChangedOn.microsecondsSinceEpoch(), *files::changeTime(path) / 1000);
    EXPECT_TRUE(grade.lastChangedOn.isUtc());
    ASSERT_EQ(store->stored.size(), 1u);
    EXPECT_EQ(store->stored[0].projectId, QStringLiteral("p1"));
    EXPECT_EQ(store->stored[0].fileName, QStringLiteral("look one.cube"));
    EXPECT_EQ(warnings(QStringLiteral("Skipping the grade of clip02")), 1);

    // Exported again: the new change time, the LUT not stored again.
    write(path, exportOf({ gradedEntry(QStringLiteral("clip01.mov"), lut) }));
    ASSERT_TRUE(until([&] { return clips.merges.size() == 2; }));
    EXPECT_EQ(ColorCorrection::fromJson(gradeOf(1)).lastChangedOn.microsecondsSinceEpoch(),
        *files::changeTime(path) / 1000);
    // Project, LUT path and content are the same as before, so the first upload is reused and the
    // count stays at 1.
    EXPECT_EQ(store->stored.size(), 1u);

    // The LUT changed: stored again.
    write(lut, "LUT_3D_SIZE 3\n");
    write(path, exportOf({ gradedEntry(QStringLiteral("clip01.mov"), lut) }));
    ASSERT_TRUE(until([&] { return clips.merges.size() == 3; }));
    ASSERT_EQ(store->stored.size(), 2u);
    EXPECT_EQ(store->stored[1].bytes, QByteArray("LUT_3D_SIZE 3\n"));

    // A grade written straight into the entry, without "Colourlab Ai".
    QJsonObject plain { { QStringLiteral("File Name"), QStringLiteral("clip02.mxf") },
        { QStringLiteral("CDL"), cdl() }, { QStringLiteral("LUT Path"), lut } };
    // This form has no "Current Grade" mark; the "CDL" in the entry is enough. The .mxf ending
    // also shows that the extension plays no part in matching the clip.
    write(path, exportOf({ plain }));
    ASSERT_TRUE(until([&] { return clips.merges.size() == 4; }));
    EXPECT_EQ(clips.merges[3].clipId, QStringLiteral("clip02"));
}

TEST_F(ColourlabImporterTest, FilesTheUserMustNotReadAndExportsThatAreNotJson)
{
    auto importer = make();
    open(QStringLiteral("p1"), { QStringLiteral("clip01") });
    // A valid grade for a clip the project has. If one of the refused files were read after all,
    // it would cause a merge and fail the checks at the end.
    const QByteArray grade = exportOf({ gradedEntry(QStringLiteral("clip01.mov"), lut) });
    // A link to a file outside the folder, a file named in capitals, a pipe.
    write(luts.filePath(QStringLiteral("outside.json")), grade);
    ASSERT_TRUE(QFile::link(
        luts.filePath(QStringLiteral("outside.json")), folder.filePath(QStringLiteral("link.json"))));
    write(folder.filePath(QStringLiteral("CAPITALS.JSON")), grade);
    const QString pipe = folder.filePath(QStringLiteral("pipe.json"));
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here.
    // The import below can finish only if the importer does not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    import(*importer, folder.filePath(QStringLiteral("link.json")));
    import(*importer, pipe);
    import(*importer, folder.filePath(QStringLiteral("missing.json")));
    // (The folder's watch may have tried them too.)
    EXPECT_GE(warnings(QStringLiteral("Skipping ") + folder.filePath(QStringLiteral("link.json"))),
        1);
    EXPECT_GE(warnings(QStringLiteral("Skipping ") + pipe + QStringLiteral(": it is no regular file")),
        1);
    // Giving a file to another user needs root rights, so this part is left out in an ordinary
    // run.
    if (::geteuid() == 0) {
        // A file of another user (the test can hand one over when it runs as root).
        const QString theirs = folder.filePath(QStringLiteral("theirs.json"));
        write(theirs, grade);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        import(*importer, theirs);
        EXPECT_GE(warnings(QStringLiteral("Skipping ") + theirs
                      + QStringLiteral(": it belongs to another user")),
            1);
    }
    // Not JSON, and JSON without a timeline.
    write(folder.filePath(QStringLiteral("broken.json")), "{\"Timeline\": ");
    // Valid JSON, but an array at the top where an object with "Timeline" is needed.
    write(folder.filePath(QStringLiteral("list.json")), "[1, 2]");
    import(*importer, folder.filePath(QStringLiteral("broken.json")));
    import(*importer, folder.filePath(QStringLiteral("list.json")));
    // Whatever the watcher saw by now: nothing was written.
    test_support::processEventsUntil([] { return false; }, 200ms);
    EXPECT_TRUE(clips.merges.empty());
    EXPECT_TRUE(store->stored.empty());
}

TEST_F(ColourlabImporterTest, ALutThatCannotBeTakenOrStoredLeavesTheGradeWithoutIt)
{
    auto importer = make();
    open(QStringLiteral("p1"), { QStringLiteral("clip01") });
    // Outside the watched folder, so the merges come from the direct imports alone and can be
    // counted exactly.
    const QString path = luts.filePath(QStringLiteral("e.json"));
    struct Case {
        const char *name;
        QString lut;
        const char *warning;
    } cases[] = {
        { "a link to a LUT", luts.filePath(QStringLiteral("link.cube")), "Not taking " },
        { "no LUT file", luts.filePath(QStringLiteral("notes.txt")), "Not taking " },
        { "no LUT path", QString(), "The grade of clip01 names no LUT" },
    };
    ASSERT_TRUE(QFile::link(lut, luts.filePath(QStringLiteral("link.cube"))));
    // An ordinary readable file that the export names as its LUT. Its content must not reach the
    // store, yet the grade's CDL values are still written.
    write(luts.filePath(QStringLiteral("notes.txt")), "secret");
    size_t merges = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(path, exportOf({ gradedEntry(QStringLiteral("clip01.mov"), c.lut) }));
        import(*importer, path);
        // The count goes up before the comparison, so this run's grade is at merges - 1: after the
        // first case the size is 1 and the index 0.
        ASSERT_EQ(clips.merges.size(), ++merges);
        const QVariantMap grade = gradeOf(merges - 1);
        EXPECT_EQ(grade.value(QStringLiteral("lutURL")).toString(), QString());
        EXPECT_EQ(grade.value(QStringLiteral("lutName")).toString(), QString());
        EXPECT_GE(warnings(QLatin1String(c.warning)), 1);
    }
    EXPECT_TRUE(store->stored.empty());

    // The store refuses: said so, the grade without the LUT, and tried again next time.
    store->fail = true;
    write(path, exportOf({ gradedEntry(QStringLiteral("clip01.mov"), lut) }));
    import(*importer, path);
    ASSERT_EQ(clips.merges.size(), ++merges);
    EXPECT_EQ(gradeOf(merges - 1).value(QStringLiteral("lutURL")).toString(), QString());
    EXPECT_EQ(warnings(QStringLiteral("Failed to upload ") + lut), 1);
    store->fail = false;
    import(*importer, path);
    // The failed upload must not be remembered as stored, or this second attempt would skip the
    // store. The export was not rewritten in between: a direct import reads it again.
    EXPECT_EQ(store->stored.size(), 1u);
    // "merges" is still 4, from the three cases and the refused upload, so index 4 is the fifth
    // merge, made by the repeated import.
    EXPECT_FALSE(gradeOf(merges).value(QStringLiteral("lutURL")).toString().isEmpty());
}

TEST_F(ColourlabImporterTest, ExportsMatchTheClipsOfTheProjectTheyAreWrittenTo)
{
    auto importer = make();
    EXPECT_FALSE(importer->followingClips()) << "no project yet";
    const QString path = luts.filePath(QStringLiteral("e.json"));
    write(path, exportOf({ gradedEntry(QStringLiteral("clip01.mov"), lut) }));

    open(QStringLiteral("p1"), { QStringLiteral("clip01") });
    import(*importer, path);
    ASSERT_EQ(clips.merges.size(), 1u);

    // Another project: until its clips come, p1's clips match nothing.
    current.setCurrentProjectId(QStringLiteral("p2"));
    projects.deliver(QStringLiteral("p2"));
    // The switch ends the watch at once, since the clip names at hand belong to p1 and an export
    // arriving now must not be matched against them.
    EXPECT_FALSE(importer->watching());
    EXPECT_FALSE(clips.basic(QStringLiteral("p1")).hasListener());
    import(*importer, path);
    EXPECT_EQ(clips.merges.size(), 1u);
    // An empty list counts as an answer too: the watch starts after it, though no entry can match.
    clips.basic(QStringLiteral("p2")).add({});
    // Two steps of 5 seconds make up the 10 seconds of kClipsQuietPeriod, so the watch must still
    // be off after the first and on after the second.
    clock.advance(5s);
    EXPECT_FALSE(importer->watching()) << "the quiet period has not passed";
    clock.advance(5s);
    EXPECT_TRUE(importer->watching());
    import(*importer, path);
    EXPECT_EQ(clips.merges.size(), 1u) << "p2 has no clip01";

    // The LUT is stored again for another project that has the clip.
    open(QStringLiteral("p3"), { QStringLiteral("clip01") });
    import(*importer, path);
    ASSERT_EQ(clips.merges.size(), 2u);
    EXPECT_EQ(clips.merges[1].projectId, QStringLiteral("p3"));
    // Uploads are remembered per project, so the unchanged LUT is sent once for p1 and once for
    // p3; p2 had no matching clip and caused none.
    EXPECT_EQ(store->stored.size(), 2u);

    // No project: the folder is no longer watched, nothing is written.
    current.setCurrentProjectId(QString());
    EXPECT_FALSE(importer->watching());
    EXPECT_FALSE(importer->followingClips());
    import(*importer, path);
    EXPECT_EQ(clips.merges.size(), 2u);

    importer->dispose();
    EXPECT_FALSE(importer->watching());
}

TEST(ColourlabImporterNames, ClipNamesGradesAndLutFiles)
{
    EXPECT_EQ(ColourlabImporter::clipName(QStringLiteral("/a/b/clip01.mov")), u"clip01");
    // Only the last extension is removed; earlier dots belong to the clip's name.
    EXPECT_EQ(ColourlabImporter::clipName(QStringLiteral("A001C001.R3D.mov")), u"A001C001.R3D");
    EXPECT_EQ(ColourlabImporter::clipName(QStringLiteral("clip01")), u"clip01");
    EXPECT_FALSE(ColourlabImporter::gradeOf(QJsonObject { { QStringLiteral("Colourlab Ai"),
                                                QJsonObject { { QStringLiteral("g"),
                                                    QJsonObject { { QStringLiteral("Current Grade"),
                                                        false } } } } } })
                     .has_value())
        << "no grade marked current";
    EXPECT_FALSE(ColourlabImporter::gradeOf(QJsonObject { { QStringLiteral("File Name"), 1 } }));
    EXPECT_TRUE(ColourlabImporter::isLutFile(QStringLiteral("/x/Show LUT.CUBE")));
    // A path without an extension is refused, so an export cannot have such a file uploaded by
    // naming it as its LUT.
    EXPECT_FALSE(ColourlabImporter::isLutFile(QStringLiteral("/home/me/.ssh/id_rsa")));
}

} // namespace
} // namespace kestrane::colourlab
