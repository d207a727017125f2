#pragma once
// The proof that a second-factor start request comes from the application: the client registers
// its push token with the identity service ("accounts:verifyIosClient"), the service pushes a
// silent message with a receipt and a secret to that token, and both go back in the start request.

#include "async/clock.h"
#include "features/authentication/messaging_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrane::authentication
{

class GcloudApiClient;

// The platform proof of a phone second-factor start; normally only one kind is set.
struct StartMfaPhoneRequestInfo {
    std::optional<QString> iosReceipt;
    std::optional<QString> iosSecret;
    std::optional<QString> recaptchaToken;
    std::optional<QString> safetyNetToken;
};

// The verification message did not come within the waiting time.
class TimeoutException : public std::runtime_error
{
public:
    explicit TimeoutException(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// What the verification message carries.
struct AppVerificationInfo {
    QString receipt;
    QString secret;
};

class AppleAppVerification
{
public:
    // One object per attempt. The clock runs the waiting time (the default clock when null).
    AppleAppVerification(
        GcloudApiClient &client, IMessagingClient &messaging, async::Clock *clock = nullptr);

    // iosReceipt and iosSecret set; raises std::runtime_error without a push token or when the
    // service refuses the verification, TimeoutException when no message comes in time, and the
    // transport error of the verify request unchanged.
    QCoro::Task<StartMfaPhoneRequestInfo> createMfaRequestInfo();

    // The receipt and secret of the data entry "com.google.firebase.auth"; none for any other
    // message.
    static std::optional<AppVerificationInfo> extractAppVerificationInfo(
        const RemoteMessage &message);

private:
    GcloudApiClient &m_client;
    IMessagingClient &m_messaging;
    async::Clock *m_clock;
};

} // namespace kestrane::authentication
