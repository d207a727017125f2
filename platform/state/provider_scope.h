#pragma once
// Lookup of services and state holders by type.
//
// A ProviderScope maps types to objects. An entry is one of
//   - an existing object (addInstance): it was made elsewhere; the scope only hands it out, and
//     disposes it only when a dispose function is given;
//   - a factory (addFactory): the scope makes the object, either at once (Creation::Eager) or at
//     its first lookup (Creation::Lazy), keeps it, and disposes it.
// get<T>() returns the object registered for exactly the type T (register an implementation under
// its interface type to look it up by the interface). A lookup of a type that no entry provides,
// here or in an outer scope, is a programming error: it throws ProviderNotFoundError naming the
// type.
//
// dispose() (also run by the destructor) disposes the objects that were made, in the reverse
// order of their making: each entry's own dispose function runs first, then the scope lets go of
// the object. Lazy entries that were never looked up are never made and never disposed.
//
// Scopes nest: an inner scope that has no entry for a type asks its outer scope. The outer scope
// must outlive the inner one. Factories receive the scope they were registered in, so they can
// look up what they need (also from the outer scopes).

#include "async/error_text.h"

#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kestrane::state
{

// A lookup that cannot be answered: a missing registration, a second registration of a type in
// one scope, a factory that needs itself, or a lookup in a disposed scope.
class ProviderError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class ProviderNotFoundError : public ProviderError
{
public:
    explicit ProviderNotFoundError(const QString &typeName)
        : ProviderError((QStringLiteral("No provider for type ") + typeName
            + QStringLiteral(" in this scope or its outer scopes"))
                            .toStdString())
        , m_typeName(typeName)
    {
    }
    const QString &typeName() const { return m_typeName; }

private:
    QString m_typeName;
};

enum class Creation { Lazy, Eager };

class ProviderScope
{
public:
    explicit ProviderScope(ProviderScope *outer = nullptr)
        : m_outer(outer)
    {
    }
    ~ProviderScope() { dispose(); }
    ProviderScope(const ProviderScope &) = delete;
    ProviderScope &operator=(const ProviderScope &) = delete;

    ProviderScope *outer() const { return m_outer; }

    // An object made elsewhere. With a dispose function it is disposed with the scope.
    template <typename T>
    void addInstance(std::shared_ptr<T> instance, std::function<void(T &)> dispose = {})
    {
        if (!instance)
            throw ProviderError("addInstance needs an object for type " + nameOf<T>());
        Entry &entry = newEntry<T>();
        entry.dispose = wrapDispose<T>(std::move(dispose));
        entry.object = std::move(instance);
        m_made.push_back(&entry);
    }

    // An object owned by someone else, who keeps it alive longer than the scope.
    template <typename T> void addInstance(T &instance, std::function<void(T &)> dispose = {})
    {
        addInstance<T>(std::shared_ptr<T>(std::shared_ptr<T>(), &instance), std::move(dispose));
    }

    // A factory: `factory()` or `factory(ProviderScope &)` returning std::shared_ptr<T> (or a
    // pointer convertible to it).
    template <typename T, typename Factory>
    void addFactory(
        Factory factory, std::function<void(T &)> dispose = {}, Creation creation = Creation::Lazy)
    {
        Entry &entry = newEntry<T>();
        entry.dispose = wrapDispose<T>(std::move(dispose));
        entry.factory = [this, factory = std::move(factory)]() mutable -> std::shared_ptr<void> {
            std::shared_ptr<T> made;
            if constexpr (std::is_invocable_v<Factory &, ProviderScope &>)
                made = std::shared_ptr<T>(factory(*this));
            else
                made = std::shared_ptr<T>(factory());
            if (!made)
                throw ProviderError("The factory for type " + nameOf<T>() + " made no object");
            return made;
        };
        if (creation == Creation::Eager)
            make(entry);
    }

    // The object for type T, made now if its entry is lazy and this is the first lookup.
    template <typename T> T &get() { return *getShared<T>(); }

    template <typename T> std::shared_ptr<T> getShared()
    {
        std::shared_ptr<T> found = find<T>();
        if (!found)
            throw ProviderNotFoundError(async::typeName<T>());
        return found;
    }

    // Like getShared, but null when no scope provides T.
    template <typename T> std::shared_ptr<T> find()
    {
        if (m_disposed)
            throw ProviderError("Lookup of type " + nameOf<T>() + " in a disposed scope");
        for (ProviderScope *scope = this; scope; scope = scope->m_outer) {
            auto it = scope->m_entries.find(std::type_index(typeid(T)));
            if (it != scope->m_entries.end())
                return std::static_pointer_cast<T>(scope->make(*it->second));
        }
        return nullptr;
    }

    // Whether T is provided here or by an outer scope.
    template <typename T> bool provides() const
    {
        for (const ProviderScope *scope = this; scope; scope = scope->m_outer) {
            if (scope->m_entries.count(std::type_index(typeid(T))))
                return true;
        }
        return false;
    }

    // Whether the object for T has been made by this scope (or added to it).
    template <typename T> bool isMade() const
    {
        auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second->object;
    }

    // Disposes what was made, newest first. Later calls do nothing.
    void dispose();

private:
    struct Entry {
        QString typeName;
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> factory;
        std::function<void(void *)> dispose;
        bool making = false;
    };

    template <typename T> static std::string nameOf() { return async::typeName<T>().toStdString(); }

    template <typename T>
    static std::function<void(void *)> wrapDispose(std::function<void(T &)> dispose)
    {
        if (!dispose)
            return {};
        return [dispose = std::move(dispose)](void *object) { dispose(*static_cast<T *>(object)); };
    }

    template <typename T> Entry &newEntry()
    {
        if (m_disposed)
            throw ProviderError("Registration of type " + nameOf<T>() + " in a disposed scope");
        auto [it, inserted] = m_entries.try_emplace(std::type_index(typeid(T)));
        if (!inserted)
            throw ProviderError("Type " + nameOf<T>() + " is already registered in this scope");
        it->second = std::make_unique<Entry>();
        it->second->typeName = async::typeName<T>();
        return *it->second;
    }

    const std::shared_ptr<void> &make(Entry &entry);

    ProviderScope *m_outer;
    bool m_disposed = false;
    std::unordered_map<std::type_index, std::unique_ptr<Entry>> m_entries;
    std::vector<Entry *> m_made; // in the order of making
};

} // namespace kestrane::state
