/*
 * Keeps one shared list, made at first call; callers may change it.
 */
#include "app/placeholder.h"

namespace kestrane::app
{

QStringList &lifecycleTrace()
{
    static QStringList trace;
    return trace;
}

} // namespace kestrane::app
