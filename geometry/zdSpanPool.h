#pragma once
// Memory for spans, contours, the drawing's objects and list nodes, and other small records a
// reader makes by the million.  A drawing holds millions of them in a few sizes, and the
// general heap rounds each up and adds a header (an 80-byte line span, which carries its place
// in its contour's list, takes 96 bytes).
// Slots here are the exact size rounded to 8 bytes, cut from 64 KiB slabs, which are cut from
// chunks the pool maps itself.  Each thread keeps its own free lists, so parallel calculations do
// not wait on each other; it takes slots from a shared stock in batches, gives back any surplus at
// once and all it holds when it ends.  A slab whose slots have all come back to the stock goes back
// to its chunk, where any size may take it next; a chunk whose slabs have all come back goes back
// to the system (one is kept, so that work around a chunk's edge does not map and unmap it each
// time).  Under AddressSanitizer everything comes from the general heap, so that a use after free
// is still caught.
//
// Why chunks of huge-page size: every fresh page costs a fault, and a big drawing's first import
// was mostly such faults (on a virtual machine a small page's fault can cost 10-40 us, a huge
// page's about as much as a handful of small ones).  From the second chunk on, the pool asks the
// kernel for transparent huge pages, so one fault maps a whole chunk; the first stays on small
// pages, so a small job holds only the pages it touched.  Blocks of a chunk or more (a reader's growing text)
// are mapped on their own in huge pages and go back to the system when freed.
#include <cstddef>
#include <memory>
#include <new>

namespace zdSpanPool {
// Slots for blocks of up to this many bytes; larger ones up to a chunk come from the general heap.
inline constexpr std::size_t kLargestSlotBytes = 512;
// Every slot is aligned to this many bytes.
inline constexpr std::size_t kSlotAlignment = 8;
// The pool maps memory in chunks of this size (the x86-64 huge page), aligned to it.
inline constexpr std::size_t kChunkBytes = std::size_t(2) << 20;

// Never null: throws std::bad_alloc like operator new.
void* Allocate(std::size_t bytes);
// `bytes` must be the size given to Allocate.
void Free(void* block, std::size_t bytes) noexcept;
// Gives the memory of the whole chunks within [begin, end) back to the system: for a part of a
// block of a chunk or more (mapped on its own) that its owner will not read again, as a reader
// walking a big text once does with what it has read.  The range stays the block's and reads as
// zeros.  Nothing happens with the pool off.
void DiscardChunks(const void* begin, const void* end) noexcept;
// Slabs cut for a size and not yet given back (0 when the pool is off).
std::size_t HeldSlabs();
// Chunks mapped and not yet given back to the system (0 when the pool is off).
std::size_t HeldChunks();
} // namespace zdSpanPool

// A stateless allocator over the pool, for list nodes and small arrays; any two compare equal, so
// lists using it splice into each other freely.  Arrays larger than a slot come from the heap, or
// from a mapping of their own from a chunk up.
template <class T> struct zdSpanPoolAllocator {
    static_assert(alignof(T) <= zdSpanPool::kSlotAlignment, "the pool's slots are not aligned for T");
    using value_type = T;
    zdSpanPoolAllocator() = default;
    template <class U> zdSpanPoolAllocator(const zdSpanPoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(zdSpanPool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { zdSpanPool::Free(p, n * sizeof(T)); }
    template <class U> bool operator==(const zdSpanPoolAllocator<U>&) const noexcept { return true; }
};
