#pragma once

// Caps how many arenas the C library's allocator keeps, and makes every large block (a picture, a texture, a decoded
// frame) a mapping of its own that goes back to the system when it is freed; before the program starts its threads.
// glibc gives each thread that allocates an arena of its own (up to eight per core) and keeps what is freed there for
// that thread's reuse: with the player's decoder threads and the software rasteriser's threads that came to about
// 170 MB resident that nothing was using after a few lessons. Two arenas keep resident memory near what is in use.
// glibc also raises its threshold for mapping a block on its own each time such a block is freed: after the first
// screen let go of its photographs, the next ones of that size were carved from the heap and, freed, stayed resident
// beneath what was still in use (tens of MB while a lesson played). A fixed threshold keeps them apart. Limits the
// user set through MALLOC_ARENA_MAX or MALLOC_MMAP_THRESHOLD_ are left alone. Windows' heap keeps no per-thread arenas
// and hands large blocks back itself: nothing to do there.
void limitAllocatorArenas();

// Hands memory the allocator holds free back to the system. glibc returns freed memory on its own only from the
// top of a heap; what is freed beneath a block still in use stays resident. After a lesson, with its pictures,
// decoder buffers and textures gone, that came to a slow creep of resident memory over an afternoon of lessons.
// Windows' heap decommits free pages itself: nothing to do there.
void returnFreedMemory();
