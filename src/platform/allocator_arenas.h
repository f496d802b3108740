#pragma once

// Caps how many arenas the C library's allocator keeps, before the program starts its threads. glibc gives each
// thread that allocates an arena of its own (up to eight per core) and keeps what is freed there for that thread's
// reuse: with the player's decoder threads and the software rasteriser's threads that came to about 170 MB resident
// that nothing was using after a few lessons. Two arenas keep resident memory near what is in use. A limit the user
// set through MALLOC_ARENA_MAX is left alone. Windows' heap keeps no per-thread arenas: nothing to do there.
void limitAllocatorArenas();
