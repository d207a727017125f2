#pragma once
// The image file cache as the clips state holder's thumbnail warming sees it.

#include <QString>

#include <functional>
#include <optional>

namespace kestrane::browser
{

class IImageFileCache
{
public:
    virtual ~IImageFileCache() = default;
    // Whether the cards load the address through this cache as it is, without asking the object
    // storage for a download address first: only those are warmed.
    virtual bool fetchesDirectly(const QString &address) const = 0;
    // Fetches the address into the cache unless it is there already; `done` gets none on success,
    // else the error's text. `done` may run before precache returns; it does not run when the
    // cache goes away first.
    virtual void precache(
        const QString &address, std::function<void(std::optional<QString> error)> done)
        = 0;
};

} // namespace kestrane::browser
