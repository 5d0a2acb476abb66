#pragma once
// Memory for spans, the nodes of span lists, contours and the drawing's objects and list nodes.
// A drawing holds millions of them in a few sizes, and the general heap rounds each up and adds
// a header (a 64-byte line span takes 80 bytes).
// Slots here are the exact size rounded to 8 bytes, cut from slabs.  Each thread keeps its own
// free lists, so parallel calculations do not wait on each other; it takes slots from a shared
// stock in batches, gives back any surplus at once and all it holds when it ends.  A slab whose
// slots have all come back to the stock goes back to the heap, so the memory of a closed drawing
// serves whatever comes next.  Under AddressSanitizer everything comes from the general heap, so
// that a use after free is still caught.
#include <cstddef>
#include <memory>

namespace zdSpanPool {
// Slots for blocks of up to this many bytes; larger ones come from the general heap.
inline constexpr std::size_t kLargestSlotBytes = 192;

// Never null: throws std::bad_alloc like operator new.
void* Allocate(std::size_t bytes);
// `bytes` must be the size given to Allocate.
void Free(void* block, std::size_t bytes) noexcept;
// Slabs taken from the heap and not yet given back (0 when the pool is off).
std::size_t HeldSlabs();
} // namespace zdSpanPool

// A stateless allocator over the pool, for the nodes of span lists; any two compare equal, so
// lists using it splice into each other freely.
template <class T> struct zdSpanPoolAllocator {
    using value_type = T;
    zdSpanPoolAllocator() = default;
    template <class U> zdSpanPoolAllocator(const zdSpanPoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        return n == 1 ? static_cast<T*>(zdSpanPool::Allocate(sizeof(T))) : std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1)
            zdSpanPool::Free(p, sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const zdSpanPoolAllocator<U>&) const noexcept { return true; }
};
