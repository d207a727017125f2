#pragma once
// The entry point of the logic that an EmbeddedView runs after its host registered the plugins.
// The host program passes it to the view explicitly (the logic's kestrane::app::run).

#include <functional>

namespace kestrane::embedding
{

class EmbeddedView;
using EntryPoint = std::function<void(EmbeddedView &view)>;

} // namespace kestrane::embedding
