/*
 * Checks the translation of clip rows into documents, one row at a time, over a list of rows and
 * over chunks. The tests start from one good sample row and change, add or remove a few columns,
 * so that a difference in the result comes from those columns. Single rows go through
 * translateFromSilverstack, lists through processRawClips, and chunks through ClipTranslation,
 * where add() is called in row order before documents(). Rows left out and columns without numbers
 * are also checked through the log: a recorder is set up before the call whose warnings are
 * counted.
 */
#include "features/silverstack/silverstack_translate.h"

#include "features/projects/testing/project_samples.h"
#include "features/silverstack/time_stamp.h"

#include <gtest/gtest.h>

namespace kestrane::silverstack
{
namespace
{

using test_support::ScopedLogRecorder;

// A row of the clip query, as the database gives it, with some columns changed.
QVariantMap row(const QVariantMap &changes = {})
{
    // The values work together: 250 frames at 25 fps give a duration of 10.0, and start frame
    // 90000 at 25 fps is 3600 seconds, timecode 01:00:00:00. The tests count on them, so a changed
    // value here changes expectations further down.
    QVariantMap r = { { QStringLiteral("name"), QStringLiteral("A001C002_240103.mov") },
        { QStringLiteral("uid"), QStringLiteral("U-1") },
        { QStringLiteral("scene"), QStringLiteral("12") }, { QStringLiteral("circled"), qint64(1) },
        { QStringLiteral("label"), qint64(3) }, { QStringLiteral("ratingImported"), qint64(4) },
        { QStringLiteral("duration"), 250.0 }, { QStringLiteral("filesize"), qint64(1234) },
        { QStringLiteral("shootingdate"), 726'000'000.0 },
        { QStringLiteral("tags"), QStringLiteral("hidden,vfx") },
        { QStringLiteral("custom1"), QVariant() },
        { QStringLiteral("custom2"), QStringLiteral("c2") },
        { QStringLiteral("custom3"), QVariant() },
        { QStringLiteral("focallength"), QStringLiteral("35") },
        { QStringLiteral("description"), QVariant() },
        { QStringLiteral("startframe"), qint64(90'000) }, { QStringLiteral("fps"), 25.0 },
        { QStringLiteral("dropflag"), qint64(0) }, { QStringLiteral("updatedAt"), 726'100'000.5 },
        { QStringLiteral("librarypath"), QStringLiteral("Library/Day 1/") } };
    // Two kinds of nothing are kept apart. A nullptr variant (kMissing) takes the column out of
    // the row, while a plain QVariant() stays in it as a null value, as a query gives for an SQL
    // null.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().metaType().id() == QMetaType::Nullptr)
            r.remove(it.key());
        else
            r[it.key()] = it.value();
    }
    return r;
}

// Marks a column as missing in row().
const QVariant kMissing = QVariant::fromValue(nullptr);

// The rows of one query (one shared column list), from maps of the same keys.
sqlite::Rows queryRows(const QList<QVariantMap> &maps)
{
    // QMap gives keys() and values() in the same key order, so each value lands under its column.
    // The column list comes from the first map alone: a map with other keys would shift its values
    // to wrong columns. An empty list gives no rows.
    const auto columns = std::make_shared<const QStringList>(maps.value(0).keys());
    sqlite::Rows rows;
    for (const QVariantMap &map : maps)
        rows.append(sqlite::Row(columns, map.values()));
    return rows;
}

TEST(SilverstackTranslateTest, AWholeRow)
{
    const ClipDocument doc = translateFromSilverstack(row());
    EXPECT_EQ(doc.value(u"name"_qs), u"A001C002_240103"_qs);
    EXPECT_EQ(doc.value(u"uid"_qs), u"U-1"_qs);
    EXPECT_EQ(doc.value(u"circled"_qs), QVariant(true));
    EXPECT_EQ(doc.value(u"label"_qs), u"yellow"_qs);
    EXPECT_EQ(doc.value(u"ratingImported"_qs), QVariant(qint64(4)));
    EXPECT_EQ(doc.value(u"duration"_qs), QVariant(10.0));
    // The date depends on the time zone of the machine, so it is worked out and not written down:
    // 726000000 seconds after 2001-01-01 is 2024-01-03 18:40 UTC, which is already January 4 in
    // zones far enough east.
    EXPECT_EQ(doc.value(u"date"_qs), getDateFromMacOsTimestamp(726'000'000.0));
    EXPECT_FALSE(doc.contains(u"shootingdate"_qs));
    EXPECT_EQ(doc.value(u"tags"_qs), (QVariantList { u"hidden"_qs, u"vfx"_qs }));
    EXPECT_EQ(doc.value(u"hidden"_qs), QVariant(true));
    // The null became an empty text. A variant that is still null, or a key that is absent, would
    // not be equal to a QString.
    EXPECT_EQ(doc.value(u"custom1"_qs), QString());
    EXPECT_EQ(doc.value(u"custom2"_qs), u"c2"_qs);
    EXPECT_EQ(doc.value(u"focallength"_qs), QVariant(35.0)); // a number held as a text
    // value() also gives a null variant for an absent key, so the next check alone could not tell
    // a null that was kept from a column that was dropped.
    EXPECT_TRUE(doc.contains(u"description"_qs));
    EXPECT_TRUE(doc.value(u"description"_qs).isNull());
    EXPECT_EQ(doc.value(u"timecode"_qs), u"01:00:00:00"_qs);
    // 726100000.5 seconds after 2001-01-01 UTC are 8403 days, 80800 seconds and a half, which is
    // January 4, 2024 at 22:26:40.500.
    EXPECT_EQ(doc.value(u"updatedAt"_qs), u"2024-01-04T22:26:40.500Z"_qs);
    EXPECT_EQ(doc.value(u"librarypath"_qs), u"Library/Day 1/"_qs);
    EXPECT_EQ(doc.value(u"shootingDay"_qs), QString());
    EXPECT_EQ(doc.size(), row().size() + 3); // shootingdate became date; three added
}

TEST(SilverstackTranslateTest, ValuesThatChangeOneKey)
{
    // A missing frame rate has two outcomes: the timecode falls back to 25, but the duration
    // becomes 0.0 and not 250 / 25 = 10. In the drop frame case frame 1800 is the first of minute
    // one, where the numbers ;00 and ;01 are skipped, hence 00:01:00;02. The name cases show that
    // the last dot cuts even between digits ("Take_1.5" to "Take_1"), but not when it lies before
    // the last slash.
    struct Case {
        const char *name;
        QVariantMap changes;
        const char *key;
        QVariant expected;
    } const cases[] = {
        { "label 0", { { u"label"_qs, qint64(0) } }, "label", QString() },
        { "label 7", { { u"label"_qs, qint64(7) } }, "label", u"grey"_qs },
        { "not circled", { { u"circled"_qs, qint64(0) } }, "circled", false },
        { "circled null", { { u"circled"_qs, QVariant() } }, "circled", false },
        { "capital Hidden", { { u"tags"_qs, u"Hidden,vfx"_qs } }, "hidden", false },
        { "tags null", { { u"tags"_qs, QVariant() } }, "tags", QVariantList() },
        { "tags not trimmed", { { u"tags"_qs, u"a, b"_qs } }, "tags",
            QVariantList { u"a"_qs, u" b"_qs } },
        { "no tags column", { { u"tags"_qs, kMissing } }, "hidden", false },
        { "no fps: 25 frames a second", { { u"fps"_qs, QVariant() } }, "timecode",
            u"01:00:00:00"_qs },
        { "no fps: no duration", { { u"fps"_qs, QVariant() } }, "duration", 0.0 },
        { "fps 0", { { u"fps"_qs, 0.0 } }, "duration", 0.0 },
        { "duration null", { { u"duration"_qs, QVariant() } }, "duration", 0.0 },
        { "no start frame", { { u"startframe"_qs, QVariant() } }, "timecode", u"00:00:00:00"_qs },
        { "drop frame",
            { { u"dropflag"_qs, qint64(1) }, { u"fps"_qs, 29.97 },
                { u"startframe"_qs, qint64(1800) } },
            "timecode", u"00:01:00;02"_qs },
        { "shooting date null", { { u"shootingdate"_qs, QVariant() } }, "date", QString() },
        { "update time null", { { u"updatedAt"_qs, QVariant() } }, "updatedAt", QString() },
        { "whole update time", { { u"updatedAt"_qs, qint64(0) } }, "updatedAt",
            u"2001-01-01T00:00:00.000Z"_qs },
        { "no extension", { { u"name"_qs, u"A001C002"_qs } }, "name", u"A001C002"_qs },
        { "a dot between digits", { { u"name"_qs, u"Take_1.5"_qs } }, "name", u"Take_1"_qs },
        { "a dot in an earlier segment", { { u"name"_qs, u"a.b/clip"_qs } }, "name",
            u"a.b/clip"_qs },
        { "library path null", { { u"librarypath"_qs, QVariant() } }, "librarypath", QVariant() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClipDocument doc = translateFromSilverstack(row(c.changes));
        EXPECT_EQ(doc.value(QLatin1String(c.key)), c.expected)
            << doc.value(QLatin1String(c.key)).toString().toStdString();
    }
}

TEST(SilverstackTranslateTest, WithoutTheOptionalColumns)
{
    // A column that is absent is not the same as one that is null: null tags give an empty list
    // and a null custom1 gives "", but here no key may appear at all. Only "hidden" is still
    // written, as false.
    QVariantMap bare = row();
    for (const char *key : { "tags", "custom1", "custom2", "custom3", "focallength" })
        bare.remove(QLatin1String(key));
    const ClipDocument doc = translateFromSilverstack(bare);
    for (const char *key : { "tags", "custom1", "custom2", "custom3", "focallength" })
        EXPECT_FALSE(doc.contains(QLatin1String(key))) << key;
    EXPECT_EQ(doc.value(u"hidden"_qs), QVariant(false));
}

TEST(SilverstackTranslateTest, NumericColumnsAreWrittenAsNumbers)
{
    // An integer stays an integer (ASA 800), while a text in the same column becomes a real
    // (800.0). File size and rating turn texts into whole numbers, so "12.5" is dropped there
    // although it is a number. "inf" is dropped because it is not finite, and the bytes "180"
    // because they are not a text. A blank text keeps its key with a null value, unlike "clear",
    // which loses it.
    struct Case {
        const char *name;
        const char *column;
        QVariant value;
        QVariant expected; // kMissing: the key is left out
    } const cases[] = {
        { "shutter as a text", "shutter", u"180"_qs, 180.0 },
        { "focal length with blanks", "focallength", u" 35 "_qs, 35.0 },
        { "focus distance with a decimal point", "focusdistance", u"2.5"_qs, 2.5 },
        { "focus distance with a unit", "focusdistance", u"2.5m"_qs, kMissing },
        { "ASA as a whole number", "asa", qint64(800), QVariant(qint64(800)) },
        { "ASA as a text", "asa", u"800"_qs, 800.0 },
        { "sensor fps as a real", "sensorFps", 25.0, 25.0 },
        { "sensor fps as a text", "sensorFps", u"23.976"_qs, 23.976 },
        { "ND filter null", "ndfilter", QVariant(), QVariant() },
        { "ND filter blank", "ndfilter", u"  "_qs, QVariant() },
        { "ND filter as a word", "ndfilter", u"clear"_qs, kMissing },
        { "white point as a text", "whitepointkelvin", u"5600"_qs, 5600.0 },
        { "tint as a text", "whitepointccshift", u"-0.5"_qs, -0.5 },
        { "white point not finite", "whitepointkelvin", u"inf"_qs, kMissing },
        { "file size as a text", "filesize", u"1234"_qs, QVariant(qint64(1234)) },
        { "file size as a real text", "filesize", u"12.5"_qs, kMissing },
        { "rating as a text", "ratingImported", u"4"_qs, QVariant(qint64(4)) },
        { "shutter as bytes", "shutter", QByteArray("180"), kMissing },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString column = QLatin1String(c.column);
        const ClipDocument doc = translateFromSilverstack(row({ { column, c.value } }));
        // Tells kMissing from the expected null of the ND filter cases, whose key must be there.
        if (c.expected.metaType().id() == QMetaType::Nullptr) {
            EXPECT_FALSE(doc.contains(column)) << doc.value(column).toString().toStdString();
            continue;
        }
        ASSERT_TRUE(doc.contains(column));
        // The type is checked on its own because QVariant compares numbers across types: the
        // integer 800 and the real 800.0 count as equal.
        EXPECT_EQ(doc.value(column).metaType(), c.expected.metaType());
        EXPECT_EQ(doc.value(column), c.expected);
    }
}

TEST(SilverstackTranslateTest, AColumnOfNoNumbersIsReportedOncePerProject)
{
    ScopedLogRecorder logs;
    // Shared by both translations below, since it is this object that remembers which columns were
    // reported.
    const auto warnings = std::make_shared<NonNumberWarnings>(u"Feature"_qs);
    // Two queries of the same project, each with several clips of the same bad columns.
    for (int query = 0; query < 2; ++query) {
        QList<QVariantMap> maps;
        // The sample row has neither focusdistance nor shutter, so both are added to every map,
        // and the maps keep the same keys as queryRows needs.
        for (int i = 0; i < 3; ++i)
            maps.append(row({ { u"name"_qs, QStringLiteral("A%1.mov").arg(i) },
                { u"focusdistance"_qs, u"2.5m"_qs }, { u"shutter"_qs, u"open"_qs },
                { u"focallength"_qs, u"35"_qs } }));
        ClipTranslation translation({}, warnings);
        // The three clips are split two and one, so that both chunks meet the same bad columns and
        // the warnings must be merged across them.
        translation.add(queryRows(maps.mid(0, 2)));
        translation.add(queryRows(maps.mid(2)));
        const ClipDocuments docs = translation.documents();
        ASSERT_EQ(docs.size(), 3); // every clip is kept
        for (const ClipDocument &doc : docs) {
            EXPECT_FALSE(doc.contains(u"focusdistance"_qs));
            EXPECT_FALSE(doc.contains(u"shutter"_qs));
            EXPECT_EQ(doc.value(u"focallength"_qs), QVariant(35.0));
        }
    }
    // Two queries of three clips with two bad columns hold twelve bad values, but only two lines
    // may come out. They follow the column names in sorted order, focusdistance before shutter,
    // and quote the first clip in row order under its raw name, extension included.
    const QStringList lines
        = logs->messages(QStringLiteral("Silverstack Translate"), logging::Level::Warning);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.at(0).contains(u"Feature"_qs)) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).contains(u"focusdistance"_qs));
    EXPECT_TRUE(lines.at(0).contains(u"\"2.5m\" (clip A0.mov)"_qs)) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(u"shutter"_qs));

