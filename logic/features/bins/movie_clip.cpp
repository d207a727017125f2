/*
 * Ties the stored keys of a clip to its members in one table, from which the macro at the end
 * makes the record functions.
 */
#include "features/bins/movie_clip.h"

#include "utils/record_fields.h"

namespace kestrane::bins
{

namespace
{

using utils::field;
using utils::Required;

// A new member needs an entry here too: the defaulted equality would compare it, but the record
// functions take their fields from this table.
constexpr auto kMovieClipFields = std::make_tuple(field("id", &MovieClip::id, Required),
    field("binId", &MovieClip::binId, Required), field("name", &MovieClip::name, Required),
    field("description", &MovieClip::description),
    field("thumbnailUrl", &MovieClip::thumbnailUrl, Required),
    field("clipUrl", &MovieClip::clipUrl, Required),
    field("createdAt", &MovieClip::createdAt, Required),
    field("updatedAt", &MovieClip::updatedAt, Required),
    field("createdBy", &MovieClip::createdBy, Required),
    field("playbackFrameRate", &MovieClip::playbackFrameRate, Required),
    field("timecode", &MovieClip::timecode),
    field("speechSegments", &MovieClip::speechSegments, Required));

} // namespace

KESTRANE_RECORD_FUNCTIONS(MovieClip, kMovieClipFields, "MovieClip(", ")")

} // namespace kestrane::bins
