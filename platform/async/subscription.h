#pragma once
// A listener's hold on a stream (stream.h).

#include <functional>
#include <memory>

namespace kestrane::async
{

namespace detail
{
// Shared between a subscription and the source that delivers to it. The source stops delivering
// once `active` is false; cancelling runs `onCancel` once.
struct SubscriptionState {
    bool active = true;
    std::function<void()> onCancel;

    // The source ended the subscription (done): no cancel work is left to do.
    void finish()
    {
        active = false;
        onCancel = nullptr;
    }
};
} // namespace detail

// Move-only. Destroying or assigning over a subscription cancels it. cancel() may be called from
// inside any of the subscription's own callbacks; no event reaches the listener after it.
class [[nodiscard]] Subscription
{
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<detail::SubscriptionState> state)
        : m_state(std::move(state))
    {
    }
    Subscription(Subscription &&other) noexcept = default;
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        std::shared_ptr<detail::SubscriptionState> state = std::move(m_state);
        if (!state || !state->active)
            return;
        state->active = false;
        std::function<void()> onCancel = std::move(state->onCancel);
        state->onCancel = nullptr;
        if (onCancel)
            onCancel();
    }

    // True until cancelled or until the stream ended (done).
    bool isActive() const { return m_state && m_state->active; }

private:
    std::shared_ptr<detail::SubscriptionState> m_state;
};

} // namespace kestrane::async
