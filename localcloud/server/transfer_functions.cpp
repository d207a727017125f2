/*
 * Registers a callable function that hands out signed, time-limited addresses in the second object
 * store. A call passes three stages in order: its arguments are checked, the caller's member
 * document is read for the permission "transfers", and then the address is signed for one HTTP
 * verb. Refusals leave as thrown errors, so an address is returned only when every check has
 * passed.
 */
#include "transfer_functions.h"

#include "documents.h"
#include "errors.h"
#include "log_text.h"

namespace kestrane::cloud
{
namespace
{

using firebase::DocumentSnapshot;
using firebase::Firestore;

constexpr int kAddressLifetimeSeconds = 3600;

CallableError invalid(const QString &message)
{
    return CallableError(QStringLiteral("INVALID_ARGUMENT"), message);
}

QCoro::Task<QJsonValue> zelvorn(Firestore *db, const ObjectStore *objects, CallContext call)
{
    const QString uid = call.requireUid();
    const QString projectId = call.text(QStringLiteral("projectId"));
    const QString fileName = call.text(QStringLiteral("fileName"));
    const QString method = call.text(QStringLiteral("method"));
    // The id becomes part of a document path and of an object key below; a slash in it would make
    // both point elsewhere.
    if (!firebase::isDocumentId(projectId))
        throw invalid(QStringLiteral("The argument \"projectId\" must name a project."));
    if (!isTransferFileName(fileName))
        throw invalid(QStringLiteral(
            "The argument \"fileName\" must be a relative path below the proxy folder."));
    // The address is signed for this verb, so one made for a download does not serve for an
    // upload.
    QByteArray verb;
    if (method == QStringLiteral("put_object"))
        verb = "PUT";
    else if (method == QStringLiteral("get_object"))
        verb = "GET";
    else
        throw invalid(QStringLiteral("The argument \"method\" must be put_object or get_object."));

    QCoro::Task<DocumentSnapshot> readingMember
        = db->document(QStringLiteral("projects/%1/users/%2").arg(projectId, uid)).get();
    const DocumentSnapshot member = co_await std::move(readingMember);
    const QVariant right = member.exists() ? member.data()
                                                 .value(QStringLiteral("permissions"))
                                                 .toMap()
                                                 .value(QStringLiteral("transfers"))
                                           : QVariant();
    // The type is tested too, because toBool would also turn the number 1 or the text "true" into
    // true. A missing member document gives an invalid value, which fails the same test.
    if (right.typeId() != QMetaType::Bool || !right.toBool())
        throw CallableError(QStringLiteral("PERMISSION_DENIED"),
            QStringLiteral("Transfers of this project need the permission \"transfers\"."));
    // Project "p1" and file "day1/A001.mov" give "transfers/p1/day1/A001.mov".
    const QString key = QStringLiteral("transfers/") + projectId + QLatin1Char('/') + fileName;
    co_return objects->signedUrl(verb, key, kAddressLifetimeSeconds).toString(QUrl::FullyEncoded);
}

} // namespace

bool isTransferFileName(const QString &fileName)
{
    // A backslash is refused here because the split below knows only "/": "a\..\b" would pass as
    // one harmless-looking segment.
    if (fileName.isEmpty() || fileName.toUtf8().size() > 900 || containsControlCharacter(fileName)
        || fileName.contains(QLatin1Char('\\')))
        return false;
    for (const QString &segment : fileName.split(QLatin1Char('/'))) {
        // An empty segment covers a leading, trailing or doubled slash: "/a", "a/" and "a//b" all
        // fail. Names such as "a..b" are fine, as only a whole segment of dots is a step upwards.
        if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral(".."))
            return false;
    }
    return true;
}

void addTransferFunctions(Functions &functions, Firestore &db, const ObjectStore &objects)
{
    // The closure keeps plain pointers, so the database and the object store must outlive the
    // registered function.
    functions.add(QStringLiteral("zelvorn"),
        [db = &db, objects = &objects](CallContext call) -> QCoro::Task<QJsonValue> {
            co_return co_await storeAnswer(zelvorn(db, objects, std::move(call)));
        });
}

} // namespace kestrane::cloud
