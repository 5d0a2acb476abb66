#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long long> g_allocatedBytes{0};
std::atomic<size_t> g_largestAllocation{0};

void Count(std::size_t size) {
    ++g_allocations;
    g_allocatedBytes += static_cast<long long>(size);
    size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
}
} // namespace

long AllocationCount() {
    return g_allocations.load();
}

long long AllocatedBytes() {
    return g_allocatedBytes.load();
}

size_t LargestAllocation() {
    return g_largestAllocation.load();
}

void ResetLargestAllocation() {
    g_largestAllocation = 0;
}

// The replacements live in this file with AllocationCount, so that a program calling it links
// them too.
void* operator new(std::size_t size) {
    Count(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// The nothrow form (std::stable_sort's buffer) must pair with the deletes above too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count(size);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
// And the nothrow array form (the height grids' and the interpolator's tables).
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
