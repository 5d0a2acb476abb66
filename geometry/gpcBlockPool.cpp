/*
 * Hands out blocks of one size from a free list threaded through the blocks themselves, and passes
 * other sizes to gpcHeap. MallocFast pops the list, calling AddChunk when it is empty; Free reads
 * the size in the header to pick the way back. A pool block's header is written once, when its
 * chunk is carved, and must stay intact while the caller uses the data behind it.
 */
#include "geometry/gpcBlockPool.h"

#include "geometry/gpcHeap.h"

#include <climits>
#include <cstring>

namespace {
// Goes through memcpy because the header is raw bytes, not an int32_t object.
int32_t HeaderOf(const unsigned char* header) {
    int32_t size;
    std::memcpy(&size, header, sizeof size);
    return size;
}

void SetHeader(unsigned char* header, int32_t size) {
    std::memcpy(header, &size, sizeof size);
}

// Meaningful only while the block is free, as the link sits where the user's data goes.
unsigned char* NextFree(const unsigned char* header) {
    unsigned char* next;
    std::memcpy(&next, header + gpcBlockPool::kHeaderSize, sizeof next);
    return next;
}

void SetNextFree(unsigned char* header, unsigned char* next) {
    std::memcpy(header + gpcBlockPool::kHeaderSize, &next, sizeof next);
}
} // namespace

// A block must be able to hold the free-list link, so with 8-byte pointers a size of 4 becomes 8,
// and requests for 4 bytes then go to the heap. At least one block per chunk ensures that AddChunk
// leaves something to pop.
gpcBlockPool::gpcBlockPool(int blockSize, int blocksPerChunk)
    : m_blockSize(blockSize < int(sizeof(void*)) ? int(sizeof(void*)) : blockSize),
      m_blocksPerChunk(blocksPerChunk > 0 ? blocksPerChunk : 1) {}

// Deletes the chunk records one by one; letting the unique_ptr chain destroy itself would recurse
// once per chunk.
gpcBlockPool::~gpcBlockPool() {
    // The arena's heap releases the chunks' memory with everything else.
    while (m_chunks)
        m_chunks = std::move(m_chunks->next);
}

void gpcBlockPool::AddChunk() {
    // Strides rounded up to eight bytes keep every block aligned for doubles.
    const size_t stride = kHeaderSize + (size_t(m_blockSize) + 7) / 8 * 8;
    const size_t bytes = stride * size_t(m_blocksPerChunk);
    // The total is worked out in size_t and checked here because the heap takes an int. A block
    // size of 20 has a stride of 8 + 24 = 32, so 100 blocks need 3200 bytes.
    if (bytes > size_t(INT_MAX))
        throw gpcError("Heap::MallocFast - failed");
    void* memory = nullptr;
    try {
        memory = gpcHeap::MallocFromHeap(int(bytes));
    } catch (const gpcError&) {
        throw gpcError("Heap::MallocFast - failed");
    }
    auto chunk = std::make_unique<gpcBlockChunk>();
    chunk->memory = memory;
    chunk->next = std::move(m_chunks);
    m_chunks = std::move(chunk);
    // Linked in address order: the first block of the chunk is handed out first.
    auto* base = static_cast<unsigned char*>(memory);
    for (int32_t i = m_blocksPerChunk - 1; i >= 0; --i) {
        unsigned char* header = base + stride * size_t(i);
        SetHeader(header, m_blockSize);
        SetNextFree(header, m_freeList);
        m_freeList = header;
    }
}

void* gpcBlockPool::MallocFast(int bytes) {
    if (bytes != m_blockSize) {
        // Leaves room for the header, so the sum below cannot overflow. Zero bytes is accepted and
        // asks the heap for a header alone.
        if (bytes < 0 || bytes > INT_MAX - int(kHeaderSize))
            throw gpcError("Heap::MallocFromHeap - HeapAlloc failed");
        auto* header = static_cast<unsigned char*>(gpcHeap::MallocFromHeap(bytes + int(kHeaderSize)));
        SetHeader(header, bytes);
        return header + kHeaderSize;
    }
    if (!m_freeList)
        AddChunk();
    unsigned char* header = m_freeList;
    // The link must be read before the caller gets the block and overwrites it.
    m_freeList = NextFree(header);
    return header + kHeaderSize;
}

// pointer must be non-null and come from this pool, since the eight bytes before it are taken as a
// header. The pool block freed last is the next one handed out.
void gpcBlockPool::Free(void* pointer) {
    unsigned char* header = static_cast<unsigned char*>(pointer) - kHeaderSize;
    if (HeaderOf(header) == m_blockSize) {
        SetNextFree(header, m_freeList);
        m_freeList = header;
        return;
    }
    // The heap gets back the address it issued, which is the header's and not the caller's.
    gpcHeap::FreeToHeap(header);
}
