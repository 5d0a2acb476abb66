#pragma once
// Where a 3D roughing's tool can go, worked out from the model's samples alone (none of the
// program's slicing, offsetting or draping): the tool taken as its cylinder, which holds every
// tool's shape, stands at a centre when no sample within a radius of it rises above a height.
// Centres lie on a lattice of the samples' own spacing that reaches past the block as far as the
// boundary and its offset; distances to the samples come from an exact distance transform, one
// per height asked.  Also the places the moves at one height pass near, for the cover of a level.
// Test support only.
#include "Rs274Runner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace calc3dJobs {

// A squared distance beyond any on a lattice: no seed.
inline constexpr double kFarSquared = 1e20;

// The squared distance, in lattice steps, from every point of an nx x ny lattice to the nearest
// seed (Felzenszwalb and Huttenlocher's lower envelope of parabolas, by rows then columns); a
// huge value where there is no seed.
inline std::vector<double> SquaredSeedDistance(const std::vector<char>& seeds, int nx, int ny) {
    std::vector<double> d(seeds.size());
    for (size_t k = 0; k < seeds.size(); ++k)
        d[k] = seeds[k] ? 0.0 : kFarSquared;
    auto pass = [](std::vector<double>& f, std::vector<double>& out) {
        const int n = int(f.size());
        // Where the parabolas of seeds q and p cross.
        auto crossing = [&f](int q, int p) {
            return ((f[size_t(q)] + double(q) * q) - (f[size_t(p)] + double(p) * p)) / (2.0 * (q - p));
        };
        std::vector<int> v(static_cast<size_t>(n));
        std::vector<double> z(static_cast<size_t>(n) + 1);
        int k = -1;
        for (int q = 0; q < n; ++q) {
            if (f[size_t(q)] >= kFarSquared)
                continue;
            while (k > 0 && crossing(q, v[size_t(k)]) <= z[size_t(k)])
                --k;
            ++k;
            v[size_t(k)] = q;
            z[size_t(k)] = k == 0 ? -kFarSquared : crossing(q, v[size_t(k - 1)]);
            z[size_t(k) + 1] = kFarSquared;
        }
        if (k < 0) {
            std::fill(out.begin(), out.end(), kFarSquared);
            return;
        }
        int at = 0;
        for (int q = 0; q < n; ++q) {
            while (z[size_t(at) + 1] < q)
                ++at;
            const int p = v[size_t(at)];
            out[size_t(q)] = double(q - p) * (q - p) + f[size_t(p)];
        }
    };
    std::vector<double> f, out;
    f.resize(size_t(nx)), out.resize(size_t(nx));
    for (int j = 0; j < ny; ++j) {
        std::copy_n(d.begin() + ptrdiff_t(j) * nx, nx, f.begin());
        pass(f, out);
        std::copy_n(out.begin(), nx, d.begin() + ptrdiff_t(j) * nx);
    }
    f.resize(size_t(ny)), out.resize(size_t(ny));
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j)
            f[size_t(j)] = d[size_t(j) * size_t(nx) + size_t(i)];
        pass(f, out);
        for (int j = 0; j < ny; ++j)
            d[size_t(j) * size_t(nx) + size_t(i)] = std::min(out[size_t(j)], kFarSquared);
    }
    return d;
}

class RoughingReach {
public:
    // Samples i = 0..nx-1, j = 0..ny-1 stand at (i * cell, j * cell); `inside(x, y)`: how far the
    // point lies outside the area the tool's centre may work in (negative inside); the lattice
    // reaches `past` beyond the samples and beyond `extent` (x0, y0, x1, y1).
    RoughingReach(int nx, int ny, double cell, const std::function<double(double, double)>& outside,
                  const std::array<double, 4>& extent, double past)
        : m_samplesX(nx), m_samplesY(ny), m_cell(cell) {
        const double x0 = std::min(0.0, extent[0]) - past, y0 = std::min(0.0, extent[1]) - past;
        const double x1 = std::max((nx - 1) * cell, extent[2]) + past,
                     y1 = std::max((ny - 1) * cell, extent[3]) + past;
        m_i0 = int(std::floor(x0 / cell)), m_j0 = int(std::floor(y0 / cell));
        m_nx = int(std::ceil(x1 / cell)) - m_i0 + 1, m_ny = int(std::ceil(y1 / cell)) - m_j0 + 1;
        m_outside.resize(size_t(m_nx) * size_t(m_ny));
        for (int j = 0; j < m_ny; ++j)
            for (int i = 0; i < m_nx; ++i)
                m_outside[Index(i, j)] = outside(X(i), Y(j));
    }
    int CellsX() const { return m_nx; }
    int CellsY() const { return m_ny; }
    double X(int i) const { return (i + m_i0) * m_cell; }
    double Y(int j) const { return (j + m_j0) * m_cell; }
    size_t Index(int i, int j) const { return size_t(j) * size_t(m_nx) + size_t(i); }

