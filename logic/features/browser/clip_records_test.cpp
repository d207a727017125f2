/*
 * Reads clip and comment records from field maps and checks what is accepted, what falls back to a
 * default and what fails. The base maps are readable as they are, and with() and without() change
 * or drop one key, so that a result can be put down to that key. Wrong list-item fields fail the
 * whole record, even inside a detail record, while a wrong detail costs only itself and is logged.
 * The equality tests fix when two records count as the same, for clips by their fields and for
 * comments by identity.
 */
#include "features/browser/clip.h"
#include "features/browser/clip_with_details.h"
#include "features/browser/comment.h"

#include "features/projects/testing/project_samples.h"
#include "firebase/firestore/value_types.h"
#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::browser
{
namespace
{

using test_support::null;
using test_support::with;
using test_support::without;

// A valid list item. The hidden flag and the still are left out so that their defaults can be
// seen, and hasVideo is a key the record does not keep.
QVariantMap basicMap()
{
    return { { QStringLiteral("name"), QStringLiteral("A001C003") },
        { QStringLiteral("scene"), QStringLiteral("12") },
        { QStringLiteral("shot"), QStringLiteral("B") },
        { QStringLiteral("take"), QStringLiteral("3") },
        { QStringLiteral("thumb"), QStringLiteral("gs://b/t.jpg") },
        { QStringLiteral("date"), QStringLiteral("20240501") },
        { QStringLiteral("camera"), QStringLiteral("A") }, { QStringLiteral("circled"), true },
        { QStringLiteral("timecode"), QStringLiteral("10:00:00:00") },
        { QStringLiteral("librarypath"), QStringLiteral("/Volumes/Card") },
        { QStringLiteral("reelname"), QStringLiteral("A001") },
        { QStringLiteral("id"), QStringLiteral("A001C003") },
        { QStringLiteral("hasVideo"), true } };
}

// The list item's keys with details added on top. Duration, whitepointkelvin and asa are integers
// here although their fields are doubles, and asa is the key that fills iso.
QVariantMap detailMap()
{
    QVariantMap map = basicMap();
    map.insert({ { QStringLiteral("h264"), QStringLiteral("https://p/a.mp4") },
        { QStringLiteral("rating"), qint64(4) }, { QStringLiteral("fps"), 23.976 },
        { QStringLiteral("duration"), 12 }, { QStringLiteral("filesize"), qint64(1'000'000) },
        { QStringLiteral("speechSegments"), QVariantList { QStringLiteral("1000") } },
        { QStringLiteral("updated"), QStringLiteral("2024-05-01T10:00:00.000123Z") },
        { QStringLiteral("whitepointkelvin"), 5600 }, { QStringLiteral("asa"), 800 } });
    return map;
}

// An empty cdl is enough for the grade to be read; without the key the whole grade is dropped.
QVariantMap gradeMap()
{
    return { { QStringLiteral("sourceName"), QStringLiteral("Colour AI") },
        { QStringLiteral("lastChangedOn"), QStringLiteral("2024-02-03T04:05:06.789Z") },
        { QStringLiteral("lutURL"), QStringLiteral("u") },
        { QStringLiteral("lutName"), QStringLiteral("n") },
        { QStringLiteral("cdl"), QVariantMap {} } };
}

TEST(ClipRecordsTest, ReadsAListItem)
{
    const ClipBasic c = ClipBasic::fromJson(basicMap());
    EXPECT_EQ(c.name, u"A001C003");
    EXPECT_EQ(c.camera, QStringLiteral("A"));
    EXPECT_TRUE(c.circled);
    EXPECT_FALSE(c.hidden);
    EXPECT_EQ(c.libraryPath, u"/Volumes/Card");
    EXPECT_EQ(c.still, QString());
    // An absent camera and an empty one stay apart: the first gives no value, the second an empty
    // text.
    EXPECT_EQ(ClipBasic::fromJson(without(basicMap(), "camera")).camera, std::nullopt);
    EXPECT_EQ(ClipBasic::fromJson(with(basicMap(), "camera", QString())).camera, QString());
    EXPECT_EQ(c.toString(), u"Clip {name: A001C003}");
}

TEST(ClipRecordsTest, ReadsADetailRecord)
{
    const ClipWithDetails c = ClipWithDetails::fromJson(detailMap());
    EXPECT_EQ(c.name, u"A001C003");
    EXPECT_EQ(c.rating, 4);
    // The imported rating falls back to 0, whereas an absent rating stays unset, as checked
    // further down.
    EXPECT_EQ(c.ratingImported, 0);
    EXPECT_EQ(c.fps, 23.976);
    EXPECT_EQ(c.duration, 12.0); // an integer for a double
    EXPECT_EQ(c.whitePointKelvin, 5600.0);
    EXPECT_EQ(c.iso, 800.0);
    EXPECT_EQ(c.ndFilter, std::nullopt);
    ASSERT_TRUE(c.updated);
    EXPECT_TRUE(c.updated->isUtc());
    // The text ends in .000123 s: 0 milliseconds and 123 microseconds, so the digits past the
    // milliseconds must survive the reading.
    EXPECT_EQ(c.updated->microsecond(), 123);
    EXPECT_FALSE(c.lastUpdatedColorCorrection);
    EXPECT_EQ(c.toString(), u"ClipAll {name: A001C003, libraryPath: /Volumes/Card}");

    // A list item's map has none of the detail keys, so this record shows their defaults.
    const ClipWithDetails defaults = ClipWithDetails::fromJson(basicMap());
    EXPECT_EQ(defaults.fps, 25.0); // not 0.0
    EXPECT_EQ(defaults.rating, std::nullopt);
    EXPECT_TRUE(defaults.speechSegments.isEmpty());
    EXPECT_EQ(ClipWithDetails::fromJson(with(detailMap(), "fps", qint64(24))).fps, 24.0);
    // A null counts like an absent key and gives the default.
    EXPECT_EQ(ClipWithDetails::fromJson(with(detailMap(), "fps", null())).fps, 25.0);
    EXPECT_TRUE(ClipWithDetails::fromJson(with(detailMap(), "hidden", true)).hidden);
    const auto graded
        = ClipWithDetails::fromJson(with(detailMap(), "lastUpdatedColorCorrection", gradeMap()));
    ASSERT_TRUE(graded.lastUpdatedColorCorrection);
    EXPECT_EQ(graded.lastUpdatedColorCorrection->sourceName, u"Colour AI");
}

TEST(ClipRecordsTest, EachFailingKeyIsNamed)
{
    // Each row holds a title, the map, and the record and key that the failure must name. Nothing
    // is converted: 12 is no scene and the text "true" is no flag.
    test_support::expectEachFails(ClipBasic::fromJson,
        {
            { "number as scene", with(basicMap(), "scene", 12), "ClipBasic", "scene" },
            { "text as circled", with(basicMap(), "circled", QStringLiteral("true")), "ClipBasic",
                "circled" },
            { "number as camera", with(basicMap(), "camera", 1), "ClipBasic", "camera" },
        });
    // The take belongs to the list-item part, so a number there fails the record instead of giving
    // a default. The failure names the record that was asked for, not ClipBasic.
    test_support::expectEachFails(ClipWithDetails::fromJson,
        {
            { "list-item key of a detail record", with(detailMap(), "take", 3), "ClipWithDetails",
                "take" },
        });
}

TEST(ClipRecordsTest, ADetailOfTheWrongKindTakesItsDefaultAndTheClipIsLoggedOnce)
{
    // The conversion of numbers goes one way: a double is refused for an integer field even when
    // it is whole, as 3.0 for the rating, though an integer is taken for a double field.
    struct Case {
        const char *name;
        QVariantMap map;
        // The key the log line must name. For a broken grade it is the inner "cdl", not the key
        // that holds the grade.
        const char *key;
        // Looks only at the field with the wrong value. The lambdas capture nothing, so they
        // convert to a plain function pointer.
        bool (*isDefault)(const ClipWithDetails &);
    } const cases[] = {
        { "text as shutter", with(detailMap(), "shutter", QStringLiteral("180")), "shutter",
            [](const ClipWithDetails &c) { return c.shutter == 0.0; } },
        { "text as fps", with(detailMap(), "fps", QStringLiteral("24")), "fps",
            [](const ClipWithDetails &c) { return c.fps == 25.0; } },
        { "double as rating", with(detailMap(), "rating", 3.0), "rating",
            [](const ClipWithDetails &c) { return !c.rating.has_value(); } },
        { "double as file size", with(detailMap(), "filesize", 1.5), "filesize",
            [](const ClipWithDetails &c) { return c.fileSize == 0; } },
        { "number among speech segments", with(detailMap(), "speechSegments", QVariantList { 1 }),
            "speechSegments", [](const ClipWithDetails &c) { return c.speechSegments.isEmpty(); } },
        { "timestamp as update time",
            with(detailMap(), "updated", QVariant::fromValue(firebase::Timestamp { 1, 0 })),
            "updated", [](const ClipWithDetails &c) { return !c.updated.has_value(); } },
        { "grade without cdl",
            with(detailMap(), "lastUpdatedColorCorrection", without(gradeMap(), "cdl")), "cdl",
            [](const ClipWithDetails &c) { return !c.lastUpdatedColorCorrection.has_value(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the lines counted below come from this clip alone.
        test_support::ScopedLogRecorder logs;
        const ClipWithDetails clip = ClipWithDetails::fromJson(c.map);
        EXPECT_TRUE(c.isDefault(clip));
        // The other fields are read.
        EXPECT_EQ(clip.name, u"A001C003");
        EXPECT_EQ(clip.h264, u"https://p/a.mp4");
        EXPECT_EQ(clip.iso, 800.0);
        const QStringList lines = logs->messages(u"ClipWithDetails"_qs, logging::Level::Warning);
        // Stops the test here if nothing was logged, as first() must not be called on an empty
        // list.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().contains(u"A001C003"_qs)) << lines.first().toStdString();
        // Searched for with its quotes, so that the key is not found inside a longer word.
        EXPECT_TRUE(lines.first().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.key))))
            << lines.first().toStdString();
    }

    // Several wrong details: one line for the clip, naming each.
    test_support::ScopedLogRecorder logs;
    const ClipWithDetails clip
        = ClipWithDetails::fromJson(with(with(detailMap(), "shutter", QStringLiteral("180")),
            "focallength", QStringLiteral("35mm")));
    EXPECT_EQ(clip.focalLength, 0.0);
    const QStringList lines = logs->messages(u"ClipWithDetails"_qs, logging::Level::Warning);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(u"\"shutter\""_qs));
    EXPECT_TRUE(lines.first().contains(u"\"focallength\""_qs));
    // A readable clip logs nothing.
    ClipWithDetails::fromJson(detailMap());
    // The recorder still holds the line of the clip above, so a count of 1 means that this reading
    // added none.
    EXPECT_EQ(logs->messages(u"ClipWithDetails"_qs, logging::Level::Warning).size(), 1);
}

TEST(ClipRecordsTest, AListItemWrittenReadsAsAProvisionalDetailRecord)
{
    // The camera is left out to see how an absent value is written: its key must still be in the
    // map.
    const ClipBasic basic = ClipBasic::fromJson(without(basicMap(), "camera"));
    const QVariantMap json = basic.toJson();
    EXPECT_EQ(json.size(), 13);
    EXPECT_TRUE(json.contains(QStringLiteral("camera")));
    // The written map, with the key of the absent camera in it, must be readable as a detail
    // record whose details are at their defaults.
    const ClipWithDetails detail = ClipWithDetails::fromJson(json);
    EXPECT_EQ(detail.name, basic.name);
    EXPECT_EQ(detail.fps, 25.0);
    EXPECT_EQ(detail.h264, QString());
}

TEST(ClipRecordsTest, EqualityDecidesWhatTheScreensSee)
{
    const ClipBasic basic = ClipBasic::fromJson(basicMap());
    EXPECT_TRUE(test_support::sameRecord(basic, ClipBasic::fromJson(basicMap())));
    EXPECT_NE(basic, ClipBasic::fromJson(with(basicMap(), "circled", false)));
    // Unknown keys take no part.
    EXPECT_EQ(basic, ClipBasic::fromJson(with(basicMap(), "hasVideo", false)));

    const ClipWithDetails detail = ClipWithDetails::fromJson(detailMap());
    // A list item never equals a detail record, whichever side is asked.
    EXPECT_FALSE(basic == detail);
    // The static type is ClipBasic, but the object is a detail record with the same list-item
    // fields. The comparison has to look at the real type, or the two would come out equal.
    EXPECT_FALSE(static_cast<const ClipBasic &>(detail) == basic);
    EXPECT_EQ(detail, ClipWithDetails::fromJson(detailMap()));

    // A new rating, grade or note of the same clip is a change the detail page must show.
    const ClipWithDetails rated = ClipWithDetails::fromJson(with(detailMap(), "rating", qint64(5)));
    EXPECT_NE(detail, rated);
    // Seen as list items the two have the same fields; only the rating differs. The comparison
    // must reach the details even through a reference to the base.
    EXPECT_NE(static_cast<const ClipBasic &>(detail), static_cast<const ClipBasic &>(rated));
    EXPECT_NE(detail,
        ClipWithDetails::fromJson(with(detailMap(), "lastUpdatedColorCorrection", gradeMap())));
    EXPECT_NE(
        detail, ClipWithDetails::fromJson(with(detailMap(), "note", QStringLiteral("soft focus"))));
}

// Two list items read from one field map share their texts: they are told equal without reading
// a text. Equal texts read from two maps, a changed flag, a changed or an absent camera, and a
// detail record are not shared.
TEST(ClipRecordsTest, ListItemsOfOneFieldMapShareTheirFields)
{
    const QVariantMap map = basicMap();
    const ClipBasic basic = ClipBasic::fromJson(map);
    // Copies of a QString share their characters, so both records still refer to those held by the
    // map.
    EXPECT_TRUE(basic.sharesFields(ClipBasic::fromJson(map)));
    ClipBasic copy = basic;
    EXPECT_TRUE(copy.sharesFields(basic));

    // The same scene in a text of its own.
    const ClipBasic readAgain = ClipBasic::fromJson(with(map, "scene", QString::number(12)));
    // QString::number() builds the text "12" anew, equal to the map's but stored elsewhere. Not
    // sharing therefore does not mean different: the full comparison still finds the records
    // equal.
    EXPECT_FALSE(basic.sharesFields(readAgain));
    EXPECT_EQ(basic, readAgain);
    // A flag has no text to share, so its value has to be compared as well.
    copy.circled = false;
    EXPECT_FALSE(copy.sharesFields(basic));
    // Goes back to the shared state, so that only one field differs in each check.
    copy = basic;
    copy.camera.reset();
    // Asked from both sides, since the camera may be absent in either record.
    EXPECT_FALSE(copy.sharesFields(basic));
    EXPECT_FALSE(basic.sharesFields(copy));
    copy = basic;
    copy.reelName = QStringLiteral("A002");
    EXPECT_FALSE(copy.sharesFields(basic));
    const ClipWithDetails detail = ClipWithDetails::fromJson(detailMap());
    // Even when asked about itself a detail record answers no, so the quick answer cannot hide a
    // change in its details.
    EXPECT_FALSE(static_cast<const ClipBasic &>(detail).sharesFields(
        static_cast<const ClipBasic &>(detail)));
}

TEST(ClipRecordsTest, CommentsReadAndCompareByIdentity)
{
    // Only a first name and a text; the id, last name and date are then unset, not empty.
    const QVariantMap minimal { { QStringLiteral("firstName"), QStringLiteral("Ann") },
        { QStringLiteral("text"), QStringLiteral("Nice") } };
    const Comment c = Comment::fromJson(minimal);
    EXPECT_EQ(c.firstName(), u"Ann");
    EXPECT_EQ(c.id(), std::nullopt);
    EXPECT_EQ(c.lastName(), std::nullopt);
    EXPECT_EQ(c.date(), std::nullopt);

    // Unlike a wrong detail of a clip, a wrong optional field is not replaced by a default: a
    // number as e-mail or a date that cannot be parsed fails the whole comment.
    test_support::expectEachFails(Comment::fromJson,
        {
            { "no text", without(minimal, "text"), "Comment", "text" },
            { "null first name", with(minimal, "firstName", null()), "Comment", "firstName" },
            { "number as e-mail", with(minimal, "email", 1), "Comment", "email" },
            { "unparsable date", with(minimal, "date", QStringLiteral("today")), "Comment",
                "date" },
        });

    // A copy keeps the identity of its source. A second reading of the same map makes a new
    // comment, unequal although its fields are alike.
    const Comment same = c;
    EXPECT_EQ(c, same);
    EXPECT_NE(c, Comment::fromJson(minimal));

    const QVariantMap json = Comment(Comment::Fields { .firstName = QStringLiteral("Ann"),
                                         .date = utils::DateTime::utc(2024, 1, 2),
                                         .text = QStringLiteral("Hi") })
                                 .toJson();
    // Three fields are set but 8 keys are written, so unset fields get their keys too.
    EXPECT_EQ(json.size(), 8);
    EXPECT_TRUE(json.contains(QStringLiteral("id")));
    // A missing key would also give an invalid value here, so the check for the key before it is
    // needed to tell the two apart.
    EXPECT_FALSE(json.value(QStringLiteral("id")).isValid());
    // Whole seconds still get three decimals, and the Z marks the time as UTC.
    EXPECT_EQ(json.value(QStringLiteral("date")).toString(), u"2024-01-02T00:00:00.000Z");
}

} // namespace
} // namespace kestrane::browser
