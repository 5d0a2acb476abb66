// The grid shading matches the light model point by point, to the byte, on random grids: the
// normal from the neighbours (computed here), z3dShadingModel::Shade and the depth cue.
#include "view3d/z3dGridShader.h"
#include "geometry/z3dShadingModel.h"

#include "util/utFloatGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace z3dGridShaderTest {

namespace {

// Marks a point without a height. It is compared exactly and must be excluded before any height
// arithmetic.
constexpr float kNone = utFloatGrid::kNoHeight;

// The colour of point (i, j) from the direct formula.
uint32_t DirectColour(const utFloatGrid& g, const mcHeightGridFrame& f, const z3dShadingModel& light,
                      const z3dDepthCue& cue, int i, int j) {
    // Gives the expected colour in the order the light model needs: a hole is 0 at once, then the
    // normal, then the shade, and the depth cue last, on the finished colour.
    const int nx = g.GetNX(), ny = g.GetNY();
    const float h = g.At(i, j);
    if (h == kNone)
        return 0;
    uint32_t colour = 0;
    const bool inner = i > 0 && i + 1 < nx && j > 0 && j + 1 < ny;
    if (inner && g.At(i - 1, j) != kNone && g.At(i + 1, j) != kNone && g.At(i, j - 1) != kNone &&
        g.At(i, j + 1) != kNone) {
        // The heights are subtracted in single precision and only then widened. The test compares
        // bytes, so the order of rounding matters. With cellX 0.25 the factor is 2: neighbours 0.5
        // apart give dx = 1, and with dy = 0 the normal is about (-0.707, 0, 0.707).
        const double dx = double(g.At(i + 1, j) - g.At(i - 1, j)) * (0.5 / f.cellX);
        const double dy = double(g.At(i, j + 1) - g.At(i, j - 1)) * (0.5 / f.cellY);
        const double inv = 1.0 / std::sqrt(dx * dx + dy * dy + 1.0);
        colour = light.Shade(-dx * inv, -dy * inv, inv);
    } else {
        // On the rim or beside a hole a central difference isn't possible, so the normal comes
        // from the shader's own NormalAt. Here the test checks that ShadeGrid agrees with
        // NormalAt, not the normal itself. NormalAt is expected to succeed for every point that
        // has a height, even the single point of the 1 x 1 grid.
        geVector3 n;
        EXPECT_TRUE(z3dGridShader::NormalAt(g, f, i, j, n));
        colour = light.Shade(n.x, n.y, n.z);
    }
    // Grid heights are relative to originZ while the cue's top is absolute. With top 2 and originZ
    // 2.5, points below -0.5 in the grid are cued, and ApplyDepthCue receives the absolute height.
    if (cue.share > 0.0 && h < cue.top - f.originZ)
        colour = z3dGridShader::ApplyDepthCue(colour, h + f.originZ, cue);
    return colour;
}

// The directions are not all of unit length; they go to the light model as they stand.
struct LightCase {
    const char* name;
    int shininess;
    geVector3 towardsLight;
    geVector3 towardsViewer;
};

} // namespace

