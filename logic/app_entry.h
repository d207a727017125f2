#pragma once
// The one way into the application logic: the program hands kestrane::app::run to its embedded
// view, which runs it once the program's plugins are registered.

#include "app_export.h"

namespace kestrane::embedding
{
class EmbeddedView;
}

namespace kestrane::app
{

// Starts the logic (main) on the event loop of the view.
KESTRANE_APP_EXPORT void run(embedding::EmbeddedView &view);

} // namespace kestrane::app
