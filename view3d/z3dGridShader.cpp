#include "view3d/z3dGridShader.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kNoHeight = utFloatGrid::kNoHeight;

// The slope along one axis from the defined neighbours of `centre`: central where both exist,
// one-sided where one does, flat where none does.
inline double Slope(float before, float centre, float after, double cell) {
    const bool hasBefore = before != kNoHeight;
    const bool hasAfter = after != kNoHeight;
    if (hasBefore && hasAfter)
        return double(after - before) / (2.0 * cell);
    if (hasAfter)
        return double(after - centre) / cell;
    if (hasBefore)
        return double(centre - before) / cell;
    return 0.0;
}

} // namespace

bool z3dGridShader::NormalAt(const utFloatGrid& heights, const mcHeightGridFrame& frame, int i, int j,
                             geVector3& normal) {
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    const float h = heights.At(i, j);
    if (h == kNoHeight)
        return false;
    const float left = i > 0 ? heights.At(i - 1, j) : kNoHeight;
    const float right = i + 1 < nx ? heights.At(i + 1, j) : kNoHeight;
    const float below = j > 0 ? heights.At(i, j - 1) : kNoHeight;
    const float above = j + 1 < ny ? heights.At(i, j + 1) : kNoHeight;
    const double dx = Slope(left, h, right, frame.cellX);
    const double dy = Slope(below, h, above, frame.cellY);
    const double len = std::sqrt(dx * dx + dy * dy + 1.0);
    normal.Set(-dx / len, -dy / len, 1.0 / len);
    return true;
}

void z3dGridShader::ShadeRows(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                              const z3dShadingModel& light, int firstRow, int endRow, uint32_t* colours,
                              const z3dDepthCue& cue) {
    const bool cued = cue.share > 0.0;
    const float cueTop = cue.top - frame.originZ; // compared with stored heights
    const int nx = heights.GetNX();
    const int ny = heights.GetNY();
    const float* z = heights.Heights();
    const double halfInvCellX = 0.5 / frame.cellX;
    const double halfInvCellY = 0.5 / frame.cellY;
    for (int j = firstRow; j < endRow; ++j) {
        const float* row = z + size_t(j) * size_t(nx);
        uint32_t* out = colours + size_t(j) * size_t(nx);
        const bool inner = j > 0 && j + 1 < ny;
        // Neighbouring points mostly share their height differences (flat tops and floors,
        // constant slopes): the last differences' colour is reused, exactly.
        float lastDX = std::numeric_limits<float>::quiet_NaN();
        float lastDY = lastDX;
        uint32_t lastColour = 0;
        for (int i = 0; i < nx; ++i) {
            const float h = row[i];
            if (h == kNoHeight) {
                out[i] = 0;
                continue;
            }
            // Fast path: all four neighbours defined (central differences).
            if (inner && i > 0 && i + 1 < nx) {
                const float l = row[i - 1], r = row[i + 1], b = row[i - nx], a = row[i + nx];
                if (l != kNoHeight && r != kNoHeight && b != kNoHeight && a != kNoHeight) {
                    const float rise = r - l, climb = a - b;
                    if (rise != lastDX || climb != lastDY) {
                        const double dx = double(rise) * halfInvCellX;
                        const double dy = double(climb) * halfInvCellY;
                        const double inv = 1.0 / std::sqrt(dx * dx + dy * dy + 1.0);
                        lastColour = light.Shade(-dx * inv, -dy * inv, inv);
                        lastDX = rise;
                        lastDY = climb;
                    }
                    out[i] = cued && h < cueTop ? ApplyDepthCue(lastColour, h + frame.originZ, cue) : lastColour;
                    continue;
                }
            }
            geVector3 n;
            NormalAt(heights, frame, i, j, n);
            out[i] = light.Shade(n.x, n.y, n.z);
            if (cued && h < cueTop)
                out[i] = ApplyDepthCue(out[i], h + frame.originZ, cue);
        }
    }
}

bool z3dGridShader::ShadeGrid(const utFloatGrid& heights, const mcHeightGridFrame& frame,
                              const z3dShadingModel& light, std::vector<uint32_t>& colours, const z3dDepthCue& cue) {
    if (!heights.IsAllocated()) {
        colours.clear();
        return false;
    }
    colours.resize(size_t(heights.GetCellCount())); // every entry is written below
    ShadeRows(heights, frame, light, 0, heights.GetNY(), colours.data(), cue);
    return true;
}
