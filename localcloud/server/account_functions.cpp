/*
 * Registers two callable functions on the given Functions object. One trades a verified ID token
 * for a custom token, the other writes a support ticket into the data folder. Both read their
 * arguments from the CallContext and refuse a call by throwing CallableError, before anything is
 * signed or written. The handlers hold references to the identity service, folder and clock, so
 * these must live as long as the registered functions.
 */
#include "account_functions.h"

#include "crypto.h"

namespace kestrane::cloud
{
namespace
{

// A ticket carries the tail of the program's log, at most 8,388,608 characters of it, and a
// message typed by hand.
constexpr qsizetype kMaxTicketLogs = 8388608;
constexpr qsizetype kMaxTicketMessage = 100000;
// The request of a full ticket: up to three bytes of UTF-8 per character, with room for escapes.
constexpr qint64 kMaxTicketRequest = 32 * 1024 * 1024;

// The limit itself is still accepted: a message of 100,000 passes and 100,001 throws.
// QString::size counts UTF-16 units, so a character outside the basic plane, such as an emoji,
// counts as two.
QString limitedText(const CallContext &call, const QString &key, qsizetype maxLength)
{
    const QString text = call.text(key);
    if (text.size() > maxLength)
        throw CallableError(QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("The argument \"%1\" may have at most %2 characters.")
                .arg(key)
                .arg(maxLength));
    return text;
}

} // namespace

void addAccountFunctions(Functions &functions, IdentityToolkit &identity, const DataFolder &folder,
    const ServerClock &clock)
{
    functions.add(QStringLiteral("get_custom_token"),
        [&identity](CallContext call) -> QCoro::Task<QJsonValue> {
            const QString idToken = call.text(QStringLiteral("idToken"));
            const auto verified = identity.verifyIdToken(idToken);
            // verifyIdToken gives either an error text or the claims, so the error has to be ruled
            // out before std::get reads the claims below.
            if (const QString *error = std::get_if<QString>(&verified))
                throw CallableError(QStringLiteral("UNAUTHENTICATED"),
                    QStringLiteral("The ID token is not valid: ") + *error);
            const QJsonObject claims = std::get<QJsonObject>(verified);
            const QJsonObject firebase = claims.value(QStringLiteral("firebase")).toObject();
            // A missing "firebase" claim reads as an empty object and ends here too. Without this
            // check a password-only sign-in could obtain a token that claims "mfa_used".
            if (firebase.value(QStringLiteral("sign_in_second_factor")).toString().isEmpty())
                throw CallableError(QStringLiteral("FAILED_PRECONDITION"),
                    QStringLiteral("The ID token does not come from a second-factor sign-in."));
            const QString uid = claims.value(QStringLiteral("sub")).toString();
            co_return QJsonObject { { QStringLiteral("token"),
                identity.tokens().customToken(uid, { { QStringLiteral("mfa_used"), true } }) } };
        });

    // The size limit for requests is passed with the handler. At three bytes per character, full
    // logs and a full message take 25,165,824 + 300,000 bytes, which leaves about 8 MB of the
    // 33,554,432 for escapes.
    functions.add(
        QStringLiteral("create_support_ticket"),
        [&folder, &clock, &identity](CallContext call) -> QCoro::Task<QJsonValue> {
            const QString uid = call.requireUid();
            const QString message = limitedText(call, QStringLiteral("message"), kMaxTicketMessage);
            const QString logs = limitedText(call, QStringLiteral("logs"), kMaxTicketLogs);
            // The pointer is null when no account has this uid; the ticket is then still kept,
            // with an empty address.
            const Account *account = identity.accounts().byId(uid);
            // The time in front makes the file names sort by age, and the random part keeps apart
            // tickets of the same second.
            const QString id
                = clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss-")) + randomId(8);
            folder.writeJson(QStringLiteral("support/") + id + QStringLiteral(".json"),
                { { QStringLiteral("id"), id }, { QStringLiteral("uid"), uid },
                    { QStringLiteral("email"), account ? account->email : QString() },
                    { QStringLiteral("createdAt"), clock.now().toString(Qt::ISODateWithMs) },
                    { QStringLiteral("message"), message }, { QStringLiteral("logs"), logs } },
                true);
            qInfo("kestrane-cloud: support ticket %s from %s (%lld characters of logs)",
                qPrintable(id), qPrintable(uid), static_cast<long long>(logs.size()));
            co_return QJsonValue(id);
        },
        kMaxTicketRequest);
}

} // namespace kestrane::cloud
