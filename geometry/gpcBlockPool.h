#pragma once
// Fixed-size blocks carved from the clipping arena's heap, for the many small allocations of one
// size that clipping makes.  Each block is a header holding the block size, then the user data;
// a free block's first user word links to the next free block.  Requests of another size are
// served by the heap with the same kind of header holding the requested size, so that Free can
// tell the two apart.  Chunks are never returned before the arena ends.
#include <cstddef>
#include <cstdint>
#include <memory>

class gpcHeap;

// One allocation of blocks-per-chunk blocks, linked to the older chunks.
struct gpcBlockChunk {
    void* memory = nullptr;
    std::unique_ptr<gpcBlockChunk> next;
};

class gpcBlockPool {
public:
    // The header in front of every block.  Eight bytes rather than the four of a 32-bit build
    // keep the user data aligned for doubles.
    static constexpr size_t kHeaderSize = 8;

    gpcBlockPool(int blockSize, int blocksPerChunk);
    ~gpcBlockPool();
    gpcBlockPool(const gpcBlockPool&) = delete;
    gpcBlockPool& operator=(const gpcBlockPool&) = delete;

    int BlockSize() const { return m_blockSize; }
    // From the free list for the block size (a new chunk when it is empty), else from the heap.
    void* MallocFast(int bytes);
    // A pointer from MallocFast: a block goes back to the free list, anything else to the heap.
    void Free(void* pointer);

private:
    void AddChunk();

    int32_t m_blockSize;
    int32_t m_blocksPerChunk;
    unsigned char* m_freeList = nullptr; // header of the first free block
    std::unique_ptr<gpcBlockChunk> m_chunks;
};
