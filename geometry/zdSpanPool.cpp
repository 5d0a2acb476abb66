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
void zdSpanPool::DiscardChunks(const void*, const void*) noexcept {}
std::size_t zdSpanPool::HeldSlabs() {
    return 0;
}
std::size_t zdSpanPool::HeldChunks() {
    return 0;
}

#else

#include <sys/mman.h>

namespace {
constexpr std::size_t kGrain = zdSpanPool::kSlotAlignment;
constexpr std::size_t kClasses = zdSpanPool::kLargestSlotBytes / kGrain;
constexpr std::size_t kChunkBytes = zdSpanPool::kChunkBytes;
// Slabs are aligned to their size, so that a slot finds its slab by masking its address.
constexpr std::size_t kSlabBytes = 64 * 1024;
constexpr std::uint32_t kSlabsPerChunk = kChunkBytes / kSlabBytes;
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

// A slab serves one size: a header, then slots.  The header is touched only under the stock's
// mutex: slots count as out while a thread holds them, free or not, so a slab none of whose slots
// is out is wholly in the stock and can go back to its chunk.
struct Slab {
    Slab* prev;           // in its size's list of slabs with slots to give
    Slab* next;           // the same, or its chunk's list of free slabs
    FreeSlot* free;       // slots given back
    std::uint16_t carved; // slots cut from the slab so far
    std::uint16_t capacity;
    std::uint16_t out; // carved and not given back

    bool HasSlots() const { return free || carved < capacity; }
};

// A chunk's header sits in its first slab, after that slab's own header.
struct Chunk {
    Chunk* prev; // in the list of chunks with slabs to give
    Chunk* next;
    Slab* freeSlabs;     // slabs given back
    std::uint32_t cut;   // slabs cut so far
    std::uint32_t inUse; // cut and not given back

    bool HasSlabs() const { return freeSlabs || cut < kSlabsPerChunk; }
};
// Every slab leaves room for a chunk header, so that all slabs hold the same slots.
constexpr std::size_t kSlotsStart = (sizeof(Slab) + sizeof(Chunk) + kGrain - 1) / kGrain * kGrain;
static_assert(kSlabBytes / kGrain <= UINT16_MAX && kChunkBytes % kSlabBytes == 0);

char* Base(const void* p, std::size_t alignment) {
    return reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(alignment - 1));
}

