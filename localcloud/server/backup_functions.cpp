/*
 * Answers the call "missing_files": which files of a project have too few backups, or backups in
 * too few places. It first checks that the caller is a member, then reads the project's settings,
 * destinations, ignored files and files, one after the other. Only destinations that pass the
 * checks on their last report and enabled state count towards a file's total. The data is only
 * read, and the answer is a list sorted by name.
 */
#include "backup_functions.h"

#include "documents.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace kestrane::cloud
{
namespace
{

using firebase::DocumentSnapshot;
using firebase::Firestore;
using firebase::QuerySnapshot;

constexpr qint64 kReportValiditySeconds = 31536000; // 365 days

// Matches by start or end of the name, with case respected: "rsync_log-1" and "clip.mhl" match,
// "old_rsync_log-1" does not. Such files are never listed as missing.
bool isAgentFile(const QString &name)
{
    for (const char *start : { "file_list-", "rsync_log-", "quorvane.toml", "fseventsd-" }) {
        if (name.startsWith(QLatin1String(start)))
            return true;
    }
    return name.endsWith(QLatin1String(".mhl")) || name.endsWith(QLatin1String(".pfncopy"));
}

// A floating-point value such as 3.0 does not qualify, so a setting stored that way gives way to
// its default.
bool isInteger(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int;
}

// Anything but text in ISO form gives an invalid time, which callers must check with isValid().
QDateTime timeOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? QDateTime::fromString(v.toString(), Qt::ISODateWithMs)
                                            : QDateTime();
}

// A level that is missing or no map reads as an empty map, so the lookup ends in the fallback.
// Stored integers are taken as they are: a minimum of 0 is always met.
qint64 configured(const QVariantMap &project, const char *key, qint64 fallback)
{
    const QVariant v = project.value(QStringLiteral("backupState"))
                           .toMap()
                           .value(QStringLiteral("backupConfig"))
                           .toMap()
                           .value(QLatin1String(key));
    return isInteger(v) ? v.toLongLong() : fallback;
}

QCoro::Task<QJsonValue> missingFiles(Firestore *db, CallContext call)
{
    const QString uid = call.requireUid();
    const QString projectId = call.text(QStringLiteral("projectId"));
    // The id becomes part of every path below, so text that cannot be a document id is stopped
    // before it is used.
    if (!firebase::isDocumentId(projectId))
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"projectId\" must name a project."));
    const QString base = QStringLiteral("projects/") + projectId;
    QCoro::Task<DocumentSnapshot> readingMember
        = db->document(base + QStringLiteral("/users/") + uid).get();
    // This comes before the other reads, so that someone outside the project learns nothing about
    // it.
    if (!(co_await std::move(readingMember)).exists())
        throw CallableError(QStringLiteral("PERMISSION_DENIED"),
            QStringLiteral("You are not a member of this project."));
    QCoro::Task<DocumentSnapshot> readingProject = db->document(base).get();
    const QVariantMap project = (co_await std::move(readingProject)).data();
    const qint64 minimalBackups = configured(project, "minimalBackupCount", 3);
    const qint64 minimalLocations = configured(project, "minimalLocationCount", 2);

    // Taken once, so that all reports and ignore periods are measured against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCoro::Task<QuerySnapshot> readingDestinations
        = db->collection(base + QStringLiteral("/backup_destinations")).get();
    const QuerySnapshot destinations = co_await std::move(readingDestinations);
    QHash<QString, QVariantMap> counting; // the destinations that count, by id
    for (const DocumentSnapshot &d : destinations.documents) {
        QVariantMap data = d.data();
        const QDateTime reported = timeOf(data.value(QStringLiteral("lastReport")));
        const QVariant enabled = data.value(QStringLiteral("enabled"));
        // A destination that has never reported does not count. A missing or null "enabled" means
        // enabled; only a value that reads as false switches it off.
        if (!reported.isValid() || (enabled.isValid() && !enabled.isNull() && !enabled.toBool()))
            continue;
        // A report exactly 31,536,000 seconds old has already expired.
        if (reported.secsTo(now) >= kReportValiditySeconds)
            continue;
        // The map is later copied into the answer, where the id tells the caller which destination
        // it is.
        data.insert(QStringLiteral("id"), d.id());
        counting.insert(d.id(), data);
    }

    QCoro::Task<QuerySnapshot> readingIgnored
        = db->collection(base + QStringLiteral("/backup_ignored")).get();
    const QuerySnapshot ignoredDocs = co_await std::move(readingIgnored);
    QSet<QString> ignored; // "name" + "\n" + size
    for (const DocumentSnapshot &d : ignoredDocs.documents) {
        const QVariantMap data = d.data();
        const QDateTime until = timeOf(data.value(QStringLiteral("ignoredUntil")));
        // An entry whose period has ended no longer hides its file. The line break keeps name and
        // size apart: without it "a1" with size 2 and "a" with size 12 would share a key.
        if (until.isValid() && until > now && isInteger(data.value(QStringLiteral("size"))))
            ignored.insert(data.value(QStringLiteral("name")).toString() + QLatin1Char('\n')
                + QString::number(data.value(QStringLiteral("size")).toLongLong()));
    }

    QCoro::Task<QuerySnapshot> readingFiles
        = db->collection(base + QStringLiteral("/backup_files")).get();
    const QuerySnapshot files = co_await std::move(readingFiles);
    QList<QJsonObject> lacking;
    for (const DocumentSnapshot &f : files.documents) {
        const QVariantMap data = f.data();
        const QVariant name = data.value(QStringLiteral("name"));
        const QVariant size = data.value(QStringLiteral("size"));
        const QVariant ids = data.value(QStringLiteral("backupIds"));
        // One unreadable document is logged and left out, so it does not make the whole answer
        // fail.
        if (name.typeId() != QMetaType::QString || !isInteger(size)
            || ids.typeId() != QMetaType::QVariantList) {
            qWarning("kestrane-cloud: missing_files left out the unreadable file %s of %s",
                qPrintable(f.id()), qPrintable(projectId));
            continue;
        }
        // The key must be put together just as for the ignored set, with the size in plain decimal
        // digits.
        if (isAgentFile(name.toString())
            || ignored.contains(name.toString() + QLatin1Char('\n') + size.toString()))
            continue;
        QJsonArray kept;
        QSet<QString> seen;
        QSet<QString> locations;
        for (const QVariant &id : ids.toList()) {
            const QString text = id.toString();
            // A destination listed twice counts once, and one that does not count is passed over.
            // The check also ensures that the lookup below finds an existing entry and adds none.
            if (seen.contains(text) || !counting.contains(text))
                continue;
            seen.insert(text);
            const QVariantMap &d = counting[text];
            kept.append(QJsonObject::fromVariantMap(d));
            const QString location = d.value(QStringLiteral("lastLocation"))
                                         .toMap()
                                         .value(QStringLiteral("name"))
                                         .toString();
            // A destination without a named location still counts as a backup, but not as a place.
            if (!location.isEmpty())
                locations.insert(location);
        }
        // Both minimums must be met. With the defaults of 3 and 2, three backups that are all in
        // "Office" are one place short, so the file is listed.
        if (kept.size() >= minimalBackups && locations.size() >= minimalLocations)
            continue;
        // "backupIds" repeats the stored list in full, while "backupDestinations" holds only those
        // that count, so the two may differ in length.
        lacking.append(QJsonObject { { QStringLiteral("name"), name.toString() },
            { QStringLiteral("size"), size.toLongLong() },
            { QStringLiteral("backupIds"), QJsonArray::fromVariantList(ids.toList()) },
            { QStringLiteral("backupDestinations"), kept } });
    }
    // Files of the same name keep the order in which they were read. Names compare by character
    // code, so "Z" comes before "a".
    std::stable_sort(
        lacking.begin(), lacking.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("name")).toString()
                < b.value(QStringLiteral("name")).toString();
        });
    QJsonArray answer;
    for (const QJsonObject &o : lacking)
        answer.append(o);
    co_return answer;
}

} // namespace

// The handler keeps a pointer to the database, which must therefore outlive the registered
// function.
void addBackupFunctions(Functions &functions, Firestore &db)
{
    functions.add(
        QStringLiteral("missing_files"), [db = &db](CallContext call) -> QCoro::Task<QJsonValue> {
            co_return co_await storeAnswer(missingFiles(db, std::move(call)));
        });
}

} // namespace kestrane::cloud
