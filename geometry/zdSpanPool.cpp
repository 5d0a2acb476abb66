#include "geometry/zdSpanPool.h"

#include <cstdint>
#include <mutex>
#include <new>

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

#else

namespace {
constexpr std::size_t kGrain = 8;
constexpr std::size_t kClasses = zdSpanPool::kLargestSlotBytes / kGrain;
// Below the C library's threshold for mapping a block on its own (128 KiB): slabs come from the
// heap, so an import's objects reuse the memory its parser's records gave back, rather than
// fresh pages beside it.
constexpr std::size_t kSlabBytes = 64 * 1024;
// Slots a thread takes from the shared stock at once.
constexpr std::uint32_t kBatch = 64;
// A thread keeps at most this many free slots of a size: a thread that frees what others made
// (the interface deleting what workers calculated) gives the surplus back for them to reuse.
constexpr std::uint32_t kMostKept = 4 * kBatch;

struct FreeSlot {
    FreeSlot* next;
};

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGrain - 1) / kGrain - 1;
}

// The stock every thread draws from: slots given back by ended threads and by threads holding
// too many, and the unused end of the newest slab.
struct SharedStock {
    std::mutex mutex;
    FreeSlot* lists[kClasses] = {};
    char* slabNext = nullptr;
    char* slabEnd = nullptr;

    // A chain of up to kBatch slots of the class, and their number (the caller holds the mutex).
    FreeSlot* TakeBatch(std::size_t sizeClass, std::uint32_t& taken) {
        FreeSlot*& list = lists[sizeClass];
        if (list) {
            FreeSlot* first = list;
            FreeSlot* last = first;
            taken = 1;
            for (; taken < kBatch && last->next; ++taken)
                last = last->next;
            list = last->next;
            last->next = nullptr;
            return first;
        }
        taken = kBatch;
        const std::size_t slot = (sizeClass + 1) * kGrain;
        FreeSlot* first = nullptr;
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            if (std::size_t(slabEnd - slabNext) < slot) {
                slabNext = static_cast<char*>(::operator new(kSlabBytes));
                slabEnd = slabNext + kSlabBytes;
            }
            auto* s = reinterpret_cast<FreeSlot*>(slabNext);
            slabNext += slot;
            s->next = first;
            first = s;
        }
        return first;
    }
    void GiveBack(std::size_t sizeClass, FreeSlot* chain) {
        if (!chain)
            return;
        FreeSlot* last = chain;
        while (last->next)
            last = last->next;
        last->next = lists[sizeClass];
        lists[sizeClass] = chain;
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
        std::uint32_t taken = 0;
        FreeSlot* batch = stock.TakeBatch(sizeClass, taken);
        if (t_lists.ended) {
            // The thread is ending: one slot for the caller, the rest straight back.
            FreeSlot* rest = batch->next;
            stock.GiveBack(sizeClass, rest);
            return batch;
        }
        list = batch;
        t_lists.counts[sizeClass] = taken;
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
        slot->next = stock.lists[sizeClass];
        stock.lists[sizeClass] = slot;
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

#endif
