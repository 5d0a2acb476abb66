#include "script/luaSmallBlocks.h"

#include <cstdlib>
#include <new>

luaSmallBlocks::~luaSmallBlocks() {
    for (FreeBlock* first : m_free)
        while (first) {
            FreeBlock* next = first->next;
            std::free(first);
            first = next;
        }
}

void* luaSmallBlocks::Take(size_t bytes) {
    const size_t sizeClass = ClassOf(bytes);
    if (FreeBlock* block = m_free[sizeClass]) {
        m_free[sizeClass] = block->next;
        m_keptBytes -= sizeClass * kGrainBytes;
        return block;
    }
    return std::malloc(sizeClass * kGrainBytes);
}

void luaSmallBlocks::Give(void* block, size_t bytes) {
    const size_t sizeClass = ClassOf(bytes);
    if (!kKeepsBlocks || m_keptBytes + sizeClass * kGrainBytes > kKeptBytesLimit) {
        std::free(block);
        return;
    }
    m_free[sizeClass] = new (block) FreeBlock{m_free[sizeClass]};
    m_keptBytes += sizeClass * kGrainBytes;
}
