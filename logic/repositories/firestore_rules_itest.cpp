// The document store's rules (localcloud/firestore.rules) against the local stack, case by case:
// who writes (a member of a seeded project in one of its roles, or an outsider), which document,
// what, and whether the rules let it through. Every case starts from the same seeded project.

#include "async/stream.h"
#include "firebase/firestore/testing/stack_documents.h"
#include "firebase/firestore/write_batch.h"
#include "firebase/functions/firebase_functions.h"
#include "repositories/testing/cloud_test.h"
#include "repositories/testing/stack_account.h"

#include <QDate>

#include <functional>
#include <map>

namespace kestrane::repositories
{
namespace
{

using firebase::FieldValue;
using firebase::Firestore;
using firebase::FirestoreException;
using firebase::SetOption;

// How a write ended. Refused stands for PermissionDenied alone; the test stops on any other error
// instead of counting it as a refusal.
enum class Outcome { Allowed, Refused };

using Write = std::function<QCoro::Task<void>(Firestore)>;

// The people of the seeded project "p" (linked to a Silverstack project).
const QString kAdmin = QStringLiteral("alice"); // "admin" and every other right
// Holds a single right, so rows can demote or remove her while alice remains an administrator who
// carries out the change.
const QString kSecondAdmin = QStringLiteral("dora"); // "admin" alone
const QString kCommenter = QStringLiteral("carol"); // "comments"
const QString kMember = QStringLiteral("nina"); // no right at all
const QString kDataManager = QStringLiteral("tom"); // "transfers"
// Has a user record of his own outside the project, so what sets him apart from the others is the
// missing membership.
const QString kOutsider = QStringLiteral("olga"); // no member of the project

// One row of the table: a person, an attempted write and the expected answer. Rows are filled by
// position, so the order of the fields matters, and the optional prepare comes last so that a row
// can leave it out.
struct Case {
    QString who;
    // Printed in the trace and used for nothing else: the document that is written is the one
    // named in run. The label is also ambiguous for people, since "users/nina" labels the member
    // document of the project in some rows and the user record at the top level in another. Look
    // at the call to tell them apart.
    QString path;
    // Also a label. Changing it changes the message of a failing row but not what the row tries.
    QString write;
    // Receives the client as an argument, so the table can be built without any signed-in client,
    // and the same kind of closure serves as prepare with the owner's client.
    Write run;
    Outcome expected;
    // Run with the owner's credential after the seed, before the write (a script's change).
    Write prepare = {};
};

// The parameters of these coroutines are taken by value so that they live in the coroutine's
// frame. With references, a suspended write could outlast the temporaries it was called with.
// Merge leaves the fields that are not named alone, goes into nested maps, and creates the
// document when it is missing: rating the missing clip c9 therefore reaches the rules as the
// creation of a clip that has nothing but a rating.
QCoro::Task<void> mergeDocument(Firestore db, QString path, QVariantMap fields)
{
    co_await db.document(path).set(fields, SetOption::Merge);
}

// Writes the whole document: on an existing one, the fields that are not in the map are gone
// afterwards. The rows use it chiefly to create documents, such as clip c9 or job j2.
QCoro::Task<void> setDocument(Firestore db, QString path, QVariantMap fields)
{
    co_await db.document(path).set(fields);
}

// Works on existing documents and never creates one. Unlike a merge, it replaces the value of a
// named field as a whole, nested maps included, so a partial permissions map belongs in
// mergeDocument and not here.
QCoro::Task<void> updateDocument(Firestore db, QString path, QVariantMap fields)
{
    co_await db.document(path).update(fields);
}

// Deletes the one document; the collections below it stay. Removing clips/c1 leaves its comments
// behind, and removing the project leaves its member documents.
QCoro::Task<void> removeDocument(Firestore db, QString path)
{
    co_await db.document(path).remove();
}

// The client picks a fresh id, so the rules see a creation each time, and a row that uses this
// never hits a seeded document.
QCoro::Task<void> addDocument(Firestore db, QString collection, QVariantMap fields)
{
    co_await db.collection(collection).add(fields);
}

// One operation of a batch. The fields have a default so that a Remove step can be written with
// its path alone; commitSteps ignores them for that kind.
struct Step {
    enum Kind { Merge, Update, Remove } kind;
    QString path;
    QVariantMap fields = {};
};

// Commits the steps as one unit: if the rules refuse one of them, none takes effect. The rows on
// members depend on this. Merging dora's demotion alone is refused, and so is taking her off
// "admins" alone, while both in one batch are allowed. Splitting a batch into single writes would
// therefore turn an allowed row into a refused one.
QCoro::Task<void> commitSteps(Firestore db, QList<Step> steps)
{
    // Local to the coroutine, so it stays alive in the frame until the awaited commit has
    // finished.
    firebase::WriteBatch batch = db.batch();
    for (const Step &step : steps) {
        if (step.kind == Step::Merge)
            batch.set(db.document(step.path), step.fields, SetOption::Merge);
        else if (step.kind == Step::Update)
            batch.update(db.document(step.path), step.fields);
        else
            batch.remove(db.document(step.path));
    }
    co_await batch.commit();
}

// Describes a merge without starting it: the write begins when the closure is called with a
// client. The closure copies path and fields, so it stays valid after the locals of cases() are
// gone. It is a plain lambda that calls a coroutine function and not a coroutine itself; the
// arguments are thus copied into the frame, whereas a coroutine lambda would go on reading its
// captures from the closure object.
Write merged(QString path, QVariantMap fields)
{
    return [=](Firestore db) { return mergeDocument(db, path, fields); };
}
// The counterpart for a whole document. Use it where a row means to create something, since the
// map is then all that the rules find in the new document.
Write written(QString path, QVariantMap fields)
{
    return [=](Firestore db) { return setDocument(db, path, fields); };
}
// For changes of single fields of a document that exists, above all the array operations on the
// lists of the project.
Write updated(QString path, QVariantMap fields)
{
    return [=](Firestore db) { return updateDocument(db, path, fields); };
}
// Serves as the tested write and also as a prepare step: removing olga's record first makes the
// following write a creation instead of a change.
Write removed(QString path)
{
    return [=](Firestore db) { return removeDocument(db, path); };
}
// Takes the path of a collection, not of a document: "clips/c1/comments" and not
// "clips/c1/comments/own".
Write added(QString collection, QVariantMap fields)
{
    return [=](Firestore db) { return addDocument(db, collection, fields); };
}
// The list is copied into the closure with its field maps, so the row owns its steps.
Write batched(QList<Step> steps)
{
    return [=](Firestore db) { return commitSteps(db, steps); };
}

// Returns a copy of the map in which the changes win over equal keys. It is shallow: a nested map
// among the changes replaces the old one whole. The refusal rows rest on it, as
// with(clipComment("carol"), userId = "alice") keeps carol's names, e-mail and avatar and
// falsifies the one field, so a refusal can be put down to that field.
QVariantMap with(QVariantMap map, const QVariantMap &changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The opposite of with() for one key; a key that is not there is no error and gives an equal map.
// It makes the rows for incomplete data, such as a grade without "cdl" or a view without
// "loggedAt".
QVariantMap without(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

// A valid QVariant that holds nullptr, in contrast to QVariant(), which is invalid and holds
// nothing. The comments use it for an "id" that is present but not yet known.
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

// Builds a full permissions map: the eleven names start as false and the held ones are then set to
// true, so a right that is not held is present as false and not missing. permissions({ "admin" })
// has one true and ten false. The order of the two loops matters, as the reverse would clear the
// held rights again. A misspelt name is not caught; it becomes a twelfth key.
QVariantMap permissions(std::initializer_list<const char *> held)
{
    QVariantMap map;
    for (const char *name : { "user", "dailies", "admin", "advancedVideoOptions", "uncircled",
             "metadata", "comments", "hiddenTag", "hideWatermark", "transfers", "download" })
        map.insert(QLatin1String(name), false);
    for (const char *name : held)
        map.insert(QLatin1String(name), true);
    return map;
}

// The personal data of a person, derived from the uid: "carol" gives the first name "Carol", the
// last name "Lee", and an e-mail and avatar that contain "carol". seed() stores the same data that
// the comments below carry, so an unchanged comment agrees with its author's record. The last name
// is shared by all, so a row that falsifies it needs another one, such as "Boss".
QVariantMap userRecord(const QString &uid)
{
    QString first = uid;
    // Needs a uid of at least one character.
    first[0] = first[0].toUpper();
    return { { QStringLiteral("firstName"), first },
        { QStringLiteral("lastName"), QStringLiteral("Lee") },
        { QStringLiteral("email"), uid + QStringLiteral("@example.com") },
        { QStringLiteral("avatar"), QStringLiteral("https://avatars.example/") + uid } };
}

// A clip comment as the clip detail writes it for the user.
QVariantMap clipComment(const QString &uid, const QString &text = QStringLiteral("Nice take"))
{
    // The author's data and the comment's own keys in one flat map. The id is null because the
    // document does not have one before it is added. The text is a parameter for the rows that
    // edit a comment or leave its text empty.
    return with(userRecord(uid),
        { { QStringLiteral("id"), null() }, { QStringLiteral("userId"), uid },
            { QStringLiteral("date"), QStringLiteral("2026-03-01T10:00:00.000Z") },
            { QStringLiteral("text"), text } });
}

// A bin comment as the bin player writes it for the user.
QVariantMap binComment(const QString &uid)
{
    // Placed in bin b1, which carol may read and nina may not; the rows on bin comments turn on
    // that difference. Both times are texts without a zone, unlike the date of a clip comment.
    return with(userRecord(uid),
        { { QStringLiteral("id"), null() }, { QStringLiteral("clipId"), QStringLiteral("m1") },
            { QStringLiteral("userId"), uid }, { QStringLiteral("binId"), QStringLiteral("b1") },
            { QStringLiteral("createdAt"), QStringLiteral("2026-03-01T10:00:00.000") },
            { QStringLiteral("updatedAt"), QStringLiteral("2026-03-01T10:00:00.000") },
            { QStringLiteral("text"), QStringLiteral("Too dark") } });
}

// A clip as the Silverstack sync writes it.
QVariantMap syncedClip(const QString &name)
{
    // The name is also the document's id in an accepted write: syncedClip("c9") is allowed at
    // clips/c9, while syncedClip("c8") is refused there. Rating, h264 and note are left out on
    // purpose of the data, since the data manager is refused each of them. A key added here is
    // written by the rows that create a clip, so the rules must accept it from the sync.
    return { { QStringLiteral("name"), name },
        { QStringLiteral("uid"), QStringLiteral("U-") + name },
        { QStringLiteral("scene"), QStringLiteral("12") },
        { QStringLiteral("shot"), QStringLiteral("A") },
        { QStringLiteral("take"), QStringLiteral("3") }, { QStringLiteral("circled"), true },
        { QStringLiteral("hidden"), false }, { QStringLiteral("label"), QStringLiteral("red") },
        { QStringLiteral("ratingImported"), 3 }, { QStringLiteral("duration"), 12.5 },
        { QStringLiteral("fps"), 25.0 }, { QStringLiteral("date"), QStringLiteral("20260301") },
        { QStringLiteral("tags"), QVariantList { QStringLiteral("night") } },
        { QStringLiteral("timecode"), QStringLiteral("10:00:00:00") },
        { QStringLiteral("updatedAt"), QStringLiteral("2026-03-01T10:00:00.000Z") },
        { QStringLiteral("librarypath"), QStringLiteral("Library/Day 1/") },
        { QStringLiteral("thumbnailversion"), 2 }, { QStringLiteral("shootingDay"), QString() } };
}

// A complete grade that changes no colour: a value is multiplied by the slope, the offset is added
// and the result is raised to the power, so 0.5 gives (0.5 * 1 + 0) ^ 1 = 0.5. The rules are asked
// about the shape of the data, as the row without "cdl" shows.
QVariantMap grade()
{
    // Shared by power and slope, whose neutral value is 1; the neutral offset is 0 and is written
    // out below.
    const QVariantMap one { { QStringLiteral("r"), 1.0 }, { QStringLiteral("g"), 1.0 },
        { QStringLiteral("b"), 1.0 } };
    return { { QStringLiteral("sourceName"), QStringLiteral("Colour AI") },
        { QStringLiteral("lastChangedOn"), QStringLiteral("2026-03-01T10:00:00.000Z") },
        { QStringLiteral("lutURL"), QStringLiteral("https://storage.example/lut.cube") },
        { QStringLiteral("lutName"), QStringLiteral("lut") },
        { QStringLiteral("cdl"),
            QVariantMap { { QStringLiteral("offset"),
                              QVariantMap { { QStringLiteral("r"), 0.0 },
                                  { QStringLiteral("g"), 0.0 }, { QStringLiteral("b"), 0.0 } } },
                { QStringLiteral("power"), one }, { QStringLiteral("slope"), one },
                { QStringLiteral("saturation"), 1.0 } } } };
}

// A viewing record as the clip detail writes it, five seconds of a view begun a minute ago.
QVariantMap view(const QString &uid)
{
    // The valid base of the rows on viewing records. Its start is taken from the clock when
    // cases() builds the table, not when the row is written, so it grows older while the earlier
    // rows run. The rows at 23 hours (allowed) and 25 hours (refused) bracket the oldest accepted
    // start. The server fills in loggedAt when it commits; a time from the client, here an hour
    // ahead, is refused, and so is a missing one.
    return { { QStringLiteral("userId"), uid }, { QStringLiteral("clipId"), QStringLiteral("c1") },
        { QStringLiteral("startedAt"), QDateTime::currentDateTimeUtc().addSecs(-60) },
        { QStringLiteral("playedSeconds"), qint64(5) },
        { QStringLiteral("loggedAt"), QVariant::fromValue(FieldValue::serverTimestamp()) } };
}

// Adds the id to a list field unless it is already there, without reading the list first: [alice,
// dora] becomes [alice, dora, nina]. The trailing underscore is needed because union is a keyword.
QVariant union_(const QString &id)
{
    return QVariant::fromValue(FieldValue::arrayUnion({ id }));
}
// Takes the id out of a list field and leaves the others: [alice, dora] becomes [alice]. An id
// that is not in the list changes nothing.
QVariant removal(const QString &id)
{
    return QVariant::fromValue(FieldValue::arrayRemove({ id }));
}

const QString kProject = QStringLiteral("projects/p");
// Turns a path inside the project into a full one: "clips/c1" gives "projects/p/clips/c1". The
// argument has no leading slash. Documents outside the project, such as "companies/acme", must not
// go through it.
QString at(const QString &relative)
{
    return kProject + QLatin1Char('/') + relative;
}
// The member document inside the project, which holds the permissions. The record at "users/<uid>"
// on the top level is another document and holds the personal data alone, so a change of rights
// has to go here.
QString memberOf(const QString &uid)
{
    return kProject + QStringLiteral("/users/") + uid;
}

// Builds the whole table. The rows are independent, since the test seeds the project before each
// one, so they can be moved, added or removed freely; the order merely groups them by document. A
// person named in a new row must also have a client in the test's list.
std::vector<Case> cases()
{
    // Names one right and relies on being merged, so the other rights stay as they were. For dora
    // it leaves eleven rights that are false. Written without a merge it would drop the other ten
    // names.
    const QVariantMap demoted { { u"permissions"_qs, QVariantMap { { u"admin"_qs, false } } } };
    // The same for giving the right. Merging it is half of a promotion; the other half is the
    // entry in "admins", and the two must concern the same person: promoting nina while carol
    // enters the list is refused.
    const QVariantMap promoted { { u"permissions"_qs, QVariantMap { { u"admin"_qs, true } } } };
    // Differs from the h264 of the seeded clip, so the write is a real change. It is refused to
    // nina, carol, tom and even alice, who holds every right.
    const QString proxy = u"https://evil.example/x.mp4"_qs;
    // A time as a text, the form in which "deletedOn" marks the project as archived. Restoring
    // removes the field instead of emptying it.
    const QString archived = u"2026-03-02T00:00:00.000Z"_qs;
    // An allowed row vouches for the refused ones built on the same data. A view of 5 seconds by
    // nina is accepted, so the refusal of -5 seconds comes from the number and not from some other
    // flaw of the record. Keep such a pair when changing the base data: if the allowed row went,
    // the refused ones could pass for the wrong reason without anyone noticing.
    return {
        // Clips: the member without rights changes nothing of a clip.
        { kMember, u"clips/c1"_qs, u"un-hide (hidden false)"_qs,
            merged(at(u"clips/c1"_qs), { { u"hidden"_qs, false } }), Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"circle (circled true)"_qs,
            merged(at(u"clips/c1"_qs), { { u"circled"_qs, true } }), Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"rate 5"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 5 } }), Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"rename"_qs,
            merged(at(u"clips/c1"_qs), { { u"name"_qs, u"x"_qs } }), Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"note"_qs,
            merged(at(u"clips/c1"_qs), { { u"note"_qs, u"mine"_qs } }), Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"another proxy address (h264)"_qs,
            merged(at(u"clips/c1"_qs), { { u"h264"_qs, proxy } }), Outcome::Refused },
        { kMember, u"clips/c9"_qs, u"create a clip"_qs,
            written(at(u"clips/c9"_qs), syncedClip(u"c9"_qs)), Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"delete"_qs, removed(at(u"clips/c1"_qs)), Outcome::Refused },
        { kOutsider, u"clips/c1"_qs, u"rate"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 1 } }), Outcome::Refused },
        // ... but imports a colour grade, as every member's importer does.
        { kMember, u"clips/c1"_qs, u"a colour grade"_qs,
            merged(at(u"clips/c1"_qs), { { u"lastUpdatedColorCorrection"_qs, grade() } }),
            Outcome::Allowed },
        { kMember, u"clips/c1"_qs, u"a colour grade and hidden"_qs,
            merged(at(u"clips/c1"_qs),
                { { u"lastUpdatedColorCorrection"_qs, grade() }, { u"hidden"_qs, false } }),
            Outcome::Refused },
        { kMember, u"clips/c1"_qs, u"a grade without cdl"_qs,
            merged(at(u"clips/c1"_qs),
                { { u"lastUpdatedColorCorrection"_qs, without(grade(), u"cdl"_qs) } }),
            Outcome::Refused },
        // The right u"comments"_qs rates, and does nothing else to a clip.
        { kCommenter, u"clips/c1"_qs, u"rate 4"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 4 } }), Outcome::Allowed },
        { kCommenter, u"clips/c1"_qs, u"clear the rating (0)"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 0 } }), Outcome::Allowed },
        { kCommenter, u"clips/c1"_qs, u"rate 9"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 9 } }), Outcome::Refused },
        { kCommenter, u"clips/c1"_qs, u"rate 3.5"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 3.5 } }), Outcome::Refused },
        { kCommenter, u"clips/c1"_qs, u"rate and un-hide"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 4 }, { u"hidden"_qs, false } }),
            Outcome::Refused },
        { kCommenter, u"clips/c1"_qs, u"h264"_qs,
            merged(at(u"clips/c1"_qs), { { u"h264"_qs, proxy } }), Outcome::Refused },
        { kCommenter, u"clips/c9"_qs, u"rate a clip that does not exist"_qs,
            merged(at(u"clips/c9"_qs), { { u"rating"_qs, 4 } }), Outcome::Refused },
        // The sync (the data manager's u"transfers"_qs, or an administrator) writes Silverstack's
        // keys.
        { kDataManager, u"clips/c9"_qs, u"create a synced clip"_qs,
            written(at(u"clips/c9"_qs), syncedClip(u"c9"_qs)), Outcome::Allowed },
        { kDataManager, u"clips/c1"_qs, u"merge Silverstack's changes"_qs,
            merged(at(u"clips/c1"_qs),
                { { u"hidden"_qs, false }, { u"circled"_qs, true }, { u"scene"_qs, u"13"_qs },
                    { u"thumbnailversion"_qs, 3 } }),
            Outcome::Allowed },
        { kDataManager, u"clips/c1"_qs, u"h264"_qs,
            merged(at(u"clips/c1"_qs), { { u"h264"_qs, proxy } }), Outcome::Refused },
        { kDataManager, u"clips/c1"_qs, u"rating"_qs,
            merged(at(u"clips/c1"_qs), { { u"rating"_qs, 5 } }), Outcome::Refused },
        { kDataManager, u"clips/c1"_qs, u"note"_qs,
            merged(at(u"clips/c1"_qs), { { u"note"_qs, u"x"_qs } }), Outcome::Refused },
        { kDataManager, u"clips/c9"_qs, u"a clip whose name is not its id"_qs,
            written(at(u"clips/c9"_qs), syncedClip(u"c8"_qs)), Outcome::Refused },
        { kDataManager, u"clips/c1"_qs, u"hidden as a text"_qs,
            merged(at(u"clips/c1"_qs), { { u"hidden"_qs, u"no"_qs } }), Outcome::Refused },
        { kDataManager, u"clips/c1"_qs, u"delete (a clip gone from Silverstack)"_qs,
            removed(at(u"clips/c1"_qs)), Outcome::Allowed },
        { kAdmin, u"clips/c9"_qs, u"create a synced clip"_qs,
            written(at(u"clips/c9"_qs), syncedClip(u"c9"_qs)), Outcome::Allowed },
        { kAdmin, u"clips/c1"_qs, u"h264"_qs, merged(at(u"clips/c1"_qs), { { u"h264"_qs, proxy } }),
            Outcome::Refused },
        { kAdmin, u"clips/c1 + clips_basic/c1"_qs, u"delete the clip (batch)"_qs,
            batched({ { Step::Remove, at(u"clips/c1"_qs) },
                { Step::Remove, at(u"clips_basic/c1"_qs) } }),
            Outcome::Allowed },
        // u"clips_basic"_qs is the server's.
        { kMember, u"clips_basic/c1"_qs, u"un-hide"_qs,
            merged(at(u"clips_basic/c1"_qs), { { u"hidden"_qs, false } }), Outcome::Refused },
        { kAdmin, u"clips_basic/c1"_qs, u"un-hide"_qs,
            merged(at(u"clips_basic/c1"_qs), { { u"hidden"_qs, false } }), Outcome::Refused },
        { kDataManager, u"clips_basic/c1"_qs, u"un-hide"_qs,
            merged(at(u"clips_basic/c1"_qs), { { u"hidden"_qs, false } }), Outcome::Refused },
        { kMember, u"clips_basic/c1"_qs, u"delete"_qs, removed(at(u"clips_basic/c1"_qs)),
            Outcome::Refused },

        // Clip comments: the right u"comments"_qs, as oneself.
        { kCommenter, u"clips/c1/comments"_qs, u"add a comment as herself"_qs,
            added(at(u"clips/c1/comments"_qs), clipComment(kCommenter)), Outcome::Allowed },
        { kMember, u"clips/c1/comments"_qs, u"add a comment without the right"_qs,
            added(at(u"clips/c1/comments"_qs), clipComment(kMember)), Outcome::Refused },
        { kOutsider, u"clips/c1/comments"_qs, u"add a comment"_qs,
            added(at(u"clips/c1/comments"_qs), clipComment(kOutsider)), Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"as another (userId)"_qs,
            added(at(u"clips/c1/comments"_qs),
                with(clipComment(kCommenter), { { u"userId"_qs, kAdmin } })),
            Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"another firstName"_qs,
            added(at(u"clips/c1/comments"_qs),
                with(clipComment(kCommenter), { { u"firstName"_qs, u"Alice"_qs } })),
            Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"another lastName"_qs,
            added(at(u"clips/c1/comments"_qs),
                with(clipComment(kCommenter), { { u"lastName"_qs, u"Boss"_qs } })),
            Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"another email"_qs,
            added(at(u"clips/c1/comments"_qs),
                with(clipComment(kCommenter), { { u"email"_qs, u"alice@example.com"_qs } })),
            Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"another avatar"_qs,
            added(at(u"clips/c1/comments"_qs),
                with(clipComment(kCommenter),
                    { { u"avatar"_qs, u"https://evil.example/a.png"_qs } })),
            Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"a key of no comment"_qs,
            added(at(u"clips/c1/comments"_qs),
                with(clipComment(kCommenter), { { u"pinned"_qs, true } })),
            Outcome::Refused },
        { kCommenter, u"clips/c1/comments"_qs, u"an empty text"_qs,
            added(at(u"clips/c1/comments"_qs), clipComment(kCommenter, u""_qs)), Outcome::Refused },
        { kCommenter, u"clips/c1/comments/own"_qs, u"edit her own"_qs,
            merged(at(u"clips/c1/comments/own"_qs), clipComment(kCommenter, u"Better"_qs)),
            Outcome::Allowed },
        { kCommenter, u"clips/c1/comments/theirs"_qs, u"edit another's"_qs,
            merged(at(u"clips/c1/comments/theirs"_qs), clipComment(kCommenter)), Outcome::Refused },
        { kCommenter, u"clips/c1/comments/theirs"_qs, u"delete another's"_qs,
            removed(at(u"clips/c1/comments/theirs"_qs)), Outcome::Refused },
        { kCommenter, u"clips/c1/comments/own"_qs, u"delete her own"_qs,
            removed(at(u"clips/c1/comments/own"_qs)), Outcome::Allowed },
        { kMember, u"clips/c1/comments/old"_qs, u"delete her own after losing the right"_qs,
            removed(at(u"clips/c1/comments/old"_qs)), Outcome::Refused },

        // Bin comments: a reader of the bin, as oneself.
        { kCommenter, u"comments"_qs, u"comment on a bin she reads"_qs,
            added(at(u"comments"_qs), binComment(kCommenter)), Outcome::Allowed },
        { kMember, u"comments"_qs, u"comment on a bin she does not read"_qs,
            added(at(u"comments"_qs), binComment(kMember)), Outcome::Refused },
        { kCommenter, u"comments"_qs, u"another lastName"_qs,
            added(at(u"comments"_qs),
                with(binComment(kCommenter), { { u"lastName"_qs, u"Boss"_qs } })),
            Outcome::Refused },
        { kCommenter, u"comments"_qs, u"as another (userId)"_qs,
            added(at(u"comments"_qs), with(binComment(kCommenter), { { u"userId"_qs, kAdmin } })),
            Outcome::Refused },
        { kCommenter, u"comments/bc"_qs, u"edit her own"_qs,
            updated(at(u"comments/bc"_qs),
                with(binComment(kCommenter),
                    { { u"id"_qs, u"bc"_qs }, { u"text"_qs, u"Fine now"_qs } })),
            Outcome::Allowed },
        { kCommenter, u"comments/bc"_qs, u"move it to another bin"_qs,
            updated(at(u"comments/bc"_qs),
                with(
                    binComment(kCommenter), { { u"id"_qs, u"bc"_qs }, { u"binId"_qs, u"b2"_qs } })),
            Outcome::Refused },

        // Viewing records.
        { kMember, u"clipViews"_qs, u"five seconds of a view"_qs,
            added(at(u"clipViews"_qs), view(kMember)), Outcome::Allowed },
        { kOutsider, u"clipViews"_qs, u"five seconds of a view"_qs,
            added(at(u"clipViews"_qs), view(kOutsider)), Outcome::Refused },
        { kMember, u"clipViews"_qs, u"as another (userId)"_qs,
            added(at(u"clipViews"_qs), view(kAdmin)), Outcome::Refused },
        { kMember, u"clipViews"_qs, u"startedAt 9999-12-31"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember),
                    { { u"startedAt"_qs, QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC) } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"startedAt 0001-01-01"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember),
                    { { u"startedAt"_qs, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC) } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"startedAt 25 hours ago"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember),
                    { { u"startedAt"_qs, QDateTime::currentDateTimeUtc().addSecs(-25 * 3600) } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"startedAt 23 hours ago"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember),
                    { { u"startedAt"_qs, QDateTime::currentDateTimeUtc().addSecs(-23 * 3600) } })),
            Outcome::Allowed },
        { kMember, u"clipViews"_qs, u"startedAt a text"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember), { { u"startedAt"_qs, u"2026-03-01"_qs } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"playedSeconds 1e15"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember), { { u"playedSeconds"_qs, qint64(1000000000000000) } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"playedSeconds -5"_qs,
            added(
                at(u"clipViews"_qs), with(view(kMember), { { u"playedSeconds"_qs, qint64(-5) } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"a clip that does not exist"_qs,
            added(at(u"clipViews"_qs), with(view(kMember), { { u"clipId"_qs, u"c9"_qs } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"loggedAt of the client's clock"_qs,
            added(at(u"clipViews"_qs),
                with(view(kMember),
                    { { u"loggedAt"_qs, QDateTime::currentDateTimeUtc().addSecs(3600) } })),
            Outcome::Refused },
        { kMember, u"clipViews"_qs, u"without loggedAt"_qs,
            added(at(u"clipViews"_qs), without(view(kMember), u"loggedAt"_qs)), Outcome::Refused },
        { kMember, u"clipViews"_qs, u"a further key"_qs,
            added(at(u"clipViews"_qs), with(view(kMember), { { u"extra"_qs, 1 } })),
            Outcome::Refused },
        { kMember, u"clipViewsCache/cache"_qs, u"write the summary"_qs,
            written(at(u"clipViewsCache/cache"_qs), { { u"version"_qs, 0.1 } }), Outcome::Refused },

        // Members and the administrators' list change together.
        { kAdmin, u"users/dora + projects/p"_qs, u"demote dora, off admins (batch)"_qs,
            batched({ { Step::Merge, memberOf(kSecondAdmin), demoted },
                { Step::Update, kProject, { { u"admins"_qs, removal(kSecondAdmin) } } } }),
            Outcome::Allowed },
        { kAdmin, u"users/dora"_qs, u"demote dora alone"_qs,
            merged(memberOf(kSecondAdmin), demoted), Outcome::Refused },
        { kAdmin, u"projects/p"_qs, u"dora off admins alone"_qs,
            updated(kProject, { { u"admins"_qs, removal(kSecondAdmin) } }), Outcome::Refused },
        { kAdmin, u"projects/p"_qs, u"nina into admins alone"_qs,
            updated(kProject, { { u"admins"_qs, union_(kMember) } }), Outcome::Refused },
        { kAdmin, u"users/nina + projects/p"_qs, u"promote nina, into admins (batch)"_qs,
            batched({ { Step::Merge, memberOf(kMember), promoted },
                { Step::Update, kProject, { { u"admins"_qs, union_(kMember) } } } }),
            Outcome::Allowed },
        { kAdmin, u"users/nina + projects/p"_qs, u"promote nina, carol into admins"_qs,
            batched({ { Step::Merge, memberOf(kMember), promoted },
                { Step::Update, kProject, { { u"admins"_qs, union_(kCommenter) } } } }),
            Outcome::Refused },
        { kAdmin, u"users/dora"_qs, u"remove dora, admins left"_qs, removed(memberOf(kSecondAdmin)),
            Outcome::Refused },
        { kAdmin, u"users/dora + projects/p"_qs, u"remove dora from the project (batch)"_qs,
            batched({ { Step::Remove, memberOf(kSecondAdmin) },
                { Step::Update, kProject,
                    { { u"users"_qs, removal(kSecondAdmin) },
                        { u"admins"_qs, removal(kSecondAdmin) } } } }),
            Outcome::Allowed },
        { kAdmin, u"users/carol"_qs, u"take the right to comment"_qs,
            merged(memberOf(kCommenter),
                { { u"permissions"_qs, QVariantMap { { u"comments"_qs, false } } } }),
            Outcome::Allowed },
        { kMember, u"users/nina"_qs, u"give herself admin"_qs, merged(memberOf(kMember), promoted),
            Outcome::Refused },
        { kSecondAdmin, u"users/dora"_qs, u"give herself comments"_qs,
            merged(memberOf(kSecondAdmin),
                { { u"permissions"_qs, QVariantMap { { u"comments"_qs, true } } } }),
            Outcome::Refused },
        { kCommenter, u"users/nina"_qs, u"give comments"_qs,
            merged(memberOf(kMember),
                { { u"permissions"_qs, QVariantMap { { u"comments"_qs, true } } } }),
            Outcome::Refused },
        // A demoted or removed administrator whom a script left in u"admins"_qs is no
        // administrator.
        { kSecondAdmin, u"projects/p"_qs, u"archive after a demotion that left admins"_qs,
            merged(kProject, { { u"deletedOn"_qs, archived } }), Outcome::Refused,
            merged(memberOf(kSecondAdmin), demoted) },
        { kSecondAdmin, u"projects/p"_qs, u"delete after a demotion that left admins"_qs,
            removed(kProject), Outcome::Refused, merged(memberOf(kSecondAdmin), demoted) },
        { kSecondAdmin, u"projects/p"_qs, u"archive after a removal that left admins"_qs,
            merged(kProject, { { u"deletedOn"_qs, archived } }), Outcome::Refused,
            removed(memberOf(kSecondAdmin)) },

        // The project document.
        { kAdmin, u"projects/p"_qs, u"archive"_qs,
            merged(kProject, { { u"deletedOn"_qs, archived } }), Outcome::Allowed },
        { kAdmin, u"projects/p"_qs, u"restore"_qs,
            merged(
                kProject, { { u"deletedOn"_qs, QVariant::fromValue(FieldValue::deleteField()) } }),
            Outcome::Allowed },
        { kAdmin, u"projects/p"_qs, u"the settings"_qs,
            merged(kProject,
                { { u"name"_qs, u"Q"_qs }, { u"client"_qs, u"K"_qs }, { u"aspectRatio"_qs, 2.39 },
                    { u"addWatermark"_qs, true }, { u"mfaRequired"_qs, false } }),
            Outcome::Allowed },
        { kAdmin, u"projects/p"_qs, u"claim for a machine (silverstackLockToUuid)"_qs,
            merged(kProject, { { u"silverstackLockToUuid"_qs, u"UUID-2"_qs } }), Outcome::Allowed },
        { kAdmin, u"projects/p"_qs, u"delete"_qs, removed(kProject), Outcome::Allowed },
        { kAdmin, u"projects/p"_qs, u"the embedded company"_qs,
            merged(kProject, { { u"company"_qs, QVariantMap { { u"id"_qs, u"other"_qs } } } }),
            Outcome::Refused },
        { kAdmin, u"projects/p"_qs, u"someone into users"_qs,
            updated(kProject, { { u"users"_qs, union_(kOutsider) } }), Outcome::Refused },
        { kDataManager, u"projects/p"_qs, u"Silverstack's name and client"_qs,
            merged(kProject, { { u"name"_qs, u"Q"_qs }, { u"client"_qs, u"K"_qs } }),
            Outcome::Allowed },
        { kDataManager, u"projects/p"_qs, u"addWatermark"_qs,
            merged(kProject, { { u"addWatermark"_qs, false } }), Outcome::Refused },
        { kDataManager, u"projects/p"_qs, u"archive"_qs,
            merged(kProject, { { u"deletedOn"_qs, archived } }), Outcome::Refused },
        { kMember, u"projects/p"_qs, u"rename"_qs, merged(kProject, { { u"name"_qs, u"Q"_qs } }),
            Outcome::Refused },
        { kMember, u"projects/p"_qs, u"delete"_qs, removed(kProject), Outcome::Refused },
        { kOutsider, u"projects/p"_qs, u"rename"_qs, merged(kProject, { { u"name"_qs, u"Q"_qs } }),
            Outcome::Refused },

        // Jobs and transfers: the sync and the data manager's machines.
        { kDataManager, u"jobs/j2"_qs, u"a job's state"_qs,
            written(
                at(u"jobs/j2"_qs), { { u"name"_qs, u"Copy"_qs }, { u"stateidentifier"_qs, 3 } }),
            Outcome::Allowed },
        { kAdmin, u"jobs/j2"_qs, u"a job's state"_qs,
            written(at(u"jobs/j2"_qs), { { u"name"_qs, u"Copy"_qs } }), Outcome::Allowed },
        { kMember, u"jobs/j2"_qs, u"a job's state"_qs,
            written(at(u"jobs/j2"_qs), { { u"name"_qs, u"Copy"_qs } }), Outcome::Refused },
        { kDataManager, u"transfers/tom@M2"_qs, u"register his machine"_qs,
            written(at(u"transfers/tom@M2"_qs),
                { { u"userId"_qs, kDataManager }, { u"enabled"_qs, false } }),
            Outcome::Allowed },
        { kDataManager, u"transfers/tom@M1"_qs, u"switch his machine on"_qs,
            merged(at(u"transfers/tom@M1"_qs), { { u"enabled"_qs, true } }), Outcome::Refused },
        { kDataManager, u"transfers/alice@M1"_qs, u"register another's machine"_qs,
            written(at(u"transfers/alice@M1"_qs),
                { { u"userId"_qs, kDataManager }, { u"enabled"_qs, false } }),
            Outcome::Refused },
        { kAdmin, u"transfers/alice@M2"_qs, u"register her machine"_qs,
            written(at(u"transfers/alice@M2"_qs),
                { { u"userId"_qs, kAdmin }, { u"enabled"_qs, false } }),
            Outcome::Allowed },
        { kAdmin, u"transfers/tom@M1"_qs, u"switch a machine on"_qs,
            merged(at(u"transfers/tom@M1"_qs), { { u"enabled"_qs, true } }), Outcome::Allowed },
        { kDataManager, u"transfers/all/files/f1"_qs, u"a file of the list"_qs,
            written(at(u"transfers/all/files/f1"_qs), { { u"name"_qs, u"A001.mov"_qs } }),
            Outcome::Allowed },
        { kMember, u"transfers/all/files/f1"_qs, u"a file of the list"_qs,
            written(at(u"transfers/all/files/f1"_qs), { { u"name"_qs, u"A001.mov"_qs } }),
            Outcome::Refused },
        { kMember, u"transfers/nina@M1"_qs, u"register her machine"_qs,
            written(at(u"transfers/nina@M1"_qs),
                { { u"userId"_qs, kMember }, { u"enabled"_qs, false } }),
            Outcome::Refused },

        // What stayed refused.
        { kMember, u"apiTokens"_qs, u"add a token"_qs,
            added(at(u"apiTokens"_qs),
                { { u"token"_qs, u"t"_qs }, { u"readPermission"_qs, true },
                    { u"writePermission"_qs, true } }),
            Outcome::Refused },
        { kMember, u"backup_ignored/k"_qs, u"ignore a file"_qs,
            written(at(u"backup_ignored/k"_qs),
                { { u"name"_qs, u"a"_qs }, { u"size"_qs, 1 },
                    { u"ignoredUntil"_qs, u"2027-01-01"_qs }, { u"reason"_qs, u"r"_qs } }),
            Outcome::Refused },
        { kMember, u"backup_files/f"_qs, u"a backup report"_qs,
            written(at(u"backup_files/f"_qs), { { u"name"_qs, u"a"_qs } }), Outcome::Refused },
        { kMember, u"bins/b1"_qs, u"change a bin of another"_qs,
            merged(at(u"bins/b1"_qs), { { u"readers"_qs, QVariantList { kMember } } }),
            Outcome::Refused },
        { kMember, u"users/alice"_qs, u"another's user record"_qs,
            merged(u"users/alice"_qs, { { u"firstName"_qs, u"X"_qs } }), Outcome::Refused },
        { kMember, u"users/nina"_qs, u"her own companyId"_qs,
            merged(u"users/nina"_qs, { { u"companyId"_qs, u"acme"_qs } }), Outcome::Refused },
        { kCommenter, u"users/carol"_qs, u"alice's names and e-mail"_qs,
            merged(u"users/carol"_qs,
                { { u"firstName"_qs, u"Alice"_qs }, { u"lastName"_qs, u"Lee"_qs },
                    { u"email"_qs, u"alice@example.com"_qs } }),
            Outcome::Refused },
        { kOutsider, u"users/olga"_qs, u"a new record with alice's e-mail"_qs,
            written(u"users/olga"_qs,
                { { u"firstName"_qs, u"Alice"_qs }, { u"email"_qs, u"alice@example.com"_qs } }),
            Outcome::Refused, removed(u"users/olga"_qs) },
        { kOutsider, u"users/olga"_qs, u"a new record with her own e-mail"_qs,
            written(u"users/olga"_qs,
                { { u"firstName"_qs, u"Olga"_qs }, { u"email"_qs, u"olga@example.com"_qs } }),
            Outcome::Allowed, removed(u"users/olga"_qs) },
        { kCommenter, u"users/carol"_qs, u"her own names"_qs,
            merged(u"users/carol"_qs, { { u"firstName"_qs, u"Caroline"_qs } }), Outcome::Allowed },
        { kCommenter, u"users/carol"_qs, u"her own e-mail in capitals"_qs,
            merged(u"users/carol"_qs, { { u"email"_qs, u"Carol@Example.com"_qs } }),
            Outcome::Allowed },
        { kMember, u"companies/acme"_qs, u"a company"_qs,
            merged(u"companies/acme"_qs, { { u"name"_qs, u"X"_qs } }), Outcome::Refused },
    };
}

// Adds the seeded project to the cloud fixture. The seed is written through admin, the owner's
// client, while the tested writes go through clients signed in as one of the people.
class FirestoreRulesTest : public test_support::CloudTest
{
protected:
    // The project "p" as every case finds it.
    void seed()
    {
        // Must finish before the batch is written. The batch overwrites the documents it names but
        // leaves others alone, so what an allowed row created would survive. Tom's row creates
        // clip c9, for example; without the clearing, alice's later row that creates c9 would be a
        // change of an existing clip.
        wait(test_support::clearProjectDocuments(projectId));
        // One batch for the whole seed, so the project appears complete or not at all.
        firebase::WriteBatch batch = admin->batch();
        // Collects a document into the batch and sends nothing; the commit at the end does. Each
        // document is set whole, without a merge.
        const auto put = [&](const QString &path, const QVariantMap &data) {
            batch.set(admin->document(path), data);
        };
        // The five members. Olga is not among them, and the project's "users" list below is made
        // from this one list.
        const QStringList members { kAdmin, kSecondAdmin, kCommenter, kMember, kDataManager };
        // "admins" names alice and dora, the two who hold the right "admin" in their member
        // documents. The two places have to agree here, because the rows test what happens when a
        // write or a script changes one without the other. "mfaRequired" is false since the
        // sessions use no second factor; the test further down switches it on.
        put(kProject,
            { { QStringLiteral("name"), QStringLiteral("P") },
                { QStringLiteral("client"), QStringLiteral("C") },
                { QStringLiteral("users"), QVariantList(members.begin(), members.end()) },
                { QStringLiteral("admins"), QVariantList { kAdmin, kSecondAdmin } },
                { QStringLiteral("silverstackProjectId"), QStringLiteral("SS-1") },
                { QStringLiteral("silverstackLockToUuid"), QStringLiteral("UUID-1") },
                { QStringLiteral("company"),
                    QVariantMap { { QStringLiteral("id"), QStringLiteral("acme") } } },
                { QStringLiteral("mfaRequired"), false } });
        // Apart from alice, who has them all, and nina, who has none, each person holds exactly
        // one right. What carol or tom is allowed can therefore be traced to "comments" or
        // "transfers" and to no other right. Giving one of them a second right would blur that.
        const std::map<QString, QVariantMap> rights {
            { kAdmin,
                permissions(
                    { "user", "dailies", "admin", "advancedVideoOptions", "uncircled", "metadata",
                        "comments", "hiddenTag", "hideWatermark", "transfers", "download" }) },
            { kSecondAdmin, permissions({ "admin" }) }, { kCommenter, permissions({ "comments" }) },
            { kMember, permissions({}) }, { kDataManager, permissions({ "transfers" }) }
        };
        // Writes two documents per member: the one in the project, with the permissions, and the
        // record on the top level. Both carry the same personal data, so a comment made from
        // userRecord agrees with either.
        for (const auto &[uid, held] : rights) {
            put(memberOf(uid), with(userRecord(uid), { { QStringLiteral("permissions"), held } }));
            put(QStringLiteral("users/") + uid, userRecord(uid));
        }
        // Her record exists although she is no member. The rows that create it remove it first;
        // with the record in place they would test a change.
        put(QStringLiteral("users/") + kOutsider, userRecord(kOutsider));
        // Exists so that nina's attempt to rename the company is a change of a real document and
        // not the creation of one.
        put(QStringLiteral("companies/acme"),
            { { QStringLiteral("name"), QStringLiteral("Acme") } });
        // Overrides the sync's data where the rows need something to change: hidden is true so
        // that un-hiding is a change, and the rating is 2, which none of the rows writes. The h264
        // and the note are keys that the sync does not bring, so the attempts on them are changes
        // of existing values.
        const QVariantMap clip = with(syncedClip(QStringLiteral("c1")),
            { { QStringLiteral("hidden"), true }, { QStringLiteral("rating"), 2 },
                { QStringLiteral("h264"), QStringLiteral("https://proxy.example/c1.mp4") },
                { QStringLiteral("note"), QStringLiteral("from the video assistant") } });
        put(at(u"clips/c1"_qs), clip);
        // The smaller companion of clip c1. Un-hiding it is refused to nina, tom and alice alike;
        // the row that touches it with success is alice's batch that deletes it together with the
        // clip.
        put(at(u"clips_basic/c1"_qs),
            { { QStringLiteral("name"), QStringLiteral("c1") }, { QStringLiteral("hidden"), true },
                { QStringLiteral("hasVideo"), true } });
        // The three comments differ in their author. This one is carol's, who holds the right to
        // comment and so may edit and delete it.
        put(at(u"clips/c1/comments/own"_qs), clipComment(kCommenter));
        // Written by alice, so that carol, in spite of her right, meets a comment that is not
        // hers.
        put(at(u"clips/c1/comments/theirs"_qs), clipComment(kAdmin));
        // Written by nina, who has no right to comment: it stands for one made while she still had
        // it. She is refused its deletion although she is its author.
        put(at(u"clips/c1/comments/old"_qs), clipComment(kMember));
        // Alice made the bin and carol is its single reader. Nina appears in none of the lists,
        // which is why her comment on it and her attempt to make herself a reader are refused.
        put(at(u"bins/b1"_qs),
            { { QStringLiteral("name"), QStringLiteral("Selects") },
                { QStringLiteral("createdBy"), kAdmin },
                { QStringLiteral("readers"), QVariantList { kCommenter } },
                { QStringLiteral("owners"), QVariantList() },
                { QStringLiteral("writers"), QVariantList() } });
        // Carol reads this bin too. Moving her comment here is thus refused for the move itself
        // and not because she lacks access to the target.
        put(at(u"bins/b2"_qs),
            { { QStringLiteral("name"), QStringLiteral("Other") },
                { QStringLiteral("createdBy"), kAdmin },
                { QStringLiteral("readers"), QVariantList { kCommenter } },
                { QStringLiteral("owners"), QVariantList() },
                { QStringLiteral("writers"), QVariantList() } });
        // Carries its own document id, as the edit rows do. Those rows send the complete comment
        // again, so that the text, or the bin in the refused one, is what differs from the stored
        // state.
        put(at(u"comments/bc"_qs),
            with(binComment(kCommenter), { { QStringLiteral("id"), QStringLiteral("bc") } }));
        put(at(u"jobs/j1"_qs), { { QStringLiteral("name"), QStringLiteral("Copy") } });
        // Switched off, so that switching it on is a change: tom is refused it on his own machine,
        // and alice is allowed it. The id joins the owner's uid and a machine name with "@", and
        // registering "alice@M1" as tom is refused.
        put(at(u"transfers/tom@M1"_qs),
            { { QStringLiteral("userId"), kDataManager }, { QStringLiteral("enabled"), false } });
        // Waits for the commit, so that the tested write cannot reach the server ahead of the data
        // it is judged by.
        wait(batch.commit());
    }
};

// The word for the trace line of a row.
const char *outcomeName(Outcome outcome)
{
    return outcome == Outcome::Allowed ? "allowed" : "refused";
}

// Runs the table row by row: seed, optional script change, write, comparison. A wrong outcome is
// recorded and the loop goes on, so one run lists every row that differs.
TEST_F(FirestoreRulesTest, EveryRoleWritesWhatItsWorkNeedsAndNothingElse)
{
    // One client per person, made before the loop and used for all of that person's rows; seeding
    // replaces documents but not these sessions.
    std::map<QString, Firestore> clients;
    // Has to name each person who appears as who in the table: clients.at() throws
    // std::out_of_range for one that is missing.
    for (const QString &uid :
        { kAdmin, kSecondAdmin, kCommenter, kMember, kDataManager, kOutsider })
        clients.emplace(uid, as(uid));
    // The table is built once, and the temporary vector lives until the loop ends. The times
    // inside the viewing records are therefore those of the start of the loop.
    for (const Case &c : cases()) {
        // Added to each failure message in this round, for example "nina | clips/c1 | rate 5 |
        // expected refused"; the rows share the same assertions, so without it a failure would not
        // tell which row it belongs to.
        SCOPED_TRACE(QStringLiteral("%1 | %2 | %3 | expected %4")
                         .arg(c.who, c.path, c.write, QLatin1String(outcomeName(c.expected)))
                         .toStdString());
        // Needed in each round, because allowed writes really happen: after alice's row that
        // deletes the project, the next one would find no project at all.
        seed();
        // Comes after the seed, which would undo it, and runs with the owner's client, since it
        // makes states that the rules would not let a member make. An empty function counts as
        // false, so most rows skip this.
        if (c.prepare)
            wait(c.prepare(*admin));
        // Starts the write here, with the client of the row's person, and turns its end into a
        // code: Ok for success, otherwise the code of the error.
        const FirestoreException::Code code = errorOf(c.run(clients.at(c.who)));
        // Separates a refusal from a failure of another kind. If an unreachable server counted as
        // Refused, the refusal rows would pass without the rules having been asked. It is an
        // ASSERT and so ends the whole test, as the rows after it would most likely fail the same
        // way.
        ASSERT_TRUE(code == FirestoreException::Code::Ok
            || code == FirestoreException::Code::PermissionDenied)
            << "the write failed otherwise: " << int(code);
        EXPECT_EQ(
            code == FirestoreException::Code::Ok ? Outcome::Allowed : Outcome::Refused, c.expected);
    }
}

// A session that used no second factor writes nothing of a project that asks for one.
TEST_F(FirestoreRulesTest, ProjectsThatAskForASecondFactorRefuseTheSessionsWithout)
{
    seed();
    // Merged, so that the members, the administrators and the rest of the seed stay. A plain set
    // would leave a project without members, and the refusals below would then prove nothing about
    // the second factor.
    wait(admin->document(kProject).set(
        { { QStringLiteral("mfaRequired"), true } }, SetOption::Merge));
    // The same write that the table expects to be allowed for carol. The setting is the one thing
    // that differs, so the refusal comes from it.
    EXPECT_EQ(errorOf(as(kCommenter)
                          .document(at(u"clips/c1"_qs))
                          .set({ { QStringLiteral("rating"), 4 } }, SetOption::Merge)),
        FirestoreException::Code::PermissionDenied);
    // Also allowed in the table, as the comment that carol adds as herself.
    EXPECT_EQ(
        errorOf(
            as(kCommenter).collection(at(u"clips/c1/comments"_qs)).add(clipComment(kCommenter))),
        FirestoreException::Code::PermissionDenied);
    // The viewing record that nina may add while the project asks for no second factor.
    EXPECT_EQ(errorOf(as(kMember).collection(at(u"clipViews"_qs)).add(view(kMember))),
        FirestoreException::Code::PermissionDenied);
    // The data manager's machine goes on syncing.
    EXPECT_EQ(
        errorOf(as(kDataManager)
                    .document(at(u"clips/c1"_qs))
                    .set({ { QStringLiteral("scene"), QStringLiteral("14") } }, SetOption::Merge)),
        FirestoreException::Code::Ok);
}

// The server function "invite_user" on the shared stack: whoever left a demoted administrator in
// the project's "admins", that person invites nobody.
class InviteRightsItest : public test_support::StackDocumentsTest
{
};

// Invites twice with the same account and the same project. In between the permissions lose
// "admin" while the list "admins" keeps the account, so the second answer shows which of the two
// the function goes by.
TEST_F(InviteRightsItest, ADemotedAdministratorLeftInTheListInvitesNobody)
{
    // Ends here when the fixture has marked the test as skipped, before an account or a document
    // is made.
    if (IsSkipped())
        return;
    test_support::StackAccount alice;
    // Must come before the documents below, which are written with the uid of the new account.
    alice.signUp(QStringLiteral("rules-alice"));
    // A generated id, since other tests may use the shared stack: a fixed one could meet documents
    // of an earlier run.
    const QString project = firebase::generateDocumentId();
    const QString path = QStringLiteral("projects/") + project;
    // Puts the account into both lists. Later steps leave this document alone, so it remains in
    // "admins" to the end.
    test_support::runToEnd(
        admin->document(path).set({ { QStringLiteral("name"), QStringLiteral("P") },
            { QStringLiteral("users"), QVariantList { alice.uid } },
            { QStringLiteral("admins"), QVariantList { alice.uid } } }));
    // Completes a proper administrator: the list above and the right in the member document agree
    // at this point.
    test_support::runToEnd(
        admin->document(path + QStringLiteral("/users/") + alice.uid)
            .set({ { QStringLiteral("permissions"), permissions({ "admin" }) } }));
    // Makes the call as alice through her own functions client. The e-mail is the one thing that
    // varies. It refers to the locals above and is used only within this test.
    const auto invite = [&](const QString &email) {
        return alice.functions->call(QStringLiteral("invite_user"),
            { { QStringLiteral("projectId"), project },
                { QStringLiteral("userInfo"),
                    QVariantMap { { QStringLiteral("firstName"), QStringLiteral("Bob") },
                        { QStringLiteral("email"), email } } } });
    };
    // The control: it has to succeed, as an exception here would fail the test. It shows that the
    // account, the project and the data of the call are good, so the later refusal can be put down
    // to the lost right. Each invitation uses its own e-mail, so the second cannot fail because
    // the person has already been invited.
    test_support::runToEnd(
        invite(test_support::LocalStack::uniqueEmail(QStringLiteral("rules-bob"))));

    // A script takes the right and leaves the list.
    test_support::runToEnd(admin->document(path + QStringLiteral("/users/") + alice.uid)
                               .set({ { QStringLiteral("permissions"), permissions({}) } }));
    // Stays empty when the second invitation goes through, and an empty optional is not equal to
    // Refused, so an accepted invitation fails the test as well.
    std::optional<firebase::RemoteStatus> refusal;
    try {
        test_support::runToEnd(
            invite(test_support::LocalStack::uniqueEmail(QStringLiteral("rules-carl"))));
    } catch (const firebase::RemoteError &e) {
        // Keeps the status for the comparison below; an exception of another type is not caught
        // and fails the test by itself.
        refusal = e.status();
    }
    EXPECT_EQ(refusal, firebase::RemoteStatus::Refused);
}

} // namespace
} // namespace kestrane::repositories
