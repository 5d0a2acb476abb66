// The heavier algorithms of cmMeshModel: the ball offset surface, the packed-height loader,
// rendering, normals, triangles and the border fills.
#include "model/cmMeshModel.h"

#include "geometry/gePlane.h"
#include "util/utFloodFillGrid.h"
#include "util/utProgressBar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#include <zlib.h>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

bool IsDefinedHeight(float h) {
    return h != utFloatGrid::kNoHeight;
}

// The packed form spans its range in this many steps; value 0 is "no height".
constexpr double kPackedSteps = 65000.0;
constexpr int kPackedHeaderBytes = 8;

} // namespace

std::unique_ptr<cmMeshModel> cmMeshModel::CreateOffsetModel(double radius, utProgressBar* progress) const {
    auto out = Clone(true);
    if (!out || !(radius > 0.0))
        return out;
    const double cell = GetAverageCellSize();
    const int d = std::max(1, int(radius / cell + 0.5));
    const int side = 2 * d + 1;
    // kernel(r, k): the ball's height above its centre plane at cell offset (k - d, r - d).
    std::vector<float> kernel(size_t(side) * side, kNoHeight);
    for (int r = 0; r < side; ++r)
        for (int k = 0; k < side; ++k) {
            const double dx = cell * (d - k), dy = cell * (d - r);
            const double arg = radius * radius - dx * dx - dy * dy;
            if (arg >= 0.0)
                kernel[size_t(r) * side + k] = float(std::sqrt(arg));
        }
    if (progress)
        progress->SetPercent(0);
    const int nx = m_nx, ny = m_ny;
    std::atomic<bool> cancelled = false;
    std::atomic<int> rowsDone = 0;
    // Rows are independent: each reads this grid and writes its own row of `out`.
#pragma omp parallel for schedule(dynamic)
    for (int i = 0; i < ny; ++i) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        float* outRow = &out->At(0, i);
        for (int j = 0; j < nx; ++j) {
            float best = kNoHeight;
            bool found = false;
            const int r0 = std::max(0, d - i), r1 = std::min(side - 1, d + ny - 1 - i);
            const int k0 = std::max(0, d - j), k1 = std::min(side - 1, d + nx - 1 - j);
            for (int r = r0; r <= r1; ++r) {
                const float* kRow = &kernel[size_t(r) * side];
                const float* src = Heights() + size_t(i - d + r) * size_t(nx) + size_t(j - d + k0);
                for (int k = k0; k <= k1; ++k) {
                    const float kv = kRow[k], h = src[k - k0];
                    if (!IsDefinedHeight(kv) || !IsDefinedHeight(h))
                        continue;
                    const float v = kv + h;
                    if (!found || v > best) {
                        best = v;
                        found = true;
                    }
                }
            }
            outRow[j] = best;
        }
        const int done = ++rowsDone;
        if (progress) {
#ifdef _OPENMP
            const bool reporter = omp_get_thread_num() == 0;
#else
            const bool reporter = true;
#endif
            if (reporter &&
                (!progress->SetPercent(int(double(done) / ny * 100.0)) || progress->IsCancelled()))
                cancelled = true;
        }
    }
    if (cancelled)
        return nullptr;
    out->InvalidateHeightRange();
    return out;
}

bool cmMeshModel::LoadPackedHeights(const void* packed, int packedLength) {
    if (!m_heights || !packed || packedLength <= 0)
        return false;
    const int64_t expected = kPackedHeaderBytes + 2 * GetCellCount();
    // One byte more than expected so that an over-long stream is told from an exact one.
    std::vector<uint8_t> buffer(size_t(expected) + 1, 0);
    uLongf length = uLongf(buffer.size());
    if (uncompress(buffer.data(), &length, static_cast<const Bytef*>(packed), uLong(packedLength)) != Z_OK ||
        int64_t(length) != expected)
        return false;
    float base, range;
    std::memcpy(&base, buffer.data(), 4);
    std::memcpy(&range, buffer.data() + 4, 4);
    InvalidateHeightRange();
    float* h = Heights();
    const uint8_t* values = buffer.data() + kPackedHeaderBytes;
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k) {
        uint16_t v;
        std::memcpy(&v, values + 2 * k, 2);
        h[k] = v == 0 ? kNoHeight : base + range * float(double(v - 1) / kPackedSteps);
    }
    return true;
}

