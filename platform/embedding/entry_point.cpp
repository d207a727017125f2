/*
 * Keeps one entry point for the whole process, made on first use and empty until one is set.
 */
#include "embedding/entry_point.h"

namespace kestrane::embedding
{
namespace
{
EntryPoint &storage()
{
    static EntryPoint entry;
    return entry;
}
} // namespace

void setDefaultEntryPoint(EntryPoint entry)
{
    storage() = std::move(entry);
}

const EntryPoint &defaultEntryPoint()
{
    return storage();
}

} // namespace kestrane::embedding
