#include "geometry/zdSpanPool.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZD_SPAN_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZD_SPAN_POOL_OFF 1
#endif
#endif

#ifdef ZD_SPAN_POOL_OFF

void* zdSpanPool::Allocate(std::size_t bytes) {
    return ::operator new(bytes);
}
void zdSpanPool::Free(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
std::size_t zdSpanPool::HeldSlabs() {
    return 0;
}

#else

namespace {
constexpr std::size_t kGrain = 8;
constexpr std::size_t kClasses = zdSpanPool::kLargestSlotBytes / kGrain;
// Below the C library's threshold for mapping a block on its own (128 KiB): slabs come from the
// heap, so an import's objects reuse the memory its parser's records gave back, and a released
// slab serves the next parser in turn.
constexpr std::size_t kSlabBytes = 64 * 1024;
// Slots a thread takes from the shared stock at once.
constexpr std::uint32_t kBatch = 64;
// A thread keeps at most this many free slots of a size: a thread that frees what others made
// (the interface deleting what workers calculated) gives the surplus back, so that its slabs
// can be released.
constexpr std::uint32_t kMostKept = 4 * kBatch;

struct FreeSlot {
    FreeSlot* next;
};

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGrain - 1) / kGrain - 1;
}

// A slab serves one size: a header, then kSlabBytes of slots.  The header is touched only under
// the stock's mutex: slots count as out while a thread holds them, free or not, so a slab none
// of whose slots is out is wholly in the stock and can go back to the heap.
struct Slab {
    Slab* prev; // in its size's list of slabs with slots to give
    Slab* next;
    FreeSlot* free;       // slots given back
    std::uint16_t carved; // slots cut from the slab so far
    std::uint16_t capacity;
    std::uint16_t out; // carved and not given back

    bool HasSlots() const { return free || carved < capacity; }
    char* Slot(std::size_t index, std::size_t slotBytes) {
        return reinterpret_cast<char*>(this + 1) + index * slotBytes;
    }
};
constexpr std::size_t kSlabAllocationBytes = sizeof(Slab) + kSlabBytes;
static_assert(kSlabBytes / kGrain <= UINT16_MAX && sizeof(Slab) % kGrain == 0);

// The stock every thread draws from: per size, the slabs that have slots to give (given back or
// never cut).  A slab whose slots all came back is released, except one per size kept empty so
// that a thread taking and giving back around a batch does not make and release a slab each time.
struct SharedStock {
    std::mutex mutex;
    Slab* withSlots[kClasses] = {};
    Slab* keptEmpty[kClasses] = {};
    std::vector<Slab*> slabs; // by address, to find a slot's slab

    // A chain of kBatch slots of the class (the caller holds the mutex).
    FreeSlot* TakeBatch(std::size_t sizeClass) {
        const std::size_t slotBytes = (sizeClass + 1) * kGrain;
        FreeSlot* chain = nullptr;
        std::uint32_t taken = 0;
        while (taken < kBatch) {
            Slab* slab = withSlots[sizeClass];
            if (!slab) {
                try {
                    slab = NewSlab(sizeClass, slotBytes);
                } catch (...) {
                    GiveBack(sizeClass, chain);
                    throw;
                }
            }
            if (keptEmpty[sizeClass] == slab)
                keptEmpty[sizeClass] = nullptr;
            for (; taken < kBatch && slab->free; ++taken, ++slab->out) {
                FreeSlot* s = slab->free;
                slab->free = s->next;
                s->next = chain;
                chain = s;
            }
            for (; taken < kBatch && slab->carved < slab->capacity; ++taken, ++slab->out) {
                auto* s = reinterpret_cast<FreeSlot*>(slab->Slot(slab->carved++, slotBytes));
                s->next = chain;
                chain = s;
            }
            if (!slab->HasSlots())
                Unlink(sizeClass, slab);
        }
        return chain;
    }

