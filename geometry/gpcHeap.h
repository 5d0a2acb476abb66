#pragma once
// The clipping arena: every polygon the clipping layer builds lives in it, and it is thrown away
// as a whole when the arena ends.  A clipping job is a scope:
//
//   gpcHeap arena(1000000, 0, 40, 1000);
//   ... conversions, Booleans, regions ...   (free the polygons and regions still held)
//   }                                        (the arena releases whatever was left)
//
// Exactly one arena is active per thread; arenas are not nested (a second one while the first is
// active throws).  Contour groups made inside an arena are ordinary objects and outlive it;
// polygons and regions do not.
//
// Memory comes from the arena's private heap (individual allocations, all released at once when
// the arena ends) and, for requests of exactly the pool's block size, from a pool of fixed-size
// blocks carved out of that heap.  Failures throw gpcError with the messages the callers report.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

class gpcBlockPool;

// Errors of the clipping arena and the clipper ("gpcHeap::Malloc - no heap", ...).
class gpcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class gpcHeap {
public:
    // maximumSize 0: the heap may grow without limit; blockSize 0: no block pool.
    gpcHeap(int initialSize, int maximumSize, int blockSize, int blocksPerChunk);
    ~gpcHeap();
    gpcHeap(const gpcHeap&) = delete;
    gpcHeap& operator=(const gpcHeap&) = delete;

    // The active arena of this thread, or null.
    static gpcHeap* Active();

    // The allocation the clipping layer uses: null for 0 bytes; the pool serves its block size.
    static void* Malloc(int bytes);
    // Null does nothing.
    static void Free(void* pointer);
    // Straight from the private heap of the active arena.
    static void* MallocFromHeap(int bytes);
    static void FreeToHeap(void* pointer);

    // Numbers the arenas of the run from 1, so that memory of one cannot be taken for memory of a
    // later arena at the same address.
    uint64_t Generation() const { return m_generation; }
    // Live allocations of the private heap (pool chunks count as one each).
    size_t HeapAllocationCount() const { return m_liveCount; }
    bool HasBlockPool() const { return m_pool != nullptr; }

private:
    // In front of every allocation of the private heap: the live allocations form a list, so that
    // the arena can release them all and can tell its own memory from anyone else's.
    struct HeapBlock {
        HeapBlock* prev;
        HeapBlock* next;
        size_t bytes;
        uint64_t generation;
    };
    void* Allocate(size_t bytes);
    void Release(void* pointer);

    uint64_t m_generation;
    HeapBlock* m_live = nullptr;
    size_t m_liveCount = 0;
    size_t m_bytesInUse = 0;
    size_t m_maximumSize = 0; // 0: growable
    std::unique_ptr<gpcBlockPool> m_pool;
};
