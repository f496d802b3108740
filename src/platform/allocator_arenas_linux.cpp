#include "platform/allocator_arenas.h"

#include <cstdlib>
#include <malloc.h>

namespace {

bool userSet(const char *name)
{
    const char *set = std::getenv(name);
    return set && *set;
}

// Above every small texture and glyph sheet, below a 720p frame or a screen-sized picture.
constexpr int kOwnMappingBytes = 1024 * 1024;

} // namespace

void limitAllocatorArenas()
{
    if (!userSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
    if (!userSet("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

void returnFreedMemory()
{
    malloc_trim(0);
}
