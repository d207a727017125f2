/*
 * Exercises the table-driven record functions on two small structs, one embedded in the other.
 * Part gets its members from the macros, while Sample has no members of its own and goes through
 * the free templates with kSampleFields. Between them the tables use required, defaulted,
 * uncompared, hidden and changeable fields. Each test starts from sampleMap(), alters a key or a
 * field, and checks the value, text, hash or error that results.
 */
#include "utils/record_fields.h"

#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::utils
{
namespace
{

using kestrane::test_support::null;
using kestrane::test_support::with;
using kestrane::test_support::without;

struct Part {
    qint64 size = 0;

    static Part fromJson(const QVariantMap &map);
    QVariantMap toJson() const;
    QString toString() const;
    // sameFields compares members with ==, so Sample's part and parts need this operator.
    bool operator==(const Part &) const = default;
};

// The default seed stands here because the definition from KESTRANE_RECORD_HASH has none.
size_t qHash(const Part &part, size_t seed = 0);

constexpr auto kPartFields = std::make_tuple(field("size", &Part::size, Required));

// Upper-case text, to see a codec's own text form and hash at work.
struct Shouted {
    static QString read(const QVariant &value) { return textValue(value); }
    static QVariant write(const QString &value) { return value; }
    static QString text(const QString &value) { return value.toUpper(); }
    // Labels "take" and "TAKE" hash alike yet compare unequal, since sameFields uses the member's
    // == and not the codec; a hash may collide that way.
    static size_t hash(const QString &value) { return qHash(value.toUpper()); }
};

struct Sample {
    QString id;
    double ratio = 1.5;
    std::optional<DateTime> seen; // carried only
    QString label;
    QString secret; // left out of the text form
    std::optional<Part> part;
    QList<Part> parts;

    struct Changes {
        std::optional<QString> label;
        // The outer optional says whether to change the field, the inner one is the new value, so
        // an outer value holding an empty inner one clears the date.
        std::optional<std::optional<DateTime>> seen;
    };
};

// Only seen and label are wrapped in changeable; copyWith passes over the others because they have
// no change member.
constexpr auto kSampleFields
    = std::make_tuple(field("id", &Sample::id, Required), field("ratio", &Sample::ratio),
        changeable(field("seen", &Sample::seen, NotCompared), &Sample::Changes::seen),
        changeable(field("label", &Sample::label, 0, Shouted {}), &Sample::Changes::label),
        field("secret", &Sample::secret, NotInText), field("part", &Sample::part),
        field("parts", &Sample::parts));

KESTRANE_RECORD_JSON(Part, kPartFields)
KESTRANE_RECORD_TEXT(Part, kPartFields, "Part(", ")")
KESTRANE_RECORD_HASH(Part, kPartFields)

Sample::Changes newLabel(const QString &label)
{
    // seen stays unset, so copyWith leaves the date as it was.
    Sample::Changes changes;
    changes.label = label;
    return changes;
}

Sample read(const QVariantMap &map)
{
    return readRecord<Sample>("Sample", map, kSampleFields);
}

QVariantMap sampleMap()
{
    // ratio and secret are left out, so reading falls back to the struct's initial values.
    return { { QStringLiteral("id"), QStringLiteral("s1") },
        { QStringLiteral("seen"), QStringLiteral("2024-05-01T10:00:00.000Z") },
        { QStringLiteral("label"), QStringLiteral("take") },
        { QStringLiteral("part"), QVariantMap { { QStringLiteral("size"), 3 } } },
        { QStringLiteral("parts"),
            QVariantList { QVariantMap { { QStringLiteral("size"), qint64(4) } } } } };
}

TEST(RecordFieldsTest, ReadsByTheReaderRules)
{
    const Sample s = read(sampleMap());
    EXPECT_EQ(s.id, u"s1");
    EXPECT_EQ(s.ratio, 1.5); // absent: the struct's default
    EXPECT_EQ(s.seen, DateTime::utc(2024, 5, 1, 10));
    EXPECT_EQ(s.part, Part { 3 });
    EXPECT_EQ(s.parts, (QList<Part> { Part { 4 } }));
    EXPECT_EQ(read(with(sampleMap(), "ratio", null())).ratio, 1.5);
    EXPECT_EQ(read(with(sampleMap(), "ratio", 2)).ratio, 2.0);
    EXPECT_FALSE(read(with(sampleMap(), "part", null())).part);

    // The last two texts of a row are the record and key blamed. A value that is no map fails in
    // Sample, before Part is read; a map with a bad or missing size fails in Part.
    kestrane::test_support::expectEachFails(read,
        {
            { "no id", without(sampleMap(), "id"), "Sample", "id" },
            { "null id", with(sampleMap(), "id", null()), "Sample", "id" },
            { "text as ratio", with(sampleMap(), "ratio", QStringLiteral("2")), "Sample", "ratio" },
            { "unparsable date", with(sampleMap(), "seen", QStringLiteral("yesterday")), "Sample",
                "seen" },
            { "text as part", with(sampleMap(), "part", QStringLiteral("p")), "Sample", "part" },
            { "part without size", with(sampleMap(), "part", QVariantMap {}), "Part", "size" },
            { "fractional size",
                with(sampleMap(), "part", QVariantMap { { QStringLiteral("size"), 1.5 } }), "Part",
                "size" },
            { "number among parts", with(sampleMap(), "parts", QVariantList { 1 }), "Sample",
                "parts" },
        });
    try {
        read(with(sampleMap(), "parts", QVariantList { QVariantMap {} }));
        ADD_FAILURE() << "the record was read";
    } catch (const RecordReadError &e) {
        // The error names the inner record, and the context holds the way to it from the outer
        // one.
        EXPECT_EQ(e.record(), u"Part");
        EXPECT_EQ(e.context(), QStringList { QStringLiteral("Sample.parts") });
    }
}

TEST(RecordFieldsTest, WritesEveryFieldAndReadsItBack)
{
    Sample s = read(sampleMap());
    // An empty optional must still be written: its key stays in the map with an invalid QVariant,
    // which reads back as absent.
    s.seen = std::nullopt;
    const QVariantMap json = writeFields(s, kSampleFields);
    EXPECT_EQ(json.size(), 7);
    EXPECT_TRUE(json.contains(QStringLiteral("seen")));
    EXPECT_FALSE(json.value(QStringLiteral("seen")).isValid());
    EXPECT_EQ(json.value(QStringLiteral("part")).toMap().value(QStringLiteral("size")), qint64(3));
    EXPECT_EQ(writeFields(read(sampleMap()), kSampleFields).value(QStringLiteral("seen")),
        QStringLiteral("2024-05-01T10:00:00.000Z"));
    const Sample back = read(json);
    EXPECT_TRUE(sameFields(back, s, kSampleFields));
    EXPECT_EQ(back.parts, s.parts);
}

TEST(RecordFieldsTest, TextEqualityHashAndCopy)
{
    const Sample s = read(with(sampleMap(), "secret", QStringLiteral("hidden")));
    // secret is missing through NotInText, label is upper-cased by Shouted::text, and seen appears
    // because NotCompared does not affect the text.
    EXPECT_EQ(fieldsText("Sample{", s, kSampleFields, "}"),
        u"Sample{id: s1, ratio: 1.5, seen: 2024-05-01 10:00:00.000Z, label: TAKE, "
        u"part: Part(size: 3), parts: [Part(size: 4)]}");

    // A field left out of equality changes neither equality nor hash; the others do.
    const Sample moved
        = copyWith(s, Sample::Changes { .label = std::nullopt, .seen = std::optional<DateTime>() },
            kSampleFields);
    EXPECT_EQ(moved.seen, std::nullopt);
    EXPECT_EQ(moved.label, s.label);
    EXPECT_TRUE(sameFields(s, moved, kSampleFields));
    EXPECT_EQ(hashOfFields(0, s, kSampleFields), hashOfFields(0, moved, kSampleFields));
    const Sample relabelled = copyWith(s, newLabel(QStringLiteral("Other")), kSampleFields);
    EXPECT_EQ(relabelled.label, u"Other");
    EXPECT_EQ(relabelled.seen, s.seen);
    EXPECT_FALSE(sameFields(s, relabelled, kSampleFields));
    EXPECT_NE(hashOfFields(0, s, kSampleFields), hashOfFields(0, relabelled, kSampleFields));
    // The codec's hash: labels that differ in case only hash alike.
    EXPECT_EQ(hashOfFields(
                  0, copyWith(s, newLabel(QStringLiteral("TAKE")), kSampleFields), kSampleFields),
        hashOfFields(0, s, kSampleFields));
}

} // namespace
} // namespace kestrane::utils
