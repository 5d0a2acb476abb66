#include "util/utFloatGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Large grids ask for 2 MB pages (where the system gives them on request): a cut down a column or
// a scan down a tile visits a new 4 KB page every row, and the address translations, not the
// cells, would then set the pace.
void AskForLargePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const uintptr_t begin = (uintptr_t(block) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (uintptr_t(block) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint: failure is harmless
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace

utFloatGrid::~utFloatGrid() = default;

bool utFloatGrid::Allocate(int nx, int ny) {
    m_heights.reset();
    m_nx = m_ny = 0;
    if (nx <= 0 || ny <= 0 || int64_t(nx) * ny >= kMaxCells)
        return false;
    m_heights.reset(new (std::nothrow) float[size_t(nx) * size_t(ny)]);
    if (!m_heights)
        return false;
    AskForLargePages(m_heights.get(), size_t(nx) * size_t(ny) * sizeof(float));
    m_nx = nx;
    m_ny = ny;
    return true;
}

// The first cells are painted and copied over the rest a block at a time, the block staying in
// the first level cache: the library's copy is two to three times as fast as a loop of stores in
// a plain build, and under the address sanitizer of the test and fuzz builds a copy is checked
// once where a loop is checked at every cell (making a new job's grid spent most of its time there).
void utFloatGrid::Fill(float value) {
    if (!m_heights)
        return;
    constexpr size_t kBlockCells = 1024;
    float* const cells = m_heights.get();
    const size_t count = size_t(m_nx) * size_t(m_ny);
    const size_t block = std::min(count, kBlockCells);
    std::fill_n(cells, block, value);
    for (size_t at = block; at < count; at += block)
        std::memcpy(cells + at, cells, std::min(block, count - at) * sizeof(float));
}
