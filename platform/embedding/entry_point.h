#pragma once
// The logic's default entry point. The application library registers it once at load time with
// KESTRANE_DEFAULT_ENTRY_POINT; an EmbeddedView runs it after its plugins are registered. The
// program that hosts the view never calls the logic itself.

#include <functional>

namespace kestrane::embedding
{

class EmbeddedView;
using EntryPoint = std::function<void(EmbeddedView &view)>;

void setDefaultEntryPoint(EntryPoint entry);
const EntryPoint &defaultEntryPoint();

struct EntryPointRegistration {
    explicit EntryPointRegistration(EntryPoint entry) { setDefaultEntryPoint(std::move(entry)); }
};

} // namespace kestrane::embedding

#define KESTRANE_DEFAULT_ENTRY_POINT(fn)                                                           \
    static const ::kestrane::embedding::EntryPointRegistration kestraneDefaultEntryPoint_ { fn };
