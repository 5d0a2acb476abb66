#include "util/utFloatGrid.h"

#include <algorithm>
#include <new>

utFloatGrid::~utFloatGrid() = default;

bool utFloatGrid::Allocate(int nx, int ny) {
    m_heights.reset();
    m_nx = m_ny = 0;
    if (nx <= 0 || ny <= 0 || int64_t(nx) * ny >= kMaxCells)
        return false;
    m_heights.reset(new (std::nothrow) float[size_t(nx) * size_t(ny)]);
    if (!m_heights)
        return false;
    m_nx = nx;
    m_ny = ny;
    return true;
}

void utFloatGrid::Fill(float value) {
    if (m_heights)
        std::fill_n(m_heights.get(), size_t(m_nx) * size_t(m_ny), value);
}
