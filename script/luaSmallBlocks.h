#pragma once
// Keeps the small blocks an interpreter frees for its next requests of the same size class: a
// walk over the document makes and drops a script object per step, and the C library's allocator
// spent about a seventh of each step on them, its bins filled by each collection and emptied by
// the next steps.  Every block is an ordinary malloc block of its class's size, so realloc and
// free take any of them.  AddressSanitizer builds keep nothing: the sanitizer must see each free.
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

class luaSmallBlocks {
public:
    static constexpr size_t kGrainBytes = 16;
    static constexpr size_t kLargestBytes = 256;
    // Bytes kept at most; blocks beyond go back to the C library.
    static constexpr size_t kKeptBytesLimit = size_t(1) << 20;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kKeepsBlocks = false;
#else
    static constexpr bool kKeepsBlocks = true;
#endif

    luaSmallBlocks() = default;
    luaSmallBlocks(const luaSmallBlocks&) = delete;
    luaSmallBlocks& operator=(const luaSmallBlocks&) = delete;
    ~luaSmallBlocks();

    static bool IsSmall(size_t bytes) {
        return bytes > 0 && bytes <= kLargestBytes;
    }
    static size_t ClassOf(size_t bytes) {
        return (bytes + kGrainBytes - 1) / kGrainBytes;
    }

    // A block of at least `bytes` (small) bytes; null when memory ran out.
    void* Take(size_t bytes);
    // Takes back a block Take gave for `bytes` bytes.
    void Give(void* block, size_t bytes);

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    std::array<FreeBlock*, kLargestBytes / kGrainBytes + 1> m_free{};
    size_t m_keptBytes = 0;
};

// Inline: Lua asks for and frees a block per script object it makes.
inline void* luaSmallBlocks::Take(size_t bytes) {
    const size_t sizeClass = ClassOf(bytes);
    if (FreeBlock* block = m_free[sizeClass]) {
        m_free[sizeClass] = block->next;
        // Kept blocks were freed a collection ago and have mostly left the cache: the next
        // request of the class then finds its block loaded.
        __builtin_prefetch(block->next, 1);
        m_keptBytes -= sizeClass * kGrainBytes;
        return block;
    }
    return std::malloc(sizeClass * kGrainBytes);
}

inline void luaSmallBlocks::Give(void* block, size_t bytes) {
    const size_t sizeClass = ClassOf(bytes);
    if (!kKeepsBlocks || m_keptBytes + sizeClass * kGrainBytes > kKeptBytesLimit) {
        std::free(block);
        return;
    }
    m_free[sizeClass] = new (block) FreeBlock{m_free[sizeClass]};
    m_keptBytes += sizeClass * kGrainBytes;
}
