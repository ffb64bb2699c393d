// Global memory blocks over the heap: allocate, lock (pointer), unlock, free.
#pragma once

#include "plat/types.h"

namespace plat {

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes); // null on failure
void* GlobalLock(HGLOBAL block);               // null on failure; counts locks
BOOL GlobalUnlock(HGLOBAL block);              // TRUE while locks remain
HGLOBAL GlobalFree(HGLOBAL block);             // null on success, the block itself on failure
SIZE_T GlobalSize(HGLOBAL block);

// For tests: make the n-th GlobalAlloc or GlobalLock from now fail (1 = the next; 0 = none).
struct GlobalMemoryFaults {
    int failAllocAt = 0;
    int failLockAt = 0;
};
void InjectGlobalMemoryFaults(GlobalMemoryFaults faults);
// Blocks allocated and not yet freed.
int GlobalBlocksHeld();

} // namespace plat