    // Another project warns on its own.
    ScopedLogRecorder other;
    // No reporter is handed over here, so the shutter column is warned about again although it was
    // reported above. The text "35" in focallength is a number and adds no second line.
    processRawClips({ row({ { u"shutter"_qs, u"open"_qs } }) });
    EXPECT_EQ(
        other->messages(QStringLiteral("Silverstack Translate"), logging::Level::Warning).size(),
        1);
}

TEST(SilverstackTranslateTest, BadRowsAreLoggedAndLeftOut)
{
    struct Case {
        const char *name;
        QVariantMap changes;
    } const cases[] = {
        { "null label", { { u"label"_qs, QVariant() } } },
        { "label 8", { { u"label"_qs, qint64(8) } } },
        { "name not a text", { { u"name"_qs, qint64(5) } } },
        { "real start frame", { { u"startframe"_qs, 2.5 } } },
        { "fps a text", { { u"fps"_qs, u"25"_qs } } },
        { "duration a text", { { u"duration"_qs, u"long"_qs } } },
        { "library path a number", { { u"librarypath"_qs, qint64(1) } } },
        { "shooting date out of range", { { u"shootingdate"_qs, 1e300 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogRecorder logs;
        // The bad row gets a name of its own, so that it would show up as B002 if it were kept.
        // The case that spoils the name itself must keep its number 5.
        QVariantMap badRow = row(c.changes);
        badRow[u"name"_qs] = c.changes.contains(u"name"_qs) ? c.changes.value(u"name"_qs)
                                                            : QVariant(u"B002.mov"_qs);
        // The bad row stands between two good ones: C003 in the result proves that the translation
        // went on after the failure.
        const ClipDocuments docs = processRawClips({ row({ { u"name"_qs, u"A001.mov"_qs } }),
            badRow, row({ { u"name"_qs, u"C003.mov"_qs } }) });
        EXPECT_EQ(docs.keys(), (QStringList { u"A001"_qs, u"C003"_qs }));
        const QStringList warnings
            = logs->messages(QStringLiteral("Silverstack Translate"), logging::Level::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().startsWith(u"Failed to parse {"_qs))
            << warnings.first().toStdString();
        EXPECT_TRUE(warnings.first().contains(u"}:\n"_qs));
        // The same row on its own throws: leaving a row out and logging it is the work of
        // processRawClips, not of the translation of one row.
        EXPECT_THROW(translateFromSilverstack(badRow), std::exception);
    }
}

TEST(SilverstackTranslateTest, NamesThatDifferOnlyInTheirExtensionGiveOneDocument)
{
    // Both names are cut to "A001", so the second document replaces the first, and the uid tells
    // which one stayed.
    const ClipDocuments docs
        = processRawClips({ row({ { u"name"_qs, u"A001.mov"_qs }, { u"uid"_qs, u"first"_qs } }),
            row({ { u"name"_qs, u"A001.mxf"_qs }, { u"uid"_qs, u"second"_qs } }) });
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.value(u"A001"_qs).value(u"uid"_qs), u"second"_qs);
}

TEST(SilverstackTranslateTest, RowsTranslatedInChunksGiveTheDocumentsOfAllTheRows)
{
    QList<QVariantMap> maps;
    for (int i = 0; i < 7; ++i)
        maps.append(
            row({ { u"name"_qs, QStringLiteral("A%1.mov").arg(i) }, { u"uid"_qs, u"first"_qs } }));
    // The null label makes this row fail. It stands fourth, so with chunks of one row it is a
    // chunk that yields no document, and with chunks of three it opens the second chunk.
    maps.insert(3, row({ { u"name"_qs, u"B.mov"_qs }, { u"label"_qs, QVariant() } }));
    // A name of the first rows again at the end: the later row wins across chunks.
    maps.append(row({ { u"name"_qs, u"A1.mxf"_qs }, { u"uid"_qs, u"later"_qs } }));
    const sqlite::Rows rows = queryRows(maps);
    // The nine rows give nine chunks of one, five of two with a short last one, three full ones of
    // three, eight rows plus one, or a single chunk. With eight, the repeated A1 is alone in the
    // last chunk.
    for (const qsizetype chunkRows : { 1, 2, 3, 8, 100 }) {
        SCOPED_TRACE(chunkRows);
        // Runs before the recorder is made, because it logs a warning for the bad row too, and
        // only the one from the chunks may be counted.
        const ClipDocuments whole = processRawClips(rows, { u"uid"_qs });
        ScopedLogRecorder logs;
        ClipTranslation translation({ u"uid"_qs });
        for (qsizetype begin = 0; begin < rows.size(); begin += chunkRows)
            translation.add(rows.mid(begin, chunkRows));
        const ClipDocuments docs = translation.documents();
        EXPECT_EQ(docs, whole);
        // Nine rows less the bad one and less the repeated A1 leave A0 to A6.
        EXPECT_EQ(docs.size(), 7);
        EXPECT_FALSE(docs.value(u"A1"_qs).contains(u"uid"_qs));
        // Logged when the chunks are joined.
        const QStringList warnings
            = logs->messages(QStringLiteral("Silverstack Translate"), logging::Level::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().startsWith(u"Failed to parse {"_qs));
    }
    // The runs above leave uid out, which is the column that tells the two A1 rows apart. This one
    // keeps it, to show that the last chunk wins over the first.
    ClipTranslation later;
    for (qsizetype begin = 0; begin < rows.size(); begin += 2)
        later.add(rows.mid(begin, 2));
    EXPECT_EQ(later.documents().value(u"A1"_qs).value(u"uid"_qs), u"later"_qs);
    // With no chunk added there is nothing to wait for, and the result is empty.
    EXPECT_TRUE(ClipTranslation().documents().isEmpty());
}

} // namespace
} // namespace kestrane::silverstack
