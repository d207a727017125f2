/*
 * Runs one verification attempt as a coroutine that meets its callbacks in a shared Interception
 * record. createMfaRequestInfo() subscribes to the foreground messages, sends the push token
 * through the API client and then waits for whichever comes first, the message or the timer. Both
 * callbacks record their outcome before calling wake(), which resumes the coroutine if it is
 * suspended. After that, the presence of the info alone decides between a proof and a
 * TimeoutException.
 */
#include "features/authentication/mfa/apple_app_verification.h"

#include "features/authentication/mfa/gcloud_api_client.h"
#include "http/json_object.h"

#include <QJsonObject>

#include <coroutine>
#include <memory>

namespace kestrane::authentication
{
namespace
{

constexpr int kDefaultTimeoutSeconds = 5;

// The first verification info among the foreground messages, from the moment of subscription.
struct Interception {
    // Set at most once, by the first message that carries both values.
    std::optional<AppVerificationInfo> info;
    bool timedOut = false;
    // Null unless the coroutine is suspended in WaitAwaiter.
    std::coroutine_handle<> waiting;
    async::Subscription subscription;
    async::TimerHandle timer;

    void wake()
    {
        timer.cancel();
        // The handle is cleared before the resume, so a second wake() finds nothing to resume;
        // resuming the same suspension twice would be undefined behaviour. With no coroutine
        // waiting, the recorded outcome is enough, as await_ready() reads it later.
        if (auto handle = std::exchange(waiting, nullptr))
            handle.resume();
    }
};

struct WaitAwaiter {
    std::shared_ptr<Interception> state;
    bool await_ready() const noexcept { return state->info.has_value() || state->timedOut; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiting = handle; }
    void await_resume() const noexcept { }
};

// The service sends the time as text: "30" gives 30, while a missing or null entry and a text such
// as "abc" give the default of 5. Any other JSON type, even the number 30, raises an error.
int waitingSeconds(const ApiResponse &response)
{
    QString text = QString::number(kDefaultTimeoutSeconds);
    if (response.body) {
        const QJsonValue value = response.body->value(QStringLiteral("suggestedTimeout"));
        if (value.isString())
            text = value.toString();
        else if (!value.isUndefined() && !value.isNull())
            throw std::runtime_error("\"suggestedTimeout\" is not a text");
    }
    bool ok = false;
    const int seconds = text.toInt(&ok);
    return ok ? seconds : kDefaultTimeoutSeconds;
}

} // namespace

AppleAppVerification::AppleAppVerification(
    GcloudApiClient &client, IMessagingClient &messaging, async::Clock *clock)
    : m_client(client)
    , m_messaging(messaging)
    , m_clock(clock)
{
}

std::optional<AppVerificationInfo> AppleAppVerification::extractAppVerificationInfo(
    const RemoteMessage &message)
{
    const auto entry = message.data.constFind(QStringLiteral("com.google.firebase.auth"));
    if (entry == message.data.constEnd())
        return std::nullopt;
    // The entry's value is itself a JSON text and needs a second parse. Broken JSON, or a receipt
    // or secret that is not a string, makes the message count as unrelated, and the listening goes
    // on.
    const std::optional<QJsonObject> object = http::jsonObjectOf(entry.value().toUtf8());
    if (!object)
        return std::nullopt;
    const QJsonValue receipt = object->value(QStringLiteral("receipt"));
    const QJsonValue secret = object->value(QStringLiteral("secret"));
    if (!receipt.isString() || !secret.isString())
        return std::nullopt;
    return AppVerificationInfo { receipt.toString(), secret.toString() };
}

QCoro::Task<StartMfaPhoneRequestInfo> AppleAppVerification::createMfaRequestInfo()
{
    // Listen first: the message may come before the verify request has been answered. The
    // listening outlives a time-out; a late message is taken and dropped.
    auto state = std::make_shared<Interception>();
    state->subscription = m_messaging.onMessage().listen([state](const RemoteMessage &message) {
        if (state->info)
            return;
        std::optional<AppVerificationInfo> info = extractAppVerificationInfo(message);
        if (!info)
            return;
        state->info = std::move(info);
        state->subscription.cancel();
        // Last on purpose: this may run the rest of the coroutine inside the handler, so the info
        // must be stored and the subscription ended by then.
        state->wake();
    });

    auto tokenTask = m_messaging.getAPNSToken();
    const std::optional<QString> token = co_await std::move(tokenTask);
    if (!token)
        throw std::runtime_error(
            "APNS Token was null. Possibly, it was unintendedly requested on Android.");

    auto verifying = m_client.verifyIosClient(*token);
    const ApiResponse response = co_await std::move(verifying);
    if (!response.success)
        throw std::runtime_error("Failed to verify iOS client");

    const int seconds = waitingSeconds(response);
    // The message may have arrived during the awaits above; then neither timer nor suspension is
    // needed.
    if (!state->info) {
        async::Clock &clock = m_clock ? *m_clock : async::defaultClock();
        // The state owns the timer handle, so a strong pointer in the timer's callback could keep
        // the state alive through itself.
        std::weak_ptr<Interception> weak = state;
        state->timer = clock.singleShot(async::Duration(std::chrono::seconds(seconds)), [weak] {
            if (auto s = weak.lock()) {
                s->timedOut = true;
                s->wake();
            }
        });
        co_await WaitAwaiter { state };
    }
    if (!state->info)
        throw TimeoutException(QStringLiteral(
            "The expected app verification notification wasn't received within time limit. "
            "Possibly, due to disabled background refresh in the user's device settings. Would "
            "require reCAPTCHA verification for MFA."));
    // The other two proof kinds stay unset, so addProofFields() takes its iOS branch.
    StartMfaPhoneRequestInfo proof;
    proof.iosReceipt = state->info->receipt;
    proof.iosSecret = state->info->secret;
    co_return proof;
}

} // namespace kestrane::authentication
