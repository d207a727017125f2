#pragma once
// The handle of a live listener: removing it (or dropping it) ends the listener.

#include "firebase/firestore/document_snapshot.h"
#include "firebase/firestore/firestore_exception.h"

#include <functional>
#include <memory>

namespace kestrane::firebase
{

using DocumentListener = std::function<void(const DocumentSnapshot &)>;
using QueryListener = std::function<void(const QuerySnapshot &)>;
using ErrorListener = std::function<void(const FirestoreException &)>;

namespace detail
{
class Listener;
}

class ListenerRegistration
{
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::shared_ptr<detail::Listener> listener);
    ~ListenerRegistration();
    ListenerRegistration(ListenerRegistration &&other) noexcept;
    ListenerRegistration &operator=(ListenerRegistration &&other) noexcept;
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;

    // Ends the listener: no callback runs after this returns. Safe to call from a callback.
    void remove();
    // True until remove() or until the listener ended with an error.
    bool isActive() const;

    // For tests and diagnostics: the listener itself.
    const std::shared_ptr<detail::Listener> &listener() const { return m_listener; }

private:
    std::shared_ptr<detail::Listener> m_listener;
};

} // namespace kestrane::firebase
