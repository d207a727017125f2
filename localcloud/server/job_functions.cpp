/*
 * Pushes a short message to the members of the projects whose name equals the message's title. One
 * registered coroutine works in two passes: it first gathers recipients from the projects where
 * the caller holds the right, then reads each recipient's user document and hands its tokens to
 * the relay. Nothing is sent until the first pass has ended and found a permitted project.
 */
#include "job_functions.h"

#include "firebase/firestore/firestore.h"

#include <QJsonObject>
#include <QSet>

namespace kestrane::cloud
{
namespace
{

using firebase::DocumentSnapshot;
using firebase::Firestore;
using firebase::Query;
using firebase::QuerySnapshot;

constexpr qsizetype kMaxTextLength = 1000;

// Throws on an empty text or one over the limit, so the caller can use the result unchecked. The
// length counts UTF-16 units, so an emoji outside the basic plane takes two of the 1000.
QString boundedText(const CallContext &call, const QString &key)
{
    const QString text = call.text(key);
    if (text.isEmpty() || text.size() > kMaxTextLength)
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"%1\" must be a text of 1 to %2 characters.")
                .arg(key)
                .arg(kMaxTextLength));
    return text;
}

// A missing map turns into an empty one on the way down, so absent permissions read as false.
bool holdsTransfers(const QVariantMap &member)
{
    return member.value(QStringLiteral("permissions"))
               .toMap()
               .value(QStringLiteral("transfers"))
               .toBool();
}

QCoro::Task<QJsonValue> sendNotification(Firestore *db, PushRelay *push, CallContext call)
{
    const QString uid = call.requireUid();
    const QString title = boundedText(call, QStringLiteral("title"));
    const QString body = boundedText(call, QStringLiteral("body"));

    QCoro::Task<QuerySnapshot> readingProjects
        = db->collection(QStringLiteral("projects"))
              .where(QStringLiteral("users"), Query::Operator::ArrayContains, uid)
              .get();
    const QuerySnapshot projects = co_await std::move(readingProjects);
    QSet<QString> recipients;
    bool allowed = false;
    for (const DocumentSnapshot &project : projects.documents) {
        // The query filters by membership alone; the name is matched here, and several projects
        // may share it.
        if (project.data().value(QStringLiteral("name")).toString() != title)
            continue;
        const QString base = QStringLiteral("projects/") + project.id();
        QCoro::Task<DocumentSnapshot> readingMember
            = db->document(base + QStringLiteral("/users/") + uid).get();
        const DocumentSnapshot member = co_await std::move(readingMember);
        if (!member.exists() || !holdsTransfers(member.data()))
            continue;
        allowed = true;
        QCoro::Task<QuerySnapshot> readingMembers
            = db->collection(base + QStringLiteral("/users")).get();
        const QuerySnapshot members = co_await std::move(readingMembers);
        // The set keeps a person once across projects: members {a, b} and {b, c} give three
        // recipients, not four.
        for (const DocumentSnapshot &m : members.documents)
            recipients.insert(m.id());
    }
    if (!allowed)
        throw CallableError(QStringLiteral("PERMISSION_DENIED"),
            QStringLiteral("You may not send notifications for this project."));

    const QJsonObject notification { { QStringLiteral("title"), title },
        { QStringLiteral("body"), body } };
    int sent = 0;
    for (const QString &recipient : std::as_const(recipients)) {
        QCoro::Task<DocumentSnapshot> readingUser
            = db->document(QStringLiteral("users/") + recipient).get();
        const DocumentSnapshot user = co_await std::move(readingUser);
        const QVariantMap tokens
            = user.data().value(QStringLiteral("notificationTokens")).toMap();
        for (const QVariant &token : tokens) {
            // Only a non-empty result counts, so the answer can be lower than the number of tokens
            // tried.
            if (!push->send(token.toString(), notification, notification).isEmpty())
                ++sent;
        }
    }
    co_return QJsonObject { { QStringLiteral("sent"), sent } };
}

} // namespace

void addJobFunctions(Functions &functions, firebase::Firestore &db, PushRelay &push)
{
    // The lambda keeps plain pointers, so db and push must outlive the registered function.
    functions.add(QStringLiteral("send_notification"), [db = &db, push = &push](CallContext call) {
        return sendNotification(db, push, std::move(call));
    });
}

} // namespace kestrane::cloud