std::size_t WholeChunks(std::size_t bytes) {
    if (bytes > std::size_t(-1) / 2)
        throw std::bad_alloc();
    return (bytes + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
}

enum class PageSize { Small, Huge };

// `bytes` (whole chunks) aligned to a chunk: a chunk more mapped, the ends around it unmapped.
// Without transparent huge pages the advice fails and small pages serve.
char* MapChunks(std::size_t bytes, PageSize pages) {
    const std::size_t mappedBytes = bytes + kChunkBytes;
    void* mapped = ::mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* const start = static_cast<char*>(mapped);
    char* const aligned = Base(start + kChunkBytes - 1, kChunkBytes);
    if (aligned > start)
        ::munmap(start, std::size_t(aligned - start));
    if (start + mappedBytes > aligned + bytes)
        ::munmap(aligned + bytes, std::size_t(start + mappedBytes - (aligned + bytes)));
    if (pages == PageSize::Huge)
        ::madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

Slab* SlabOf(const FreeSlot* s) {
    return reinterpret_cast<Slab*>(Base(s, kSlabBytes));
}
Chunk* ChunkOf(const void* p) {
    return reinterpret_cast<Chunk*>(Base(p, kChunkBytes) + sizeof(Slab));
}
char* SlotOf(Slab* slab, std::size_t index, std::size_t slotBytes) {
    return reinterpret_cast<char*>(slab) + kSlotsStart + index * slotBytes;
}

// The stock every thread draws from: per size, the slabs that have slots to give (given back or
// never cut), and the chunks that have slabs to give.
struct SharedStock {
    std::mutex mutex;
    Slab* withSlots[kClasses] = {};
    Chunk* withSlabs = nullptr;
    Chunk* keptEmpty = nullptr; // a chunk none of whose slabs is in use, kept mapped
    std::size_t slabs = 0;      // cut for a size and not given back
    std::size_t chunks = 0;     // mapped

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
            for (; taken < kBatch && slab->free; ++taken, ++slab->out) {
                FreeSlot* s = slab->free;
                slab->free = s->next;
                s->next = chain;
                chain = s;
            }
            for (; taken < kBatch && slab->carved < slab->capacity; ++taken, ++slab->out) {
                auto* s = reinterpret_cast<FreeSlot*>(SlotOf(slab, slab->carved++, slotBytes));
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
        while (chain) {
            FreeSlot* s = chain;
            chain = s->next;
            Slab* slab = SlabOf(s);
            if (!slab->HasSlots())
                LinkFront(sizeClass, slab);
            s->next = slab->free;
            slab->free = s;
            if (--slab->out == 0)
                ReleaseSlab(sizeClass, slab);
        }
    }

private:
    Slab* NewSlab(std::size_t sizeClass, std::size_t slotBytes) {
        if (!withSlabs)
            MapChunk();
        Chunk* chunk = withSlabs;
        Slab* slab = chunk->freeSlabs;
        if (slab)
            chunk->freeSlabs = slab->next;
        else
            slab = reinterpret_cast<Slab*>(Base(chunk, kChunkBytes) + chunk->cut++ * kSlabBytes);
        if (chunk->inUse++ == 0 && keptEmpty == chunk)
            keptEmpty = nullptr;
        if (!chunk->HasSlabs())
            UnlinkChunk(chunk);
        *slab = Slab{nullptr, nullptr, nullptr, 0, std::uint16_t((kSlabBytes - kSlotsStart) / slotBytes), 0};
        ++slabs;
        LinkFront(sizeClass, slab);
        return slab;
    }
    void ReleaseSlab(std::size_t sizeClass, Slab* slab) {
        Unlink(sizeClass, slab);
        --slabs;
        Chunk* chunk = ChunkOf(slab);
        if (!chunk->HasSlabs())
            LinkChunkFront(chunk);
        slab->next = chunk->freeSlabs;
        chunk->freeSlabs = slab;
        if (--chunk->inUse > 0)
            return;
        if (!keptEmpty)
            keptEmpty = chunk;
        else
            UnmapChunk(chunk);
    }

    void MapChunk() {
        // The first chunk on small pages, so that a small job holds only what it touched.
        char* const aligned = MapChunks(kChunkBytes, chunks > 0 ? PageSize::Huge : PageSize::Small);
        Chunk* chunk = ChunkOf(aligned);
        *chunk = Chunk{nullptr, nullptr, nullptr, 0, 0};
        ++chunks;
        LinkChunkFront(chunk);
    }
    void UnmapChunk(Chunk* chunk) {
        UnlinkChunk(chunk);
        --chunks;
        ::munmap(Base(chunk, kChunkBytes), kChunkBytes);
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
    void LinkChunkFront(Chunk* chunk) {
        chunk->prev = nullptr;
        chunk->next = withSlabs;
        if (chunk->next)
            chunk->next->prev = chunk;
        withSlabs = chunk;
    }
    void UnlinkChunk(Chunk* chunk) {
        (chunk->prev ? chunk->prev->next : withSlabs) = chunk->next;
        if (chunk->next)
            chunk->next->prev = chunk->prev;
        chunk->prev = chunk->next = nullptr;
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
    if (bytes >= kChunkBytes)
        return MapChunks(WholeChunks(bytes), PageSize::Huge);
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
    if (bytes >= kChunkBytes) {
        ::munmap(block, WholeChunks(bytes));
        return;
    }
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

void zdSpanPool::DiscardChunks(const void* begin, const void* end) noexcept {
    // Whole chunks only: a huge page is given back whole, never split.
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kChunkBytes - 1) & ~(kChunkBytes - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(kChunkBytes - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

std::size_t zdSpanPool::HeldSlabs() {
    SharedStock& stock = Stock();
    std::lock_guard lock(stock.mutex);
    return stock.slabs;
}

std::size_t zdSpanPool::HeldChunks() {
    SharedStock& stock = Stock();
    std::lock_guard lock(stock.mutex);
    return stock.chunks;
}

#endif