// ---- rendering, normals, triangles and border fills ---------------------------------------------

namespace {

// Below this |denominator| the triangle's weights are not computed (degenerate).
constexpr double kTriangleMinDenominator = 1e-10;
// A cross product of at most this squared length is no plane.
constexpr double kTriangleMinNormalSq = 1e-99;
// Edge tolerance of AddTriangle as a fraction of the summed cell sizes.
constexpr double kTriangleEdgeFraction = 0.005;
// RemoveWaste changes nothing unless at least this many island cells remain.
constexpr int64_t kWasteMinIslandCells = 10;
// Mask values of the border fills.
constexpr uint8_t kMaskOut = 0;
constexpr uint8_t kMaskIn = 1;
constexpr uint8_t kMaskBorderFilled = 2;

cmIndexedImage::PaletteEntry PaletteFromColour(uint32_t colour, uint8_t reserved) {
    cmIndexedImage::PaletteEntry e;
    e.red = uint8_t(colour & 0xFF);
    e.green = uint8_t((colour >> 8) & 0xFF);
    e.blue = uint8_t((colour >> 16) & 0xFF);
    e.reserved = reserved;
    return e;
}

// Fills with `value` from every border cell whose mask is kMaskIn: row 0, row ny - 1, then
// columns 0 and nx - 1 between them.
void FillFromBorder(utFloodFillGrid& mask, uint8_t value) {
    const int nx = mask.GetWidth(), ny = mask.GetHeight();
    auto from = [&](int x, int y) {
        if (mask.At(x, y) == kMaskIn)
            mask.FloodFill(x, y, value);
    };
    for (int i = 0; i < nx; ++i)
        from(i, 0);
    for (int i = 0; i < nx; ++i)
        from(i, ny - 1);
    for (int j = 1; j < ny - 1; ++j)
        from(0, j);
    for (int j = 1; j < ny - 1; ++j)
        from(nx - 1, j);
}

// Marks each cell kMaskIn where `isIn(height)` holds, else kMaskOut; the mask is as large as the grid.
template <class IsIn> void MarkCells(utFloodFillGrid& mask, const float* heights, IsIn isIn) {
    uint8_t* m = mask.Cells();
    const int64_t n = int64_t(mask.GetWidth()) * int64_t(mask.GetHeight());
    for (int64_t k = 0; k < n; ++k)
        m[k] = isIn(heights[k]) ? kMaskIn : kMaskOut;
}

// Sets every height whose mask cell holds `tag` to `value`.
void SetHeightsWhereMasked(float* heights, const utFloodFillGrid& mask, uint8_t tag, float value) {
    const uint8_t* m = mask.Cells();
    const int64_t n = int64_t(mask.GetWidth()) * int64_t(mask.GetHeight());
    for (int64_t k = 0; k < n; ++k)
        if (m[k] == tag)
            heights[k] = value;
}

// A cell index for a coordinate in cells, truncated and kept within int.
int TruncateToCell(double cells) {
    constexpr double kLimit = double(1 << 30);
    if (!(cells > -kLimit))
        return -(1 << 30);
    if (!(cells < kLimit))
        return 1 << 30;
    return int(cells);
}

} // namespace

void cmMeshModel::GetCellIndex(double x, double y, int& column, int& row) const {
    column = m_cellX > 0.0f ? TruncateToCell(std::floor((x - m_originX) / m_cellX)) : 0;
    row = m_cellY > 0.0f ? TruncateToCell(std::floor((y - m_originY) / m_cellY)) : 0;
}