    // Where a centre may lie: `inset` inside the area, within `box` (x0, y0, x1, y1) when given,
    // and within `touch` of a sample when given (a cut there reaches the block).
    struct Where {
        double inset = 0.0;
        const std::array<double, 4>* box = nullptr;
        double touch = 0.0;
    };
    // The centres whose cylinder of `radius` has no sample above `z` (by `heights`, per sample).
    std::vector<char> Fits(const std::vector<double>& heights, double z, double radius,
                           const Where& where) const {
        std::vector<char> seeds(m_outside.size(), 0);
        for (int j = 0; j < m_samplesY; ++j)
            for (int i = 0; i < m_samplesX; ++i)
                if (heights[size_t(j) * size_t(m_samplesX) + size_t(i)] > z)
                    seeds[Index(i - m_i0, j - m_j0)] = 1;
        const std::vector<double> d = SquaredSeedDistance(seeds, m_nx, m_ny);
        const double clear = (radius / m_cell) * (radius / m_cell);
        std::vector<char> fits(m_outside.size(), 0);
        for (int j = 0; j < m_ny; ++j)
            for (int i = 0; i < m_nx; ++i) {
                const size_t k = Index(i, j);
                fits[k] = d[k] > clear && m_outside[k] <= -where.inset && Within(i, j, where);
            }
        return fits;
    }
    bool FitsAnywhere(const std::vector<double>& heights, double z, double radius, const Where& where) const {
        const std::vector<char> fits = Fits(heights, z, radius, where);
        return std::find(fits.begin(), fits.end(), 1) != fits.end();
    }
    // The lowest height at which the cylinder fits somewhere (one of `heights`), or infinity where
    // it fits nowhere.
    double Lowest(const std::vector<double>& heights, double radius, const Where& where) const {
        std::vector<double> values = heights;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        if (values.empty() || !FitsAnywhere(heights, values.back(), radius, where))
            return std::numeric_limits<double>::infinity();
        size_t lo = 0, hi = values.size() - 1; // fits at hi
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (FitsAnywhere(heights, values[mid], radius, where))
                hi = mid;
            else
                lo = mid + 1;
        }
        return values[hi];
    }

    // The squared distance, in lattice steps, from each centre to the nearest lattice point that
    // the axis of a move in `moves` (from `start` on) passes within 0.71 of a step of; only moves
    // selected by `which(from z, to z)` count.
    std::vector<double>
    SquaredDistanceToMoves(const std::vector<Rs274Motion>& moves, double x, double y, double z,
                           const std::function<bool(const Rs274Motion&, double)>& which) const {
        std::vector<char> seeds(m_outside.size(), 0);
        auto mark = [&](double px, double py) {
            const int i = int(std::lround(px / m_cell)) - m_i0, j = int(std::lround(py / m_cell)) - m_j0;
            if (i >= 0 && j >= 0 && i < m_nx && j < m_ny)
                seeds[Index(i, j)] = 1;
        };
        // Points a quarter step apart along each move: each within 0.13 of a step of the axis.
        const double step = m_cell / 4;
        for (const Rs274Motion& m : moves) {
            if (which(m, z)) {
                if (m.kind != Rs274Motion::arc) {
                    const int n = std::max(1, int(std::ceil(std::hypot(m.x - x, m.y - y) / step)));
                    for (int k = 0; k <= n; ++k)
                        mark(x + (m.x - x) * k / n, y + (m.y - y) * k / n);
                } else {
                    const double r = std::hypot(x - m.cx, y - m.cy);
                    const double a0 = m.StartAngleFrom(x, y);
                    const double sweep = m.SweepFrom(x, y);
                    const int n = std::max(8, int(std::ceil(std::fabs(sweep) * r / step)));
                    for (int k = 0; k <= n; ++k)
                        mark(m.cx + r * std::cos(a0 + sweep * k / n),
                             m.cy + r * std::sin(a0 + sweep * k / n));
                }
            }
            x = m.x, y = m.y, z = m.z;
        }
        return SquaredSeedDistance(seeds, m_nx, m_ny);
    }

private:
    bool Within(int i, int j, const Where& where) const {
        const double x = X(i), y = Y(j);
        if (where.box &&
            !(x >= (*where.box)[0] && y >= (*where.box)[1] && x <= (*where.box)[2] && y <= (*where.box)[3]))
            return false;
        if (where.touch <= 0.0)
            return true;
        const double dx = std::max({0.0, -x, x - (m_samplesX - 1) * m_cell}),
                     dy = std::max({0.0, -y, y - (m_samplesY - 1) * m_cell});
        return std::hypot(dx, dy) <= where.touch;
    }

    int m_samplesX, m_samplesY;
    double m_cell;
    int m_i0 = 0, m_j0 = 0, m_nx = 0, m_ny = 0;
    std::vector<double> m_outside;
};

} // namespace calc3dJobs
