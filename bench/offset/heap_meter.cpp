/*
 * Routes these forms of new and delete through Allocate and Release, which keep process-wide
 * atomic totals of live and peak bytes. A HeapMeter takes the live total as its base and reports
 * against it. Constructing one resets the shared peak, so measurements must not overlap.
 */
#include "heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which operator new would report as bad_alloc.
    void* p = std::malloc(size ? size : 1);
    if (p) {
        const std::size_t bytes = malloc_usable_size(p);
        const std::size_t now = g_live.fetch_add(bytes) + bytes;
        std::size_t peak = g_peak.load();
        // A failed exchange reloads peak, so the loop ends once another thread has stored at least
        // now.
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

void Release(void* p) {
    if (p)
        g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

} // namespace

HeapMeter::HeapMeter() : m_base(g_live.load()) {
    g_peak.store(m_base);
}

double HeapMeter::PeakBytes() const {
    return static_cast<double>(g_peak.load() - m_base);
}

double HeapMeter::LiveBytes() const {
    // Converted before subtracting because freeing older blocks can take live below the base: 60
    // against 100 gives -40, not a wrapped unsigned value.
    return static_cast<double>(g_live.load()) - static_cast<double>(m_base);
}

void* operator new(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
// The size goes unused: Release subtracts the usable size that Allocate added, which may exceed
// the request.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