bool cmMeshModel::RenderToImage(cmIndexedImage* image, int firstIndex, int lastIndex, uint32_t rampColour,
                                uint32_t undefinedColour) {
    if (!image || !IsAllocated() || image->bitsPerPixel != 8 || image->width != m_nx ||
        image->height != m_ny || !image->HasPixels() || firstIndex < 0 || lastIndex > 255 ||
        lastIndex <= firstIndex)
        return false;
    float low = kNoHeight, high = kNoHeight;
    if (!GetHeightRange(low, high) || low == high) {
        low = 0.0f;
        high = 1.0f;
    }
    // (h - low) x indices / range in double, not over a rounded float step: the highest height
    // then lands on the last index, not one short of it.
    const double indices = double(lastIndex - firstIndex), range = double(high) - double(low);
    image->palette[0] = PaletteFromColour(undefinedColour, 0);
    const cmIndexedImage::PaletteEntry ramp = PaletteFromColour(rampColour, 0);
    for (int i = 1; i < 256; ++i) {
        cmIndexedImage::PaletteEntry& e = image->palette[size_t(i)];
        e.red = uint8_t(ramp.red * i / 255);
        e.green = uint8_t(ramp.green * i / 255);
        e.blue = uint8_t(ramp.blue * i / 255);
        e.reserved = 255;
    }
    const float* h = Heights();
    for (int64_t k = 0, n = GetCellCount(); k < n; ++k) {
        if (!IsDefinedHeight(h[k])) {
            image->pixels[size_t(k)] = 0;
            continue;
        }
        const double steps = (double(h[k]) - double(low)) * indices / range;
        // NaN and heights below the range take the first index.
        const int index = firstIndex + (steps > 0.0 ? int(std::min(steps, 256.0)) : 0);
        image->pixels[size_t(k)] = uint8_t(std::min(index, 255));
    }
    image->transparentIndex = 0;
    image->transparentColour = undefinedColour;
    return true;
}

bool cmMeshModel::GetNormalAt(int col, int row, geVector3& normal, bool normalise) const {
    if (!IsAllocated() || col <= 0 || col >= m_nx - 1 || row <= 0 || row >= m_ny - 1)
        return false;
    const float centre = At(col, row);
    if (!IsDefinedHeight(centre))
        return false;
    const bool lowestKnown = IsDefinedHeight(m_minHeight) && !std::isnan(m_minHeight);
    // The difference across the centre and the span it is taken over.
    auto difference = [&](float before, float after, double cell, double& span) {
        span = 2.0 * cell;
        for (float* h : {&before, &after})
            if (!IsDefinedHeight(*h)) {
                if (lowestKnown) {
                    *h = m_minHeight;
                } else {
                    *h = centre;
                    span -= cell;
                }
            }
        return double(after - before);
    };
    double spanX = 0.0, spanY = 0.0;
    const double dx = difference(At(col - 1, row), At(col + 1, row), m_cellX, spanX);
    const double dy = difference(At(col, row - 1), At(col, row + 1), m_cellY, spanY);
    const geVector3 u = dx == 0.0 ? geVector3(1.0, 0.0, 0.0) : geVector3(spanX, 0.0, dx);
    const geVector3 v = dy == 0.0 ? geVector3(0.0, 1.0, 0.0) : geVector3(0.0, spanY, dy);
    normal = Cross(u, v);
    if (normalise)
        normal.Normalize();
    return true;
}

bool IsPointInTriangle(const gePoint3& a, const gePoint3& b, const gePoint3& c, const gePoint3& p,
                       double tolerance) {
    const double den = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(den) < kTriangleMinDenominator)
        return false;
    const double wa = ((c.y - p.y) * (b.x - p.x) - (b.y - p.y) * (c.x - p.x)) / den;
    const double wc = ((b.y - p.y) * (a.x - p.x) - (b.x - p.x) * (a.y - p.y)) / den;
    const double wb = ((c.x - p.x) * (a.y - p.y) - (c.y - p.y) * (a.x - p.x)) / den;
    const bool za = std::abs(wa) < tolerance, zb = std::abs(wb) < tolerance, zc = std::abs(wc) < tolerance;
    if (wa > 0.0 && wb > 0.0 && wc > 0.0)
        return true;
    if (za) {
        if (wb > 0.0 && wc > 0.0)
            return true;
    } else if (!zb && !zc) {
        return false;
    }
    if ((zb && wa > 0.0 && wc > 0.0) || (zc && wa > 0.0 && wb > 0.0))
        return true;
    return int(za) + int(zb) + int(zc) >= 2;
}

