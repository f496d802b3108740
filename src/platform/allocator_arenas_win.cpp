#include "platform/allocator_arenas.h"

void limitAllocatorArenas() {}

void returnFreedMemory() {}
