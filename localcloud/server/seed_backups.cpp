/*
 * Fills a caller's write batch with backup records for two projects, taken from a table of
 * destinations and a list of files. Nothing is sent here: the documents appear when the caller
 * commits the batch. Destination names link the two tables, and idOf turns each name into the id
 * shared by the destination's document, the files' backupIds and the list embedded in the backup
 * state. Times are counted back from the one `now` passed in, so the ages are the same whenever
 * the seed runs.
 */
#include "seed_backups.h"

#include "documents.h"

#include <QVariantList>

namespace kestrane::cloud
{
namespace
{

// Converts to UTC before formatting, so the text ends in "Z" whatever the zone of t: 12:00 at
// +02:00 gives 10:00:00.000Z.
QString isoText(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

struct SeedDestination {
    const char *name;
    const char *type;
    // Null for a destination without a place; destinationMap then leaves lastLocation out.
    const char *location;
    qint64 reportedHoursAgo;
    bool enabled;
};

// Two locations; the offsite destination reported more than a year ago and the cloud store is
// switched off, so neither counts.
const SeedDestination kDestinations[] = {
    { "MASTER-01", "MASTER", "Set", 2, true },
    { "SHUTTLE-07", "SHUTTLE", "Set", 30, true },
    { "LTO-A113", "LTO", "Vault", 50, true },
    { "OFFSITE-02", "OFFSITE", "Vault", 24 * 400, true },
    { "CLOUD-EU", "CLOUD", nullptr, 1, false },
};

struct SeedFile {
    const char *name;
    qint64 size;
    // Nothing checks these against kDestinations: a misspelt name would give an id without a
    // destination document. The list may be empty or hold a name twice.
    QStringList ids; // destination names
};

// "CLOUD-EU" becomes "Q0xPVUQtRVU=". The Base64 alphabet includes "/", which a Firestore document
// id may not contain; the names in kDestinations give none.
QString idOf(const QString &name)
{
    return QString::fromLatin1(name.toUtf8().toBase64());
}

// One map serves two places: entries embedded in a backup state carry their id (withId), while a
// destination's own document has it as its document name.
QVariantMap destinationMap(const SeedDestination &d, const QDateTime &now, bool withId)
{
    QVariantMap map { { QStringLiteral("name"), QLatin1String(d.name) },
        { QStringLiteral("backupType"), QLatin1String(d.type) },
        { QStringLiteral("lastReport"), isoText(now.addSecs(-d.reportedHoursAgo * 3600)) },
        { QStringLiteral("enabled"), d.enabled },
        { QStringLiteral("diskInfo"),
            QVariantMap { { QStringLiteral("free"), qint64(2'000'000'000'000) },
                { QStringLiteral("total"), qint64(8'000'000'000'000) },
                { QStringLiteral("used"), qint64(6'000'000'000'000) } } } };
    // Without this test a null location would be stored as a place with an empty name.
    if (d.location)
        map.insert(QStringLiteral("lastLocation"),
            QVariantMap { { QStringLiteral("name"), QLatin1String(d.location) } });
    if (withId)
        map.insert(QStringLiteral("id"), idOf(QLatin1String(d.name)));
    return map;
}

// The counts are stored as given and not checked against the destinations.
QVariantMap backupState(const QDateTime &checked, qint64 files, qint64 missing, qint64 bytes,
    const QVariantList &destinations)
{
    return { { QStringLiteral("lastChecked"), isoText(checked) },
        { QStringLiteral("totalFiles"), files }, { QStringLiteral("missingFiles"), missing },
        { QStringLiteral("totalBytes"), bytes },
        { QStringLiteral("backupDestinations"), destinations },
        { QStringLiteral("backupConfig"), QVariantMap {} } };
}

} // namespace

void addBackupSeed(firebase::Firestore &db, firebase::WriteBatch &batch,
    const firebase::DocumentReference &demoProject, const QString &uid, const QVariantMap &company,
    const QVariantMap &member, const QDateTime &now)
{
    // Keeps the order of kDestinations, on which mid(0, 3) below relies: it must yield MASTER-01,
    // SHUTTLE-07 and LTO-A113, which lie in "Set" and "Vault". The merge then leaves the demo
    // project's other fields alone.
    QVariantList stateDestinations;
    for (const SeedDestination &d : kDestinations)
        stateDestinations.append(destinationMap(d, now, true));

    // The demo project: every one of its four clips on three backups in two locations.
    batch.set(demoProject,
        QVariantMap { { QStringLiteral("backupState"),
            backupState(now.addSecs(-3 * 60), 4, 0, 4'800'006'000, stateDestinations.mid(0, 3)) } },
        firebase::SetOption::Merge);

    // The first two files have three backups in two places. The third has two, both in "Set"; the
    // fourth names three, but its offsite and cloud ones do not count. The interview lists
    // MASTER-01 twice, so counting entries instead of distinct ids would give three.
    const QList<SeedFile> files {
        { "A001C001_240501_R1AB.mov", 1'200'000'000,
            { QStringLiteral("MASTER-01"), QStringLiteral("SHUTTLE-07"),
                QStringLiteral("LTO-A113") } },
        { "A001C002_240501_R1AB.mov", 1'200'001'000,
            { QStringLiteral("MASTER-01"), QStringLiteral("SHUTTLE-07"),
                QStringLiteral("LTO-A113") } },
        { "A001C003_240501_R1AB.mov", 1'180'000'000,
            { QStringLiteral("MASTER-01"), QStringLiteral("SHUTTLE-07") } },
        { "B001C001_240501_R2CD.mov", 980'000'000,
            { QStringLiteral("MASTER-01"), QStringLiteral("OFFSITE-02"),
                QStringLiteral("CLOUD-EU") } },
        { "Sound/Day 1, Scene 4.wav", 52'400'000, { QStringLiteral("MASTER-01") } },
        { "Interview \"take 2\".mov", 3'400'000'000,
            { QStringLiteral("MASTER-01"), QStringLiteral("MASTER-01"),
                QStringLiteral("SHUTTLE-07") } },
        { "=Notes+Day1.txt", 2'048, {} },
        { "A001.mhl", 4'096, { QStringLiteral("MASTER-01") } },
    };
    const firebase::DocumentReference project
        = db.document(QStringLiteral("projects/") + kBackupDemoProjectId);
    // Needs 64 bits: the sizes add up to 8,012,407,144.
    qint64 bytes = 0;
    for (const SeedFile &f : files)
        bytes += f.size;
    // No merge here, so this replaces the whole document. The 7 and 5 in the state are literals
    // and do not follow a change to the files, as bytes does.
    batch.set(project,
        QVariantMap { { QStringLiteral("name"), QStringLiteral("Backup Demo") },
            { QStringLiteral("client"), QStringLiteral("Kestrane Pictures") },
            { QStringLiteral("aspectRatio"), 1.77778 },
            { QStringLiteral("createdOn"), isoText(now.addDays(-10)) },
            { QStringLiteral("users"), QVariantList() },
            { QStringLiteral("admins"), QVariantList { uid } },
            { QStringLiteral("permissions"), QVariantList() },
            { QStringLiteral("disabledDates"), QVariantList() },
            { QStringLiteral("addWatermark"), false }, { QStringLiteral("mfaRequired"), false },
            { QStringLiteral("company"), company },
            { QStringLiteral("backupState"),
                backupState(now.addSecs(-(2 * 3600 + 7 * 60)), 7, 5, bytes, stateDestinations) } });
    // Works on a copy, since the caller's member comes without permissions; here every known
    // permission is granted.
    QVariantMap admin = member;
    QVariantMap permissions;
    for (const QString &p : permissionNames())
        permissions.insert(p, true);
    admin.insert(QStringLiteral("permissions"), permissions);
    batch.set(project.collection(QStringLiteral("users")).document(uid), admin);
    for (const SeedDestination &d : kDestinations)
        batch.set(project.collection(QStringLiteral("backup_destinations"))
                      .document(idOf(QLatin1String(d.name))),
            destinationMap(d, now, false));
    int index = 0;
    for (const SeedFile &f : files) {
        // Duplicates and order survive the translation from names to ids. The numbering starts at
        // file-1 and is fixed, so the same list written again lands on the same documents.
        QStringList ids;
        for (const QString &name : f.ids)
            ids.append(idOf(name));
        batch.set(project.collection(QStringLiteral("backup_files"))
                      .document(QStringLiteral("file-%1").arg(++index)),
            QVariantMap { { QStringLiteral("name"), QString::fromUtf8(f.name) },
                { QStringLiteral("size"), f.size }, { QStringLiteral("backupIds"), ids } });
    }
}

} // namespace kestrane::cloud
