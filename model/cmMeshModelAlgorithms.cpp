// The heavier algorithms of cmMeshModel: the ball offset surface and the packed-height loader.
#include "model/cmMeshModel.h"

#include "util/utProgressBar.h"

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
