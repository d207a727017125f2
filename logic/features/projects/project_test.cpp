/*
 * Checks how a project is read from a document map, written back, compared and printed. Most tests
 * start from one complete map and change a single key, so a failure points to that key. Reading is
 * strict about types but lenient about absent and null optional keys, and equality is what decides
 * whether a changed document counts as a changed project.
 */
#include "features/projects/project.h"

#include "firebase/firestore/value_types.h"
#include "utils/snapshot_parsing.h"
#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::projects
{
namespace
{

using test_support::null;
using test_support::with;
using test_support::without;
using users::Permission;

// The base document. It leaves out deletedOn, aspectRatioDetected, silverstackLockToUuid,
// disabledDates and backupState, so tests can see what their absence gives. Each call builds a
// fresh map, which a test may alter freely.
QVariantMap projectMap()
{
    return {
        { QStringLiteral("id"), QStringLiteral("p1") },
        { QStringLiteral("name"), QStringLiteral("Feature") },
        { QStringLiteral("client"), QStringLiteral("Studio") },
        { QStringLiteral("aspectRatio"), 2.39 },
        { QStringLiteral("aspectRatioThumbnails"), 1.5 },
        { QStringLiteral("createdOn"), QStringLiteral("2023-04-05T06:07:08.009Z") },
        { QStringLiteral("latestClipOn"), QStringLiteral("2023-05-01T00:00:00.000Z") },
        { QStringLiteral("silverstackProjectId"), QStringLiteral("4711") },
        { QStringLiteral("addWatermark"), true },
        { QStringLiteral("permissions"),
            QVariantList { QStringLiteral("admin"), QStringLiteral("metadata") } },
        { QStringLiteral("users"), QVariantList { QStringLiteral("u1"), QStringLiteral("u2") } },
        { QStringLiteral("admins"), QVariantList { QStringLiteral("u1") } },
        { QStringLiteral("company"),
            QVariantMap { { QStringLiteral("id"), QStringLiteral("c1") } } },
        { QStringLiteral("mfaRequired"), false },
    };
}

// A backup state that can be read, with no destinations. Removing totalFiles from it is enough to
// make reading fail, and the empty destination list is what lets two separate reads compare equal.
QVariantMap backupStateMap()
{
    return { { QStringLiteral("lastChecked"), QStringLiteral("2024-05-01T12:00:00.000Z") },
        { QStringLiteral("totalFiles"), 10 }, { QStringLiteral("missingFiles"), 2 },
        { QStringLiteral("totalBytes"), 100 },
        { QStringLiteral("backupDestinations"), QVariantList {} },
        { QStringLiteral("backupConfig"), QVariantMap {} } };
}

// Besides the values, this fixes that absent optional keys come out as nullopt rather than as zero
// or empty values, and that the order of permissions and users is the document's.
TEST(ProjectTest, ReadsADocument)
{
    const Project p = Project::fromJson(projectMap());
    EXPECT_EQ(p.id, u"p1");
    EXPECT_EQ(p.aspectRatio, 2.39);
    EXPECT_EQ(p.aspectRatioThumbnails, 1.5);
    EXPECT_EQ(p.aspectRatioDetected, std::nullopt);
    // The trailing 9 is milliseconds, from the .009 of the text, and the Z makes it a UTC time.
    EXPECT_EQ(p.createdOn, utils::DateTime::utc(2023, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(p.deletedOn, std::nullopt);
    EXPECT_EQ(p.silverstackProjectId, QStringLiteral("4711"));
    EXPECT_EQ(p.silverstackLockToUuid, std::nullopt);
    EXPECT_EQ(p.permissions, (QList<Permission> { Permission::admin, Permission::metadata }));
    EXPECT_EQ(p.users, (QStringList { QStringLiteral("u1"), QStringLiteral("u2") }));
    ASSERT_TRUE(p.company);
    EXPECT_EQ(p.company->id, u"c1");
    EXPECT_FALSE(p.backupState);
}

TEST(ProjectTest, DefaultsForAbsentAndNullKeys)
{
    // Only id and createdOn are present, the two keys whose absence from the document fails the
    // read in EachFailingKeyIsNamed.
    const QVariantMap minimal { { QStringLiteral("id"), QStringLiteral("p1") },
        { QStringLiteral("createdOn"), QStringLiteral("2023-04-05T06:07:08.009") } };
    const Project p = Project::fromJson(minimal);
    EXPECT_EQ(p.aspectRatio, 1.77778);
    // 16.0 / 9.0 is 1.7777..., slightly less than the stored default. Replacing the decimal by the
    // fraction would make projects without a ratio compare unequal to ones that have 1.77778
    // written out.
    EXPECT_NE(p.aspectRatio, 16.0 / 9.0);
    EXPECT_FALSE(p.createdOn.isUtc()); // no designator: local time
    EXPECT_TRUE(p.users.isEmpty());
    EXPECT_TRUE(p.permissions.isEmpty());

    QVariantMap nulls = minimal;
    // These keys are present but hold null, which has to read the same as leaving them out. The
    // comparison of n with p at the end covers the listed keys that have no check of their own.
    for (const char *key : { "name", "client", "aspectRatio", "deletedOn", "addWatermark",
             "permissions", "users", "company", "backupState", "mfaRequired" })
        nulls.insert(QString::fromLatin1(key), null());
    const Project n = Project::fromJson(nulls);
    EXPECT_EQ(n.name, QString());
    EXPECT_EQ(n.aspectRatio, 1.77778);
    EXPECT_FALSE(n.addWatermark);
    EXPECT_FALSE(n.company);
    EXPECT_EQ(n, p);
}

// A whole-number ratio can arrive as an integer variant. It is converted on reading, so writing
// the project gives a double and the integer type does not survive the round trip.
TEST(ProjectTest, AnIntegerAspectRatioReadsAsADouble)
{
    const Project p = Project::fromJson(with(projectMap(), "aspectRatio", qint64(2)));
    EXPECT_EQ(p.aspectRatio, 2.0);
    EXPECT_EQ(p.toJson().value(QStringLiteral("aspectRatio")).metaType().id(), QMetaType::Double);
}

// A failed read has to name the record type and the key at fault, so that a bad document can be
// traced from the error alone.
TEST(ProjectTest, EachFailingKeyIsNamed)
{
    // Each row holds a label, the base document broken in one place, and the type and key expected
    // in the error. Dates must be ISO text, so a Timestamp and 05.04.2023 both fail. One bad entry
    // fails the whole list, as with the valid admin beside the unknown owner. Errors inside a
    // nested record name that record: a company without an id reports Company and id, not Project
    // and company.
    test_support::expectEachFails(Project::fromJson,
        {
            { "no id", without(projectMap(), "id"), "Project", "id" },
            { "no creation date", without(projectMap(), "createdOn"), "Project", "createdOn" },
            { "creation date as timestamp",
                with(projectMap(), "createdOn",
                    QVariant::fromValue(firebase::Timestamp { 1'680'000'000, 0 })),
                "Project", "createdOn" },
            { "unparsable deletion date",
                with(projectMap(), "deletedOn", QStringLiteral("05.04.2023")), "Project",
                "deletedOn" },
            { "text as aspect ratio", with(projectMap(), "aspectRatio", QStringLiteral("1.78")),
                "Project", "aspectRatio" },
            { "number as name", with(projectMap(), "name", 7), "Project", "name" },
            { "text as watermark switch", with(projectMap(), "addWatermark", QStringLiteral("yes")),
                "Project", "addWatermark" },
            { "unknown permission",
                with(projectMap(), "permissions",
                    QVariantList { QStringLiteral("admin"), QStringLiteral("owner") }),
                "Project", "permissions" },
            { "null permission", with(projectMap(), "permissions", QVariantList { QVariant() }),
                "Project", "permissions" },
            { "number among users",
                with(projectMap(), "users", QVariantList { QStringLiteral("u1"), 2 }), "Project",
                "users" },
            { "company without id",
                with(projectMap(), "company",
                    QVariantMap { { QStringLiteral("name"), QStringLiteral("C") } }),
                "Company", "id" },
            { "backup state without total files",
                with(projectMap(), "backupState", without(backupStateMap(), "totalFiles")),
                "BackupStateModel", "totalFiles" },
        });
}

TEST(ProjectTest, TheDocumentIdWinsOverAStoredId)
{
    // The map itself stores the id p1, so the document id doc-id can only come out if it replaces
    // the stored one before the project is read.
    const QList<utils::DocumentFields> docs { { QStringLiteral("doc-id"), projectMap() } };
    const QList<Project> projects = utils::SnapshotParsing::parseSnapshots(docs, Project::fromJson);
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].id, u"doc-id");
}

// Lists compare projects to tell a real change from a repeat, so a field left out of the
// comparison would hide its changes from them.
TEST(ProjectTest, EqualityDecidesWhatTheListsPassOn)
{
    const Project a = Project::fromJson(projectMap());
    // latestClipOn is carried only: a new clip alone does not make another project.
    const Project newerClip = Project::fromJson(
        with(projectMap(), "latestClipOn", QStringLiteral("2024-01-01T00:00:00Z")));
    EXPECT_TRUE(test_support::sameRecord(a, newerClip));

    // Each row is applied alone to the base document and must be enough to make the project
    // unequal. The two lists hold the same entries in another order, so order counts. The second
    // createdOn is one microsecond later than the original, so comparing milliseconds would miss
    // it. The first has no Z; where local time is UTC it is the same instant, and only the UTC
    // flag tells the two apart.
    struct Change {
        const char *key;
        QVariant value;
    } const changes[] = {
        { "name", QStringLiteral("Other") },
        { "users", QVariantList { QStringLiteral("u2"), QStringLiteral("u1") } },
        { "addWatermark", false },
        { "deletedOn", QStringLiteral("2024-01-01T00:00:00Z") },
        { "createdOn", QStringLiteral("2023-04-05T06:07:08.009") }, // same wall clock, local
        { "createdOn", QStringLiteral("2023-04-05T06:07:08.009001Z") },
        { "silverstackLockToUuid", QStringLiteral("machine") },
        { "permissions", QVariantList { QStringLiteral("metadata"), QStringLiteral("admin") } },
        { "company", QVariantMap { { QStringLiteral("id"), QStringLiteral("c2") } } },
        { "mfaRequired", true },
        { "aspectRatioThumbnails", 1.0 },
    };
    for (const Change &c : changes) {
        // Names the key in a failure message; createdOn appears twice, so the value has to be
        // looked at too.
        SCOPED_TRACE(c.key);
        EXPECT_NE(a, Project::fromJson(with(projectMap(), c.key, c.value)));
    }

    // A backup state never equals none; two reads of one without destinations are equal.
    const Project withState
        = Project::fromJson(with(projectMap(), "backupState", backupStateMap()));
    // The base document has no backup state, so gaining one is a change by itself.
    EXPECT_NE(a, withState);
    EXPECT_EQ(withState, Project::fromJson(with(projectMap(), "backupState", backupStateMap())));
    // Destinations compare by identity, so separate reads that list one differ.
    QVariantMap stateWithDestination = backupStateMap();
    // Replaces the empty list with a single destination, the only difference from the state that
    // compared equal above.
    stateWithDestination.insert(QStringLiteral("backupDestinations"),
        QVariantList { QVariantMap { { QStringLiteral("name"), QStringLiteral("D") },
            { QStringLiteral("backupType"), QStringLiteral("LTO") },
            { QStringLiteral("lastReport"), QStringLiteral("2024-01-01T00:00:00Z") } } });
    EXPECT_NE(Project::fromJson(with(projectMap(), "backupState", stateWithDestination)),
        Project::fromJson(with(projectMap(), "backupState", stateWithDestination)));

    // A NaN ratio equals nothing.
    Project nan = a;
    nan.aspectRatio = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

// Writing and reading again must lose nothing, and the text form is compared in full because its
// field order and date format are fixed.
TEST(ProjectTest, WriterAndTextForm)
{
    const Project p = Project::fromJson(projectMap());
    const QVariantMap json = p.toJson();
    EXPECT_EQ(json.value(QStringLiteral("createdOn")).toString(), u"2023-04-05T06:07:08.009Z");
    EXPECT_FALSE(json.value(QStringLiteral("deletedOn")).isValid());
    // QVariantMap::value also gives an invalid variant for a key that is not there, so this check
    // is what proves that an unset optional is written as an explicit null.
    EXPECT_TRUE(json.contains(QStringLiteral("deletedOn")));
    EXPECT_EQ(json.value(QStringLiteral("permissions")).toList(),
        (QVariantList { QStringLiteral("admin"), QStringLiteral("metadata") }));
    const Project back = Project::fromJson(json);
    EXPECT_TRUE(test_support::sameRecord(back, p));
    // Checked separately because equality ignores latestClipOn, so the comparison above would pass
    // even if the round trip dropped it.
    EXPECT_EQ(back.latestClipOn, p.latestClipOn);
    // Dates have a space here where the JSON has a T, and the unset aspectRatioDetected prints as
    // null. The admins and the thumbnail ratio are set in this project but do not belong to the
    // text.
    EXPECT_EQ(p.toString(),
        u"Project{id: p1, name: Feature, client: Studio, aspectRatioDetected: null, "
        u"aspectRatio: 2.39, createdOn: 2023-04-05 06:07:08.009Z, latestClipOn: "
        u"2023-05-01 00:00:00.000Z, permissions: [Permission.admin, Permission.metadata], "
        u"disabledDates: [], users: [u1, u2]}");
}

// Only the id marks a placeholder, so an empty project must not be taken for one although both
// carry the same defaults.
TEST(ProjectTest, EmptyAndPlaceholderProjectsDifferOnlyInIdAndName)
{
    const Project empty = Project::empty();
    const Project placeholder = Project::placeholder();
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(placeholder.id, u"__INVALID_PROJECT_ID__");
    EXPECT_EQ(placeholder.name, u"__INVALID_PROJECT__");
    EXPECT_TRUE(placeholder.isPlaceholder());
    EXPECT_FALSE(empty.isPlaceholder());
    EXPECT_EQ(empty.aspectRatio, 1.77778);
    EXPECT_EQ(empty.createdOn, utils::DateTime::local(0, 1, 1));
    // The year is padded to four digits, and there is no Z because the time is local.
    EXPECT_EQ(empty.createdOn.toIso8601String(), u"0000-01-01T00:00:00.000");
    // With the id and name cleared, any other compared field in which the two factories differ
    // would make the last check fail.
    Project renamed = placeholder;
    renamed.id.clear();
    renamed.name.clear();
    EXPECT_EQ(renamed, empty);
}

} // namespace
} // namespace kestrane::projects
