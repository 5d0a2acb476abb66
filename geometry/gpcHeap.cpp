/*
 * Gives each thread one active allocation arena, which the static calls find through a
 * thread-local pointer. The constructor registers the arena; Malloc and Free then go to its block
 * pool when it has one and otherwise to its own list of malloc blocks, while MallocFromHeap and
 * FreeToHeap use that list directly. Memory must go back by the pair of calls it came from. The
 * destructor frees what is still listed and ends the registration.
 */
#include "geometry/gpcHeap.h"

#include "geometry/gpcBlockPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
// One arena per thread: clipping runs on one thread at a time, and never nested.
thread_local gpcHeap* g_activeArena = nullptr;
// Shared by all threads, hence atomic; the first arena gets 1, which leaves 0 to mean no arena.
std::atomic<uint64_t> g_arenaCount{0};
// The list header in front of a heap allocation, rounded up to keep the user data aligned.
constexpr size_t kHeapBlockSize = 32;
} // namespace

gpcHeap::gpcHeap(int, int maximumSize, int blockSize, int blocksPerChunk) : m_generation(++g_arenaCount) {
    if (g_activeArena)
        throw gpcError("gpcHeap::gpcHeap - a clipping arena is already active");
    m_maximumSize = maximumSize > 0 ? size_t(maximumSize) : 0;
    g_activeArena = this;
    if (blockSize > 0)
        m_pool = std::make_unique<gpcBlockPool>(blockSize, blocksPerChunk);
}

gpcHeap::~gpcHeap() {
    // The pool goes first, while the arena is still registered and its list intact, since its
    // chunks are entries of that list.
    m_pool.reset();
    while (m_live) {
        HeapBlock* next = m_live->next;
        std::free(m_live);
        m_live = next;
    }
    m_liveCount = 0;
    if (g_activeArena == this)
        g_activeArena = nullptr;
}

gpcHeap* gpcHeap::Active() {
    return g_activeArena;
}

void* gpcHeap::Allocate(size_t bytes) {
    // The minimum keeps the unsigned subtraction from wrapping. With a maximum of 1000 and 900 in
    // use, 100 bytes pass and 101 are refused; block headers are not counted.
    if (m_maximumSize != 0 && bytes > m_maximumSize - std::min(m_bytesInUse, m_maximumSize))
        return nullptr;
    static_assert(sizeof(HeapBlock) <= kHeapBlockSize);
    if (bytes > SIZE_MAX - kHeapBlockSize)
        return nullptr;
    auto* block = static_cast<HeapBlock*>(std::malloc(kHeapBlockSize + bytes));
    if (!block)
        return nullptr;
    *block = HeapBlock{nullptr, m_live, bytes, m_generation};
    if (m_live)
        m_live->prev = block;
    m_live = block;
    ++m_liveCount;
    m_bytesInUse += bytes;
    return reinterpret_cast<unsigned char*>(block) + kHeapBlockSize;
}

void gpcHeap::Release(void* pointer) {
    auto* block = reinterpret_cast<HeapBlock*>(static_cast<unsigned char*>(pointer) - kHeapBlockSize);
    if (block->generation != m_generation)
        throw gpcError("gpcHeap::Free - memory not from this arena");
    block->generation = 0;
    // prev is null for the newest block, and then the list head itself must move on.
    if (block->prev)
        block->prev->next = block->next;
    else
        m_live = block->next;
    if (block->next)
        block->next->prev = block->prev;
    --m_liveCount;
    m_bytesInUse -= block->bytes;
    std::free(block);
}

void* gpcHeap::Malloc(int bytes) {
    if (bytes == 0)
        return nullptr;
    gpcHeap* arena = g_activeArena;
    if (!arena)
        throw gpcError("gpcHeap::Malloc - no heap");
    if (arena->m_pool)
        return arena->m_pool->MallocFast(bytes);
    // A negative size takes the same path as a failed allocation and throws.
    void* p = bytes > 0 ? arena->Allocate(size_t(bytes)) : nullptr;
    if (!p)
        throw gpcError("Heap::Malloc - HeapAlloc failed");
    return p;
}

void gpcHeap::Free(void* pointer) {
    if (!pointer)
        return;
    gpcHeap* arena = g_activeArena;
    if (!arena)
        throw gpcError("gpcHeap::Free - no heap");
    if (arena->m_pool)
        arena->m_pool->Free(pointer);
    else
        arena->Release(pointer);
}

void* gpcHeap::MallocFromHeap(int bytes) {
    if (bytes == 0)
        return nullptr;
    gpcHeap* arena = g_activeArena;
    if (!arena)
        throw gpcError("gpcHeap::MallocFromHeap - no heap");
    void* p = bytes > 0 ? arena->Allocate(size_t(bytes)) : nullptr;
    if (!p)
        throw gpcError("Heap::MallocFromHeap - HeapAlloc failed");
    return p;
}

void gpcHeap::FreeToHeap(void* pointer) {
    if (!pointer)
        return;
    gpcHeap* arena = g_activeArena;
    if (!arena)
        throw gpcError("gpcHeap::Free - no heap");
    arena->Release(pointer);
}
