/*
 * Emulates the Win32 global memory calls: each handle is the address of a Block that owns a heap
 * buffer, its requested size and a lock count. g_blocks lists the live blocks, and each call looks
 * its handle up there under g_mutex before touching it. InjectGlobalMemoryFaults arms countdowns
 * that make one chosen allocation or lock fail, and GlobalBlocksHeld reports how many blocks are
 * still allocated.
 */
#include "plat/global_memory.h"

#include <cstdlib>
#include <mutex>
#include <set>

namespace plat {
namespace {

struct Block {
    void* data;
    SIZE_T size;
    int locks = 0;
};

std::mutex g_mutex;
// Never destroyed: a module unloaded by the loader after the exit handlers have run still reaches it.
std::set<Block*>& g_blocks = *new std::set<Block*>;
GlobalMemoryFaults g_faults;

// Counts down the armed fault; true when this call is the one to fail.
bool Trip(int* countdown) {
    // With failAllocAt 3 the first two calls leave 2 and 1 and return false, the third reaches 0
    // and fails; the countdown then stays at 0 and never trips again.
    if (*countdown <= 0) return false;
    return --*countdown == 0;
}

Block* FindLocked(HGLOBAL handle) {
    auto* block = reinterpret_cast<Block*>(handle);
    return g_blocks.count(block) ? block : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    std::lock_guard lock(g_mutex);
    if (Trip(&g_faults.failAllocAt)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-byte request still gets one byte so that a buffer exists, while the Block keeps size
    // 0 for GlobalSize.
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new Block{data, bytes};
    g_blocks.insert(block);
    return reinterpret_cast<HGLOBAL>(block);
}

void* GlobalLock(HGLOBAL handle) {
    std::lock_guard lock(g_mutex);
    Block* block = FindLocked(handle);
    // An injected lock failure is reported as a bad handle and leaves the lock count unchanged.
    if (!block || Trip(&g_faults.failLockAt)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    std::lock_guard lock(g_mutex);
    Block* block = FindLocked(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // ERROR_SUCCESS lets a caller tell a FALSE that means "now unlocked" from the bad-handle FALSE
    // above.
    SetLastError(ERROR_SUCCESS);
    // Unlocking a block that is not locked keeps the count at 0.
    if (block->locks > 0) --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    std::lock_guard lock(g_mutex);
    Block* block = FindLocked(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Failure returns the handle itself and success returns null.
        return handle;
    }
    g_blocks.erase(block);
    std::free(block->data);
    delete block;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    std::lock_guard lock(g_mutex);
    Block* block = FindLocked(handle);
    // An unknown handle reports 0, the same as a zero-byte block.
    return block ? block->size : 0;
}

void InjectGlobalMemoryFaults(GlobalMemoryFaults faults) {
    std::lock_guard lock(g_mutex);
    g_faults = faults;
}

int GlobalBlocksHeld() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_blocks.size());
}

} // namespace plat
