/*
 * Caps glibc's malloc at four arenas unless the environment already sets a limit.
 */
#include "decoder_memory.h"

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrane::player
{

void shareDecoderArenas()
{
#if defined(__GLIBC__)
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 4);
#endif
}

} // namespace kestrane::player
