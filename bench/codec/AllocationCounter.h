// Counts the heap allocations of the whole process (the codecs' libraries included) while a
// measurement is open: malloc, calloc and realloc are interposed by the benchmark executable.
#pragma once

#include <cstdint>

namespace qdbench {

// False in the sanitizer build, whose own allocator is left alone.
bool AllocationsCounted();
void StartCountingAllocations();
// Result: allocations since the matching start.
uint64_t StopCountingAllocations();

} // namespace qdbench
