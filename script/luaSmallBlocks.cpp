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
