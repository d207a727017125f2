#pragma once
// A state holder that follows one live subscription (a repository's stream, say): closing the
// holder cancels the subscription first, so that nothing arrives after the close.

#include "async/subscription.h"
#include "state/cubit.h"

#include <utility>

namespace kestrane::state
{

template <typename State> class SubscribedCubit : public Cubit<State>
{
public:
    using Cubit<State>::Cubit;
    ~SubscribedCubit() override { m_subscription.cancel(); }

    // Whether the subscription is live.
    bool subscribed() const { return m_subscription.isActive(); }

    // Cancels the subscription, then closes the holder.
    void close() override
    {
        if (this->isClosed())
            return;
        m_subscription.cancel();
        Cubit<State>::close();
    }

protected:
    // Follows `subscription` from now on; the one before is cancelled.
    void follow(async::Subscription subscription) { m_subscription = std::move(subscription); }
    // Cancels the subscription. A subclass whose listener reads its own members calls this in its
    // destructor: those members go before this base does.
    void unfollow() { m_subscription.cancel(); }

private:
    async::Subscription m_subscription;
};

} // namespace kestrane::state