bool cmMeshModel::AddTriangle(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3, bool keepHigher) {
    if (!IsAllocated() || !(m_cellX > 0.0f) || !(m_cellY > 0.0f))
        return false;
    const gePoint3 shift(m_originX, m_originY, m_originZ);
    const gePoint3 q1(p1.x - shift.x, p1.y - shift.y, p1.z - shift.z);
    const gePoint3 q2(p2.x - shift.x, p2.y - shift.y, p2.z - shift.z);
    const gePoint3 q3(p3.x - shift.x, p3.y - shift.y, p3.z - shift.z);
    const double minX = std::min({q1.x, q2.x, q3.x}), maxX = std::max({q1.x, q2.x, q3.x});
    const double minY = std::min({q1.y, q2.y, q3.y}), maxY = std::max({q1.y, q2.y, q3.y});
    const double minZ = std::min({q1.z, q2.z, q3.z}), maxZ = std::max({q1.z, q2.z, q3.z});
    const int c0 = std::max(0, TruncateToCell(minX / m_cellX) - 1);
    const int c1 = std::min(m_nx - 1, TruncateToCell(maxX / m_cellX) + 1);
    const int r0 = std::max(0, TruncateToCell(minY / m_cellY) - 1);
    const int r1 = std::min(m_ny - 1, TruncateToCell(maxY / m_cellY) + 1);

    gePlane plane(q1, q2, q3);
    if (plane.IsInvalid()) {
        geVector3 n = Cross(q2 - q1, q3 - q1);
        if (!(n.LengthSq() > kTriangleMinNormalSq))
            return true;
        n.Normalize();
        n = -n;
        plane = gePlane(n, Dot(n, geVector3(q1.x, q1.y, q1.z)));
        if (plane.IsInvalid())
            return true;
    }
    const double tolerance = (double(m_cellX) + m_cellY) * kTriangleEdgeFraction;
    bool changed = false;
    for (int j = r0; j <= r1; ++j)
        for (int i = c0; i <= c1; ++i) {
            // The sample itself, where every reader of the grid places it (not the middle of the
            // span to the next one).
            const gePoint3 sample(i * double(m_cellX), j * double(m_cellY), 0.0);
            gePoint3 hit;
            if (!IsPointInTriangle(q1, q2, q3, sample, tolerance) ||
                !plane.Intersect(sample, geVector3(0.0, 0.0, 1.0), hit, true))
                continue;
            const float z = float(std::clamp(hit.z, minZ, maxZ));
            float& cell = At(i, j);
            if (!IsDefinedHeight(cell) || (keepHigher ? z > cell : z < cell)) {
                if (!changed)
                    InvalidateHeightRange();
                cell = z;
                changed = true;
            }
        }
    return true;
}

bool cmMeshModel::RemoveWaste(float level, float value) {
    if (!IsAllocated())
        return false;
    utFloodFillGrid mask(m_nx, m_ny);
    if (!mask.IsAllocated())
        return false;
    MarkCells(mask, Heights(), [level](float h) { return IsDefinedHeight(h) && h > level; });
    FillFromBorder(mask, kMaskOut);
    const uint8_t* m = mask.Cells();
    const int64_t n = GetCellCount();
    int64_t islands = 0;
    for (int64_t k = 0; k < n; ++k)
        islands += m[k] == kMaskIn;
    if (islands < kWasteMinIslandCells)
        return false;
    InvalidateHeightRange();
    SetHeightsWhereMasked(Heights(), mask, kMaskOut, value);
    return true;
}

bool cmMeshModel::ReplaceBorderLevel(float level, float value, float tolerance) {
    if (!IsAllocated())
        return false;
    utFloodFillGrid mask(m_nx, m_ny);
    if (!mask.IsAllocated())
        return false;
    MarkCells(mask, Heights(),
              [level, tolerance](float h) { return !IsDefinedHeight(h) || std::abs(h - level) < tolerance; });
    FillFromBorder(mask, kMaskBorderFilled);
    InvalidateHeightRange();
    SetHeightsWhereMasked(Heights(), mask, kMaskBorderFilled, value);
    return true;
}
