/*
 * Tests a document id by its text first, then by its length in UTF-8.
 */
#include "firebase/firestore/document_id.h"

namespace kestrane::firebase
{

bool isDocumentId(const QString &id)
{
    if (id.isEmpty() || id == u"." || id == u".." || id.contains(QLatin1Char('/')))
        return false;
    // Below four characters the prefix and suffix overlap, so "__" and "___" pass.
    if (id.size() >= 4 && id.startsWith(u"__") && id.endsWith(u"__"))
        return false;
    return id.toUtf8().size() <= kMaxDocumentIdBytes;
}

} // namespace kestrane::firebase
