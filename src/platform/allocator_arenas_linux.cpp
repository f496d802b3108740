#include "platform/allocator_arenas.h"

#include <cstdlib>
#include <malloc.h>

void limitAllocatorArenas()
{
    const char *set = std::getenv("MALLOC_ARENA_MAX");
    if (set && *set)
        return;
    mallopt(M_ARENA_MAX, 2);
}

void returnFreedMemory()
{
    malloc_trim(0);
}
