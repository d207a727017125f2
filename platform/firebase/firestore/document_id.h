#pragma once
// The document store's rule for a document id.

#include <QString>

namespace kestrane::firebase
{

// The most bytes (UTF-8) a document id may have.
inline constexpr qsizetype kMaxDocumentIdBytes = 1500;

// Whether id is one path segment that the document store takes as a document id: not empty, at
// most kMaxDocumentIdBytes bytes, no "/", not "." or "..", not of the reserved form "__...__".
bool isDocumentId(const QString &id);

} // namespace kestrane::firebase
