#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>

#ifndef QD_BENCH_NO_ALLOCATION_COUNT

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

void Count() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// The executable exports these (ENABLE_EXPORTS), so every library loaded into it calls them;
// operator new comes here through malloc.
extern "C" {

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
    Count();
    return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }

} // extern "C"

namespace qdbench {

bool AllocationsCounted() { return true; }

void StartCountingAllocations() {
    g_allocations = 0;
    g_counting = true;
}

uint64_t StopCountingAllocations() {
    g_counting = false;
    return g_allocations;
}

} // namespace qdbench

#else

namespace qdbench {

bool AllocationsCounted() { return false; }
void StartCountingAllocations() {}
uint64_t StopCountingAllocations() { return 0; }

} // namespace qdbench

#endif
