/*
 * Allocates, clears and edits the flag bytes, with a bounds check that makes writes to edges
 * outside the allocated count do nothing.
 */
#include "offset/zdEdgeFlags.h"

#include <new>

bool zdEdgeFlags::Allocate(int count) {
    Free();
    if (count < 0)
        return false;
    // The trailing () zero-fills the bytes; the extra one keeps the array non-empty for a count of
    // zero.
    m_flags.reset(new (std::nothrow) uint8_t[static_cast<size_t>(count) + 1]());
    if (!m_flags)
        return false;
    m_count = count;
    return true;
}

void zdEdgeFlags::Free() {
    m_flags.reset();
    m_count = 0;
}

void zdEdgeFlags::Set(int edge, Bit bit, bool on) {
    if (edge < 0 || edge >= m_count)
        return;
    if (on)
        m_flags[edge] |= bit;
    else
        m_flags[edge] &= static_cast<uint8_t>(~bit);
}

void zdEdgeFlags::ClearVisited() {
    for (int i = 0; i < m_count; ++i)
        m_flags[i] &= static_cast<uint8_t>(~kVisited);
}
