#pragma once
// The server function "create_support_ticket" that a support request is sent to.

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kestrane::firebase
{
class FirebaseFunctions;
}

namespace kestrane::help
{

inline constexpr const char *kCreateSupportTicket = "create_support_ticket";

class ISupportTicketSender
{
public:
    virtual ~ISupportTicketSender() = default;
    // Calls "create_support_ticket" with {"message", "logs"}; completes when the server answered,
    // whatever the answer holds (it is not used). A failed call throws the functions client's
    // error (an exception that is not a std::logic_error).
    virtual QCoro::Task<void> createSupportTicket(const QVariantMap &request) = 0;
};

// Sends through a named-function call of the cloud functions client (region "europe-west1",
// 60-second time-out): `call(name, arguments)` gives the function's answer, which is dropped.
class CallableSupportTicketSender : public ISupportTicketSender
{
public:
    using Call = std::function<QCoro::Task<QVariant>(const QString &name, const QVariantMap &)>;
    explicit CallableSupportTicketSender(Call call)
        : m_call(std::move(call))
    {
    }
    QCoro::Task<void> createSupportTicket(const QVariantMap &request) override;

private:
    Call m_call;
};

// The call of a named function through a server-functions client: the function's result as a
// variant. `functions` gives the client when a call is made.
CallableSupportTicketSender::Call functionsCall(
    std::function<firebase::FirebaseFunctions &()> functions);

// The sender of the running application: the default cloud app's functions of "europe-west1".
std::shared_ptr<ISupportTicketSender> cloudSupportTicketSender();

} // namespace kestrane::help
