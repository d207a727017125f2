/*
 * Checks how backup configurations, destinations and states are read from maps, written back and
 * turned into text, and which input is refused. Two builders give valid maps, and the tests
 * replace or remove one key of them, so that a failure comes from that key alone. Refusals are
 * checked by the record and the key that the error names. Since destinations compare by identity,
 * two separate reads are never expected to be equal once a destination is in them.
 */
#include "features/vellix/backup_config.h"
#include "features/vellix/backup_destination.h"
#include "features/vellix/backup_state_model.h"

#include "utils/testing/record_testing.h"

#include <gtest/gtest.h>

namespace kestrane::vellix
{
namespace
{

using namespace std::chrono_literals;
using test_support::null;
using test_support::with;
using test_support::without;

// "enabled" is left out, so a plain read shows its default. The longitude is the integer 8 beside
// a latitude of 47.3, so a reader of reals has to take both kinds of number.
QVariantMap destinationMap()
{
    return { { QStringLiteral("id"), QStringLiteral("d1") },
        { QStringLiteral("name"), QStringLiteral("Shuttle 1") },
        { QStringLiteral("backupType"), QStringLiteral("SHUTTLE") },
        { QStringLiteral("lastReport"), QStringLiteral("2024-05-01T10:00:00.000Z") },
        { QStringLiteral("diskInfo"),
            QVariantMap { { QStringLiteral("free"), qint64(1) },
                { QStringLiteral("total"), qint64(3) }, { QStringLiteral("used"), qint64(2) } } },
        { QStringLiteral("lastLocation"),
            QVariantMap { { QStringLiteral("name"), QStringLiteral("Set") },
                { QStringLiteral("latitude"), 47.3 }, { QStringLiteral("longitude"), 8 } } } };
}

// Without an argument the state has no destinations, which lets two reads of it compare equal. The
// empty "backupConfig" is valid and gives the default rules; leaving the key out would fail.
QVariantMap stateMap(QVariantList destinations = {})
{
    return { { QStringLiteral("lastChecked"), QStringLiteral("2024-05-01T12:00:00.000Z") },
        { QStringLiteral("totalFiles"), qint64(10) }, { QStringLiteral("missingFiles"), qint64(2) },
        { QStringLiteral("totalBytes"), qint64(1'000'000) },
        { QStringLiteral("backupDestinations"), destinations },
        { QStringLiteral("backupConfig"), QVariantMap {} } };
}

TEST(BackupRecordsTest, AnEmptyConfigurationHasTheDefaults)
{
    // No key of the configuration is required, so an empty map reads without an error.
    const BackupConfig c = BackupConfig::fromJson({});
    EXPECT_EQ(c.minimalBackupCount, 3);
    EXPECT_EQ(c.minimalLocationCount, 2);
    EXPECT_EQ(c.validTimeDeltas.size(), 8);
    EXPECT_EQ(c.validTimeDeltas.value(BackupType::MASTER), 432000s);
    EXPECT_EQ(c.validTimeDeltas.value(BackupType::OFFSITE), 2592000s);
    EXPECT_EQ(c.validTimeDeltas.value(BackupType::LTO), 31536000s);
    EXPECT_EQ(c.validTimeDeltas.value(BackupType::UNKNOWN), 86400s);
}

TEST(BackupRecordsTest, AStoredAllowanceMapReplacesTheDefaults)
{
    const BackupConfig c
        = BackupConfig::fromJson({ { QStringLiteral("validTimeDeltas"),
                                       QVariantMap { { QStringLiteral("MASTER"), qint64(3600) } } },
            { QStringLiteral("minimalBackupCount"), 4 } });
    EXPECT_EQ(c.minimalBackupCount, 4);
    EXPECT_EQ(c.validTimeDeltas, (ValidTimeDeltas { { BackupType::MASTER, 3600s } }));
    // LTO has a default of 365 days, but the stored map names only MASTER, and nothing is filled
    // in from the defaults.
    EXPECT_FALSE(c.validTimeDeltas.contains(BackupType::LTO));
    // The writer adds no missing types either; otherwise reading the document back would give a
    // different configuration.
    EXPECT_EQ(c.toJson().value(QStringLiteral("validTimeDeltas")).toMap(),
        (QVariantMap { { QStringLiteral("MASTER"), qint64(3600) } }));
    EXPECT_TRUE(test_support::readsBack(BackupConfig::fromJson, c));
}

TEST(BackupRecordsTest, DurationsAreWholeSeconds)
{
    EXPECT_EQ(DurationConverter::toJson(90500ms), 90);
    // This tells cutting towards zero from rounding down, which would give -91.
    EXPECT_EQ(DurationConverter::toJson(-90500ms), -90);
    EXPECT_EQ(DurationConverter::fromJson(90), 90s);
}

TEST(BackupRecordsTest, ADestinationReads)
{
    const BackupDestination d = BackupDestination::fromJson(destinationMap());
    EXPECT_EQ(d.id(), u"d1");
    EXPECT_EQ(d.backupType(), BackupType::SHUTTLE);
    EXPECT_TRUE(d.enabled());
    ASSERT_TRUE(d.diskInfo());
    EXPECT_EQ(d.diskInfo()->total(), 3);
    EXPECT_EQ(d.diskInfo()->toString(), u"DiskInfo{free: 1, total: 3, used: 2}");
    ASSERT_TRUE(d.lastLocation());
    EXPECT_EQ(d.lastLocation()->name(), QStringLiteral("Set"));

    EXPECT_EQ(BackupDestination::fromJson(without(destinationMap(), "id")).id(), QString());
    // An unknown type is tolerated in a destination, whereas the same "TAPE" as a key of the
    // allowances makes the configuration fail, as a later test expects.
    EXPECT_EQ(
        BackupDestination::fromJson(with(destinationMap(), "backupType", QStringLiteral("TAPE")))
            .backupType(),
        BackupType::UNKNOWN);
    EXPECT_FALSE(BackupDestination::fromJson(with(destinationMap(), "enabled", false)).enabled());
    // A null counts as absent here, so the default of true applies; only an explicit false
    // switches the destination off.
    EXPECT_TRUE(BackupDestination::fromJson(with(destinationMap(), "enabled", null())).enabled());
}

TEST(BackupRecordsTest, EachFailingKeyIsNamed)
{
    const auto readDestination
        = [](const QVariantMap &m) { return BackupDestination::fromJson(m); };
    // Each entry has a label, the input, and the record and key that the error has to name. A
    // failure inside a nested map names the inner record: a bad latitude is reported for
    // "Location", not for "BackupDestination". The free space of 1.0 fails although it is a whole
    // number, because an integer field does not take a double.
    test_support::expectEachFails(readDestination,
        {
            { "no backup type", without(destinationMap(), "backupType"), "BackupDestination",
                "backupType" },
            { "no name", without(destinationMap(), "name"), "BackupDestination", "name" },
            { "no last report", without(destinationMap(), "lastReport"), "BackupDestination",
                "lastReport" },
            { "text as latitude",
                with(destinationMap(), "lastLocation",
                    QVariantMap { { QStringLiteral("latitude"), QStringLiteral("47.3") } }),
                "Location", "latitude" },
            { "double as free space",
                with(destinationMap(), "diskInfo",
                    QVariantMap { { QStringLiteral("free"), 1.0 }, { QStringLiteral("total"), 3 },
                        { QStringLiteral("used"), 2 } }),
                "DiskInfo", "free" },
            { "disk info without used",
                with(destinationMap(), "diskInfo",
                    QVariantMap { { QStringLiteral("free"), 1 }, { QStringLiteral("total"), 3 } }),
                "DiskInfo", "used" },
        });
    // The same holds one level further up, where a destination in the list is reported as
    // "BackupDestination". For the allowances the error names the field "validTimeDeltas", not the
    // entry "TAPE" or "LTO" inside it. The total of 1e6 fails for being a double, whatever its
    // value.
    test_support::expectEachFails(BackupStateModel::fromJson,
        {
            { "double as total bytes", with(stateMap(), "totalBytes", 1e6), "BackupStateModel",
                "totalBytes" },
            { "no total files", without(stateMap(), "totalFiles"), "BackupStateModel",
                "totalFiles" },
            { "no destinations", without(stateMap(), "backupDestinations"), "BackupStateModel",
                "backupDestinations" },
            { "no configuration", without(stateMap(), "backupConfig"), "BackupStateModel",
                "backupConfig" },
            { "unparsable check date", with(stateMap(), "lastChecked", QStringLiteral("yesterday")),
                "BackupStateModel", "lastChecked" },
            { "unknown allowance type",
                with(stateMap(), "backupConfig",
                    QVariantMap { { QStringLiteral("validTimeDeltas"),
                        QVariantMap { { QStringLiteral("TAPE"), 10 } } } }),
                "BackupConfig", "validTimeDeltas" },
            { "fractional allowance",
                with(stateMap(), "backupConfig",
                    QVariantMap { { QStringLiteral("validTimeDeltas"),
                        QVariantMap { { QStringLiteral("LTO"), 1.5 } } } }),
                "BackupConfig", "validTimeDeltas" },
            { "destination without type", stateMap({ without(destinationMap(), "backupType") }),
                "BackupDestination", "backupType" },
        });
}

TEST(BackupRecordsTest, DestinationsCompareByIdentity)
{
    const BackupDestination a = BackupDestination::fromJson(destinationMap());
    const BackupDestination again = BackupDestination::fromJson(destinationMap());
    // Both come from equal maps, yet each read makes a record of its own; only the copy below
    // shares its record with the first.
    EXPECT_NE(a, again);
    const BackupDestination copy = a;
    EXPECT_EQ(a, copy);

    // Backup states without destinations compare by value; with destinations only when they hold
    // the very same ones.
    EXPECT_TRUE(test_support::sameRecord(
        BackupStateModel::fromJson(stateMap()), BackupStateModel::fromJson(stateMap())));
    const BackupStateModel withDestination
        = BackupStateModel::fromJson(stateMap({ destinationMap() }));
    // The second state is read from an equal map but holds a new destination record, and that
    // alone makes the states differ.
    EXPECT_NE(withDestination, BackupStateModel::fromJson(stateMap({ destinationMap() })));
    // Copying the state copies its list, whose destinations still share their records, so the two
    // stay equal.
    const BackupStateModel shared = withDestination;
    EXPECT_EQ(withDestination, shared);
}

TEST(BackupRecordsTest, WritersAndTextForms)
{
    const BackupStateModel s = BackupStateModel::fromJson(stateMap({ destinationMap() }));
    const QVariantMap json = s.toJson();
    EXPECT_EQ(json.value(QStringLiteral("lastChecked")).toString(), u"2024-05-01T12:00:00.000Z");
    // value(0) gives an empty map if the list is empty, so a writer that loses the destinations
    // fails the checks below without a crash.
    const QVariantMap destination
        = json.value(QStringLiteral("backupDestinations")).toList().value(0).toMap();
    EXPECT_EQ(destination.value(QStringLiteral("backupType")).toString(), u"SHUTTLE");
    EXPECT_EQ(
        destination.value(QStringLiteral("lastLocation")).toMap().value(QStringLiteral("name")),
        QVariant(QStringLiteral("Set")));
    // The state read back holds new destination records and cannot equal the first one, so single
    // fields are compared.
    const BackupStateModel back = BackupStateModel::fromJson(json);
    EXPECT_EQ(back.totalBytes, 1'000'000);
    EXPECT_EQ(back.backupDestinations.at(0).name(), u"Shuttle 1");
    // The text form puts a space between date and time where the document has a "T".
    EXPECT_TRUE(s.toString().startsWith(u"BackupStateModel(lastChecked: 2024-05-01 12:00:00.000Z, "
                                        u"totalFiles: 10"));
    // The configuration was read from an empty map, so MASTER has its default of 432000 s, and
    // 432000 / 3600 = 120 hours.
    EXPECT_TRUE(s.backupConfig.toString().contains(u"BackupType.MASTER: 120:00:00.000000"));
    EXPECT_EQ(toString(BackupType::LTO), u"BackupType.LTO");
}

} // namespace
} // namespace kestrane::vellix
