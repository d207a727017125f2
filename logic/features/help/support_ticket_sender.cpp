/*
 * Sends support tickets by calling a named cloud function and dropping its answer.
 * cloudSupportTicketSender builds the chain: a sender holds the callable from functionsCall, which
 * looks up the client at each call, so creating the sender touches no client yet.
 */
#include "features/help/support_ticket_sender.h"

#include "firebase/functions/firebase_functions.h"

#include <QJsonObject>

namespace kestrane::help
{

QCoro::Task<void> CallableSupportTicketSender::createSupportTicket(const QVariantMap &request)
{
    // The copy lives in the coroutine frame, so the callable and its captures last until the
    // answer arrives, even if the sender is destroyed meanwhile.
    const Call call = m_call;
    // Any answer ends the request: the ticket's id that the server sends back is of no use here.
    co_await call(QString::fromLatin1(kCreateSupportTicket), request);
}

CallableSupportTicketSender::Call functionsCall(
    std::function<firebase::FirebaseFunctions &()> functions)
{
    return [functions = std::move(functions)](
               const QString &name, const QVariantMap &arguments) -> QCoro::Task<QVariant> {
        const firebase::HttpsCallable callable = functions().httpsCallable(name);
        const QJsonValue result = co_await callable.call(QJsonObject::fromVariantMap(arguments));
        co_return result.toVariant();
    };
}

std::shared_ptr<ISupportTicketSender> cloudSupportTicketSender()
{
    return std::make_shared<CallableSupportTicketSender>(
        functionsCall([]() -> firebase::FirebaseFunctions & {
            return firebase::FirebaseFunctions::instanceFor(QStringLiteral("europe-west1"));
        }));
}

} // namespace kestrane::help
