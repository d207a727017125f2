/*
 * Writes the states as text, with their lists formatted by listText. Each method tests the
 * alternatives that need their own text and lets the last return stand for the initial state, so
 * an alternative added to a variant needs its own branch or it would print as initial.
 */
#include "features/vellix/vellix_state.h"

namespace kestrane::vellix
{

QString VellixState::toString() const
{
    if (const Good *g = as<Good>())
        return QStringLiteral("VellixState.good(destinations: ") + listText(g->destinations)
            + QLatin1Char(')');
    if (const Bad *b = as<Bad>())
        return QStringLiteral("VellixState.bad(destinations: ") + listText(b->destinations)
            + QStringLiteral(", files: ") + listText(b->files) + QLatin1Char(')');
    return QStringLiteral("VellixState.initial()");
}

QString VellixMissingFilesState::toString() const
{
    if (const Loaded *l = as<Loaded>())
        return QStringLiteral("VellixMissingFilesState.loaded(missingFiles: ")
            + listText(l->missingFiles) + QLatin1Char(')');
    if (is<NoAccess>())
        return QStringLiteral("VellixMissingFilesState.noAccess()");
    return QStringLiteral("VellixMissingFilesState.initial()");
}

} // namespace kestrane::vellix
