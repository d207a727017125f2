/*
 * Ties a listener's life to one move-only handle: destroying or overwriting the handle stops the
 * listener, and an empty or moved-from handle does nothing.
 */
#include "firebase/firestore/listener_registration.h"

#include "firebase/firestore/internal/listener.h"

namespace kestrane::firebase
{

ListenerRegistration::ListenerRegistration(std::shared_ptr<detail::Listener> listener)
    : m_listener(std::move(listener))
{
}

ListenerRegistration::~ListenerRegistration()
{
    remove();
}

ListenerRegistration::ListenerRegistration(ListenerRegistration &&other) noexcept
    : m_listener(std::move(other.m_listener))
{
}

ListenerRegistration &ListenerRegistration::operator=(ListenerRegistration &&other) noexcept
{
    if (this != &other) {
        // Skipped on self-assignment, which would otherwise stop the listener being kept.
        remove();
        m_listener = std::move(other.m_listener);
    }
    return *this;
}

void ListenerRegistration::remove()
{
    // The member is null before stop() runs, so a repeated or re-entrant call finds nothing.
    if (auto l = std::move(m_listener))
        l->stop();
}

bool ListenerRegistration::isActive() const
{
    return m_listener && m_listener->isActive();
}

} // namespace kestrane::firebase