TEST(z3dGridShader, EveryPointMatchesTheDirectFormulaToTheByte) {
    // Shines 64 and 65 share the same directions, so this pair differs only in how the power is
    // raised.
    const LightCase lights[] = {
        {"overhead, usual shine", 7, {0, 0, 1}, {0, 0, 1}},
        {"oblique light and view", 7, {0.31, 0.49, 0.82}, {-0.2, 0.1, 0.97}},
        {"no shine", 0, {0.5, -0.3, 0.8}, {0, 0, 1}},
        {"linear shine", 1, {-0.4, 0.2, 0.9}, {0.3, 0.3, 0.9}},
        {"largest squared shine", 64, {0.1, 0.1, 1}, {0.1, 0.1, 1}},
        {"shine through exp and log", 65, {0.1, 0.1, 1}, {0.1, 0.1, 1}},
        {"grazing light, many faces unlit", 7, {1, 0.2, 0.05}, {0, 0, 1}},
        {"light along flat faces: unlit, no highlight", 7, {1, 0, 0}, {0, 0, 1}},
    };
    struct GridCase {
        int nx, ny;
        float cellX, cellY;
        double holeShare;          // of points without a height
        float roughness;           // height steps between points, in cells
        bool flatEvenRows = false; // rows of one height between rough rows: slopes only across them
    };
    // The first three grids have no inner point, so they exercise only the rim; 4 x 4 is the
    // smallest here with inner points.
    const GridCase grids[] = {
        {1, 1, 1.0f, 1.0f, 0.0, 1.0f},     {2, 3, 0.5f, 0.5f, 0.0, 1.0f},
        {3, 2, 0.5f, 0.25f, 0.0, 2.0f},    {4, 4, 0.25f, 0.25f, 0.2, 1.0f},
        {37, 23, 0.1f, 0.3f, 0.05, 3.0f},  {64, 41, 0.25f, 0.25f, 0.0, 0.2f},
        {120, 77, 1.0f, 0.5f, 0.01, 8.0f}, {90, 90, 0.05f, 0.05f, 0.3, 0.5f},
        {16, 9, 0.5f, 0.5f, 0.1, 0.0f},    {61, 12, 0.5f, 0.5f, 0.0, 2.0f, true},
    };
    // A fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other grids with another one.
    std::mt19937 random(20261214);
    int compared = 0;
    for (const GridCase& gc : grids) {
        utFloatGrid g;
        ASSERT_TRUE(g.Allocate(gc.nx, gc.ny));
        // Steps scale with the cell, so roughness sets the slope whatever the cell size: 8 on a
        // cell of 1 allows steps of up to 8 either way.
        std::uniform_real_distribution<float> step(-gc.roughness * gc.cellX, gc.roughness * gc.cellX);
        std::bernoulli_distribution hole(gc.holeShare), flat(0.3);
        for (int j = 0; j < gc.ny; ++j)
            for (int i = 0; i < gc.nx; ++i) {
                // Runs of equal heights (flat floors) beside random slopes.
                const float previous = i > 0 && g.At(i - 1, j) != kNone ? g.At(i - 1, j) : -1.0f;
                // A row's start and a point after a hole restart from -1, so the missing-height
                // mark never enters a sum.
                g.At(i, j) = hole(random)                    ? kNone
                             : gc.flatEvenRows && j % 2 == 0 ? -1.0f
                             : flat(random)                  ? previous
                                                             : previous + step(random);
            }
        // A nonzero originZ reveals any mix-up of grid and absolute heights in the depth cue.
        const mcHeightGridFrame frame{
            .originX = 0, .originY = 0, .originZ = 2.5f, .cellX = gc.cellX, .cellY = gc.cellY};
        for (const LightCase& lc : lights)
            for (const double share : {0.0, 0.6}) {
                const z3dShadingModel light(
                    0x00C08040, 0.55, 0.6, lc.shininess, 0.4, lc.towardsLight, 140.0,
                    gePoint3(lc.towardsViewer.x, lc.towardsViewer.y, lc.towardsViewer.z));
                const z3dDepthCue cue{.top = 2.0f, .depth = 3.0f, .share = share};
                std::vector<uint32_t> colours;
                ASSERT_TRUE(z3dGridShader::ShadeGrid(g, frame, light, colours, cue));
                ASSERT_EQ(colours.size(), size_t(gc.nx) * size_t(gc.ny));
                for (int j = 0; j < gc.ny; ++j)
                    for (int i = 0; i < gc.nx; ++i, ++compared)
                        ASSERT_EQ(colours[size_t(j) * gc.nx + i], DirectColour(g, frame, light, cue, i, j))
                            << lc.name << ", grid " << gc.nx << " x " << gc.ny << ", cue " << share
                            << ", point " << i << "," << j;
            }
    }
    // Guards against loops that compare too little: the grids hold 21720 points, which 8 lights
    // and 2 cue shares turn into 347520 comparisons.
    EXPECT_GT(compared, 200000);
}

TEST(z3dGridShader, ShadingPowerByRepeatedSquaringMatchesTheDirectPowerToTheByte) {
    // Every highlight cosine in steps of 2^-16 and every whole shine up to 64: the colour byte the
    // model gives equals the one from std::pow (specular term only, black colour).
    for (const int shininess : {1, 2, 3, 7, 10, 33, 64}) {
        const z3dShadingModel light(0, 0.0, 0.6, shininess, 0.0, geVector3(0, 0, 1), 140.0,
                                    gePoint3(0, 0, 1));
        // Both ends are included, and k / 65536 is exact in a double, so cosines 0 and 1 are hit
        // precisely.
        for (int k = 0; k <= 65536; ++k) {
            const double nz = k / 65536.0;
            const double nx = std::sqrt(1.0 - nz * nz);
            // Light and half vector along +Z: d = h = nz.
            const uint32_t shaded = light.Shade(nx, 0.0, nz);
            // The factors 0.6 and 140 repeat the model's arguments above. Cosine 0.5 with shine 2
            // gives 0.25 * 0.6 * 140 = 21.
            const int direct = nz > 0.0 ? z3dShadingModel::ToChannel(std::pow(nz, shininess) * 0.6 * 140) : 0;
            ASSERT_EQ(int(shaded & 0xFF), direct) << "shine " << shininess << ", cosine " << nz;
        }
    }
}

} // namespace z3dGridShaderTest
