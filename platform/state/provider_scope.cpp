/*
 * Makes an entry's object on demand and keeps it until disposal. An entry joins the made list only
 * after its factory returns, so objects made during that factory stand before it. Walking the list
 * backwards therefore disposes an object before those it needed.
 */
#include "state/provider_scope.h"

#include "async/uncaught_error.h"

namespace kestrane::state
{

const std::shared_ptr<void> &ProviderScope::make(Entry &entry)
{
    if (entry.object)
        return entry.object;
    if (entry.making) {
        throw ProviderError("The factory for type " + entry.typeName.toStdString()
            + " needs an object of its own type");
    }
    entry.making = true;
    try {
        std::shared_ptr<void> made = entry.factory();
        entry.making = false;
        entry.object = std::move(made);
    } catch (...) {
        // Cleared so that a later lookup can run the factory again.
        entry.making = false;
        throw;
    }
    m_made.push_back(&entry);
    return entry.object;
}

void ProviderScope::dispose()
{
    if (m_disposed)
        return;
    // Set first, so a dispose function that looks something up here gets an error.
    m_disposed = true;
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
        Entry &entry = **it;
        if (entry.dispose && entry.object) {
            // One failing dispose function must not keep the others from running.
            async::invokeGuarded([&] { entry.dispose(entry.object.get()); });
        }
        entry.object.reset();
    }
    m_made.clear();
}

} // namespace kestrane::state
