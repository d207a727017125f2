#pragma once

namespace kestrane::player
{

// Every player decodes on threads of its own, and the C library gives each thread that allocates
// an arena of its own, which keeps what the thread freed when it ends. Paging through clips would
// then grow the resident memory by arenas nobody uses. Called once at start: a few arenas shared by
// all threads (unless MALLOC_ARENA_MAX sets another number).
void shareDecoderArenas();

} // namespace kestrane::player
