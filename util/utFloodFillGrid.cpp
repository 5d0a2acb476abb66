/*
 * Keeps a byte grid that either has its cells and both sizes or has none. The constructor sets the
 * sizes only once the allocation succeeds, then clears the cells. A fill works on a stack of
 * seeds: each seed popped grows into a full horizontal run, which is painted and then seeds the
 * rows above and below.
 */
#include "util/utFloodFillGrid.h"

#include <cstring>
#include <new>
#include <vector>

utFloodFillGrid::utFloodFillGrid(int width, int height) {
    // Widened before multiplying, since the product of two large int sizes could overflow.
    if (width <= 0 || height <= 0 || int64_t(width) * height >= kMaxCells)
        return;
    m_cells.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
    if (!m_cells)
        return;
    m_width = width;
    m_height = height;
    Clear();
}

void utFloodFillGrid::Clear() {
    if (m_cells)
        std::memset(m_cells.get(), 0, size_t(m_width) * size_t(m_height));
}

void utFloodFillGrid::FloodFill(int x, int y, uint8_t value) {
    if (!m_cells || !Contains(x, y))
        return;
    const uint8_t old = At(x, y);
    // With equal values painted cells would still look unfilled, and two neighbouring rows would
    // seed each other forever.
    if (old == value)
        return;

    struct Seed {
        int x, y;
    };
    std::vector<Seed> pending{{x, y}};
    while (!pending.empty()) {
        const Seed seed = pending.back();
        pending.pop_back();
        if (At(seed.x, seed.y) != old)
            continue; // filled through another run meanwhile
        int left = seed.x;
        while (left > 0 && At(left - 1, seed.y) == old)
            --left;
        int right = seed.x;
        while (right + 1 < m_width && At(right + 1, seed.y) == old)
            ++right;
        uint8_t* row = &At(0, seed.y);
        std::memset(row + left, value, size_t(right - left + 1));
        // One seed per run of old cells in the rows above and below, not one per column.
        for (int ny : {seed.y - 1, seed.y + 1}) {
            if (ny < 0 || ny >= m_height)
                continue;
            const uint8_t* next = &At(0, ny);
            for (int c = left; c <= right; ++c) {
                // With left 2, right 6 and old cells at 2, 3, 5 and 6, seeds go to 2 and 5.
                // Testing c == left first also keeps next[c - 1] from reading before the row at
                // column 0.
                if (next[c] == old && (c == left || next[c - 1] != old))
                    pending.push_back({c, ny});
            }
        }
    }
}