    // Slots of the class back to their slabs (the caller holds the mutex).
    void GiveBack(std::size_t sizeClass, FreeSlot* chain) {
        Slab* slab = nullptr;
        while (chain) {
            FreeSlot* s = chain;
            chain = s->next;
            // Slots given back together mostly share a slab.
            if (!slab || std::uintptr_t(s) - std::uintptr_t(slab) >= kSlabAllocationBytes)
                slab = SlabOf(s);
            if (!slab->HasSlots())
                LinkFront(sizeClass, slab);
            s->next = slab->free;
            slab->free = s;
            if (--slab->out == 0) {
                if (!keptEmpty[sizeClass]) {
                    keptEmpty[sizeClass] = slab;
                } else {
                    Release(sizeClass, slab);
                    slab = nullptr;
                }
            }
        }
    }

private:
    Slab* NewSlab(std::size_t sizeClass, std::size_t slotBytes) {
        if (slabs.size() == slabs.capacity())
            slabs.reserve(std::max<std::size_t>(64, 2 * slabs.size()));
        auto* slab = static_cast<Slab*>(::operator new(kSlabAllocationBytes));
        *slab = Slab{nullptr, nullptr, nullptr, 0, std::uint16_t(kSlabBytes / slotBytes), 0};
        slabs.insert(std::upper_bound(slabs.begin(), slabs.end(), slab, std::less<>()), slab);
        LinkFront(sizeClass, slab);
        return slab;
    }
    void Release(std::size_t sizeClass, Slab* slab) {
        Unlink(sizeClass, slab);
        slabs.erase(std::lower_bound(slabs.begin(), slabs.end(), slab, std::less<>()));
        ::operator delete(slab, kSlabAllocationBytes);
    }
    Slab* SlabOf(const FreeSlot* s) const {
        const auto after =
            std::upper_bound(slabs.begin(), slabs.end(), s, [](const FreeSlot* p, const Slab* b) {
                return std::less<>()(static_cast<const void*>(p), static_cast<const void*>(b));
            });
        return *(after - 1);
    }
    void LinkFront(std::size_t sizeClass, Slab* slab) {
        slab->prev = nullptr;
        slab->next = withSlots[sizeClass];
        if (slab->next)
            slab->next->prev = slab;
        withSlots[sizeClass] = slab;
    }
    void Unlink(std::size_t sizeClass, Slab* slab) {
        (slab->prev ? slab->prev->next : withSlots[sizeClass]) = slab->next;
        if (slab->next)
            slab->next->prev = slab->prev;
        slab->prev = slab->next = nullptr;
    }
};

// Never destroyed: threads may give their slots back during the process's exit.
SharedStock& Stock() {
    static SharedStock* stock = new SharedStock;
    return *stock;
}

// Plain data, so it stays usable after the thread's exit handler below has run.
struct ThreadLists {
    FreeSlot* lists[kClasses];
    std::uint32_t counts[kClasses];
    bool ended;
};
thread_local ThreadLists t_lists{};

// Gives the thread's slots back to the stock when the thread ends.
struct ThreadExit {
    bool armed = false;
    ~ThreadExit() {
        SharedStock& stock = Stock();
        std::lock_guard lock(stock.mutex);
        for (std::size_t c = 0; c < kClasses; ++c) {
            stock.GiveBack(c, t_lists.lists[c]);
            t_lists.lists[c] = nullptr;
            t_lists.counts[c] = 0;
        }
        t_lists.ended = true;
    }
};
thread_local ThreadExit t_exit;
} // namespace

void* zdSpanPool::Allocate(std::size_t bytes) {
    if (bytes == 0 || bytes > kLargestSlotBytes)
        return ::operator new(bytes);
    const std::size_t sizeClass = ClassOf(bytes);
    FreeSlot*& list = t_lists.lists[sizeClass];
    if (!list || t_lists.ended) {
        SharedStock& stock = Stock();
        std::lock_guard lock(stock.mutex);
        FreeSlot* batch = stock.TakeBatch(sizeClass);
        if (t_lists.ended) {
            // The thread is ending: one slot for the caller, the rest straight back.
            FreeSlot* rest = batch->next;
            stock.GiveBack(sizeClass, rest);
            return batch;
        }
        list = batch;
        t_lists.counts[sizeClass] = kBatch;
        t_exit.armed = true;
    }
    FreeSlot* slot = list;
    list = slot->next;
    --t_lists.counts[sizeClass];
    return slot;
}

void zdSpanPool::Free(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    if (bytes == 0 || bytes > kLargestSlotBytes) {
        ::operator delete(block);
        return;
    }
    const std::size_t sizeClass = ClassOf(bytes);
    auto* slot = static_cast<FreeSlot*>(block);
    if (t_lists.ended) {
        SharedStock& stock = Stock();
        std::lock_guard lock(stock.mutex);
        slot->next = nullptr;
        stock.GiveBack(sizeClass, slot);
        return;
    }
    slot->next = t_lists.lists[sizeClass];
    t_lists.lists[sizeClass] = slot;
    t_exit.armed = true;
    if (++t_lists.counts[sizeClass] <= kMostKept)
        return;
    // Keep the most recently freed half; the rest goes back to the stock.
    FreeSlot* last = slot;
    for (std::uint32_t i = 1; i < kMostKept / 2; ++i)
        last = last->next;
    FreeSlot* surplus = last->next;
    last->next = nullptr;
    t_lists.counts[sizeClass] = kMostKept / 2;
    SharedStock& stock = Stock();
    std::lock_guard lock(stock.mutex);
    stock.GiveBack(sizeClass, surplus);
}

std::size_t zdSpanPool::HeldSlabs() {
    SharedStock& stock = Stock();
    std::lock_guard lock(stock.mutex);
    return stock.slabs.size();
}

#endif
