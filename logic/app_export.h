#pragma once
// KESTRANE_APP_EXPORT marks what the shared library App offers to the program that links it; the
// rest of the logic is compiled with hidden visibility and stays inside App.

#include <QtGlobal>

#if defined(KESTRANE_APP_BUILD)
#define KESTRANE_APP_EXPORT Q_DECL_EXPORT
#else
#define KESTRANE_APP_EXPORT Q_DECL_IMPORT
#endif
