/*
 * Checks how bins, clips and comments are read from maps, written back, compared and printed.
 * Three functions give a good map for each record, and the tests vary one key at a time with
 * "with" and "without", so a failure points to that key. Times run through all of it: those ending
 * in "Z" are UTC, those without are local, and each must keep its kind when written back.
 */
#include "features/bins/bin.h"
#include "features/bins/bin_comment.h"
#include "features/bins/movie_clip.h"

#include "async/testing/texts.h"
#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::bins
{
namespace
{

using test_support::null;
using test_support::texts;
using test_support::with;
using test_support::without;

// The key "extra" belongs to no field: reading must pass over it, and the text form below does not
// show it.
QVariantMap binMap()
{
    return { { QStringLiteral("id"), QStringLiteral("b1") },
        { QStringLiteral("name"), QStringLiteral("Selects") },
        { QStringLiteral("description"), QStringLiteral("Day 1") },
        { QStringLiteral("thumbnailUrl"), QStringLiteral("https://t") },
        { QStringLiteral("createdAt"), QStringLiteral("2024-05-01T10:00:00.000Z") },
        { QStringLiteral("createdBy"), QStringLiteral("u1") },
        { QStringLiteral("owners"), texts<QVariantList>({ "u1" }) },
        { QStringLiteral("readers"), texts<QVariantList>({ "u1", "u2" }) },
        { QStringLiteral("writers"), texts<QVariantList>({}) }, { QStringLiteral("extra"), 5 } };
}

// Has no description, which a clip may lack, and gives the frame rate as a whole number although
// the clip holds a double.
QVariantMap clipMap()
{
    return { { QStringLiteral("id"), QStringLiteral("m1") },
        { QStringLiteral("binId"), QStringLiteral("b1") },
        { QStringLiteral("name"), QStringLiteral("A001C003") },
        { QStringLiteral("thumbnailUrl"), QStringLiteral("https://t") },
        { QStringLiteral("clipUrl"), QStringLiteral("gs://b/clip.mp4") },
        { QStringLiteral("createdAt"), QStringLiteral("2024-05-01T10:00:00.000Z") },
        { QStringLiteral("updatedAt"), QStringLiteral("2024-05-01T11:00:00.000Z") },
        { QStringLiteral("createdBy"), QStringLiteral("u1") },
        { QStringLiteral("playbackFrameRate"), 25 },
        { QStringLiteral("timecode"), QStringLiteral("10:00:00:00") },
        { QStringLiteral("speechSegments"), texts<QVariantList>({ "0", "1500" }) } };
}

// Both times lack the "Z", so they are read as local time, unlike those of the bin and the clip.
QVariantMap commentMap()
{
    return { { QStringLiteral("id"), QStringLiteral("k1") },
        { QStringLiteral("clipId"), QStringLiteral("m1") },
        { QStringLiteral("userId"), QStringLiteral("u1") },
        { QStringLiteral("binId"), QStringLiteral("b1") },
        { QStringLiteral("firstName"), QStringLiteral("Ann") },
        { QStringLiteral("lastName"), QStringLiteral("Lee") },
        { QStringLiteral("email"), QStringLiteral("ann@example.com") },
        { QStringLiteral("avatar"), QStringLiteral("https://a") },
        { QStringLiteral("createdAt"), QStringLiteral("2024-05-01T10:00:00.000") },
        { QStringLiteral("updatedAt"), QStringLiteral("2024-05-01T10:00:00.000") },
        { QStringLiteral("text"), QStringLiteral("Great take") } };
}

TEST(BinRecordsTest, ReadDocuments)
{
    const Bin bin = Bin::fromJson(binMap());
    // The readers keep the order they have in the document.
    EXPECT_EQ(bin.readers, (QStringList { QStringLiteral("u1"), QStringLiteral("u2") }));
    EXPECT_EQ(bin.createdAt, utils::DateTime::utc(2024, 5, 1, 10));

    const MovieClip clip = MovieClip::fromJson(clipMap());
    EXPECT_EQ(clip.playbackFrameRate, 25.0);
    // The map held the integer 25, but what is written back is a double, so the stored type does
    // not depend on how the number was read.
    EXPECT_EQ(clip.toJson().value(QStringLiteral("playbackFrameRate")).metaType().id(),
        QMetaType::Double);
    // A missing time code and a null one both read as zero; a value of another type is an error,
    // as the next test shows with the number 0.
    EXPECT_EQ(MovieClip::fromJson(without(clipMap(), "timecode")).timecode, u"00:00:00:00");
    EXPECT_EQ(MovieClip::fromJson(with(clipMap(), "timecode", null())).timecode, u"00:00:00:00");
    // A missing description reads as empty text instead of failing.
    EXPECT_EQ(MovieClip::fromJson(without(clipMap(), "description")).description, QString());

    const Comment comment = Comment::fromJson(commentMap());
    EXPECT_FALSE(comment.createdAt.isUtc());
    // The avatar may be missing too, while a missing e-mail fails the read.
    EXPECT_EQ(Comment::fromJson(without(commentMap(), "avatar")).avatar, QString());
}

TEST(BinRecordsTest, EachFailingKeyIsNamed)
{
    // Each row has a label, a map with one fault, and the record and the key that the error must
    // name. The faults cover a missing key, a null, a wrong type, a wrong element within a list
    // and a time that cannot be parsed.
    test_support::expectEachFails(Bin::fromJson,
        {
            { "no thumbnail", without(binMap(), "thumbnailUrl"), "Bin", "thumbnailUrl" },
            { "no owners", without(binMap(), "owners"), "Bin", "owners" },
            { "number among readers",
                with(binMap(), "readers", QVariantList { QStringLiteral("u1"), 2 }), "Bin",
                "readers" },
            { "null description", with(binMap(), "description", null()), "Bin", "description" },
            { "unparsable creation",
                with(binMap(), "createdAt", QStringLiteral("2024-05-01 25:00")), "Bin",
                "createdAt" },
        });
    // Numbers and texts are not converted into each other: "25" is refused as a frame rate, and 0
    // as a time code.
    test_support::expectEachFails(MovieClip::fromJson,
        {
            { "no clip address", without(clipMap(), "clipUrl"), "MovieClip", "clipUrl" },
            { "text as frame rate", with(clipMap(), "playbackFrameRate", QStringLiteral("25")),
                "MovieClip", "playbackFrameRate" },
            { "no speech segments", without(clipMap(), "speechSegments"), "MovieClip",
                "speechSegments" },
            { "number as time code", with(clipMap(), "timecode", 0), "MovieClip", "timecode" },
        });
    test_support::expectEachFails(Comment::fromJson,
        {
            { "no update time", without(commentMap(), "updatedAt"), "Comment", "updatedAt" },
            { "no e-mail", without(commentMap(), "email"), "Comment", "email" },
            { "number as text", with(commentMap(), "text", 1), "Comment", "text" },
        });
}

TEST(BinRecordsTest, EqualityAndHash)
{
    EXPECT_TRUE(test_support::sameRecord(Bin::fromJson(binMap()), Bin::fromJson(binMap())));
    // The same readers in another order make a different bin, so the lists are compared as
    // sequences.
    EXPECT_NE(Bin::fromJson(binMap()),
        Bin::fromJson(with(binMap(), "readers", texts<QVariantList>({ "u2", "u1" }))));
    // The digits are the same, but without the "Z" the time is local. The records must differ on
    // any machine, even one whose own zone is UTC.
    EXPECT_NE(MovieClip::fromJson(clipMap()),
        MovieClip::fromJson(
            with(clipMap(), "updatedAt", QStringLiteral("2024-05-01T11:00:00.000"))));
    EXPECT_EQ(Comment::fromJson(commentMap()), Comment::fromJson(commentMap()));
}

TEST(BinRecordsTest, CommentsWrittenBeforeTheyHaveAnIdAndEdited)
{
    Comment fresh = Comment::fromJson(commentMap());
    // A new comment has no id until its document exists.
    fresh.id = std::nullopt;
    const QVariantMap stored = fresh.toJson();
    // All eleven keys are written, the one for the missing id included, with an invalid QVariant
    // as its value.
    EXPECT_EQ(stored.size(), 11);
    EXPECT_TRUE(stored.contains(QStringLiteral("id")));
    EXPECT_FALSE(stored.value(QStringLiteral("id")).isValid());
    // Local times carry no designator and read back as the same wall clock.
    EXPECT_EQ(stored.value(QStringLiteral("createdAt")).toString(), u"2024-05-01T10:00:00.000");
    QVariantMap read = stored;
    // The stored map has no usable id, so the document's own is put in before reading.
    read.insert(QStringLiteral("id"), QStringLiteral("doc-id"));
    const Comment back = Comment::fromJson(read);
    EXPECT_EQ(back.id, QStringLiteral("doc-id"));
    EXPECT_EQ(back.createdAt, fresh.createdAt);

    // 60,000,000 microseconds are one minute, so the edit is at 10:01.
    const utils::DateTime later = fresh.createdAt.addMicroseconds(60'000'000);
    // Only the fields named here change; those left out keep their values.
    const Comment edited = back.copyWith({ .updatedAt = later, .text = QStringLiteral("Edited") });
    EXPECT_EQ(edited.text, u"Edited");
    EXPECT_EQ(edited.updatedAt, later);
    EXPECT_EQ(edited.createdAt, back.createdAt); // its place in the list stays
    EXPECT_EQ(edited.id, back.id);
    // An id given as empty clears it, while an id left out, as in the edit above, keeps it. The
    // two cases must stay distinct.
    EXPECT_EQ(back.copyWith({ .id = std::optional<QString>() }).id, std::nullopt);

    // The counterpart for UTC: the "Z" and the three decimals survive reading and writing.
    EXPECT_EQ(Bin::fromJson(binMap()).toJson().value(QStringLiteral("createdAt")).toString(),
        u"2024-05-01T10:00:00.000Z");
}

TEST(BinRecordsTest, TextForms)
{
    // The text form differs from the stored one: a space stands where the "T" was, and lists are
    // in brackets, an empty one as [].
    EXPECT_EQ(Bin::fromJson(binMap()).toString(),
        u"Bin(id: b1, name: Selects, description: Day 1, thumbnailUrl: https://t, createdAt: "
        u"2024-05-01 10:00:00.000Z, createdBy: u1, owners: [u1], readers: [u1, u2], writers: [])");
    EXPECT_TRUE(
        MovieClip::fromJson(clipMap()).toString().startsWith(u"MovieClip(id: m1, binId: b1"));
    // The whole number 25 prints as 25.0, because the field is a double.
    EXPECT_TRUE(MovieClip::fromJson(clipMap()).toString().contains(u"playbackFrameRate: 25.0"));
    EXPECT_TRUE(
        Comment::fromJson(commentMap()).toString().startsWith(u"Comment(id: k1, clipId: m1"));
}

} // namespace
} // namespace kestrane::bins
