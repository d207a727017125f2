#pragma once
// The live streams a fake repository hands out, one controller per key (a project id, a user id,
// a pair of them...), made on first use; the test feeds them.

#include "async/stream.h"

#include <QString>

#include <map>
#include <memory>

namespace kestrane::test_support
{

template <typename T, typename Key = QString> class StreamControllers
{
public:
    // The key's controller (made on first use).
    async::StreamController<T> &operator[](const Key &key)
    {
        auto &slot = m_controllers[key];
        if (!slot)
            slot = std::make_unique<async::StreamController<T>>();
        return *slot;
    }
    // The key's controller if one was made, else null.
    async::StreamController<T> *find(const Key &key) const
    {
        const auto it = m_controllers.find(key);
        return it == m_controllers.end() ? nullptr : it->second.get();
    }
    // How many of the controllers have a listener now.
    int listened() const
    {
        int n = 0;
        for (const auto &[key, c] : m_controllers)
            n += c->hasListener() ? 1 : 0;
        return n;
    }

private:
    std::map<Key, std::unique_ptr<async::StreamController<T>>> m_controllers;
};

} // namespace kestrane::test_support
