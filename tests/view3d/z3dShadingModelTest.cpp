// The light model's terms, rounding and cap, and the grid shading built on it.
#include "geometry/z3dShadingModel.h"
#include "model/z3dTextureImage.h"
#include "view3d/z3dDrawableHeightGrid.h"
#include "view3d/z3dGridShader.h"

#include "model/cmMeshModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace z3dShadingModelTest {

namespace {

// The relief drawing's model light with a light along +Z and the viewer along +Z.
z3dShadingModel ModelLight(uint32_t colour) {
    return z3dShadingModel(colour, 0.55, 0.6, 7, 0.4, geVector3(0, 0, 2), 140.0, gePoint3(0, 0, 1));
}

int Channel(uint32_t word, int byte) {
    return int((word >> (8 * byte)) & 0xFF);
}

} // namespace

TEST(z3dShadingModel, NormalPerpendicularToTheLightGetsOnlyAmbient) {
    const z3dShadingModel light = ModelLight(0x00C86432); // 200, 100, 50
    const uint32_t lit = light.Shade(geVector3(1, 0, 0));
    EXPECT_EQ(Channel(lit, 0), 20); // 0.4 x 50
    EXPECT_EQ(Channel(lit, 1), 40); // 0.4 x 100
    EXPECT_EQ(Channel(lit, 2), 80); // 0.4 x 200
}

TEST(z3dShadingModel, FullLightIsCappedAt254) {
    // n = L = H: 0.6 x 140 + (0.4 + 0.55) x 200 = 274.
    const z3dShadingModel light = ModelLight(0x00C8C8C8);
    EXPECT_EQ(light.Shade(geVector3(0, 0, 1)), 0x00FEFEFEu);
    // A dark channel stays below the cap: 84 + 0.95 x 10 = 93.5.
    EXPECT_EQ(Channel(light.ShadeColour(geVector3(0, 0, 1), 0x0000000A), 0), 93);
}

TEST(z3dShadingModel, FacesTurnedAwayGetNoHighlight) {
    const z3dShadingModel light = ModelLight(0x00646464);
    EXPECT_EQ(light.Shade(geVector3(0, 0, -1)), 0x00282828u) << "0.4 x 100 = 40";
}

TEST(z3dShadingModel, ChannelRoundingToSixteenFractionBits) {
    EXPECT_EQ(z3dShadingModel::ToChannel(253.99999), 253);
    EXPECT_EQ(z3dShadingModel::ToChannel(253.999999), 254);
    EXPECT_EQ(z3dShadingModel::ToChannel(2.99), 2);
    EXPECT_EQ(z3dShadingModel::ToChannel(1000.0), 254);
}

TEST(z3dShadingModel, KeepsTheByteOrderOfTheColour) {
    const z3dShadingModel light = ModelLight(0x00000080);
    const uint32_t lit = light.Shade(geVector3(1, 0, 0));
    EXPECT_EQ(lit, 0x00000033u) << "0.4 x 128 = 51 stays in the low byte";
}

TEST(z3dGridShader, NormalsFollowTheSlopeAndSkipMissingHeights) {
    // z = 0.5 x: every normal is (-0.5, 0, 1) normalised, also at the borders.
    cmMeshModel grid(5, 4, 5.0, 4.0); // cells of 1
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            grid.SetHeight(i, j, 0.5f * i);
    grid.SetHeight(2, 2, utFloatGrid::kNoHeight);
    const double len = std::sqrt(1.25);
    for (const auto& [i, j] : {std::pair{0, 0}, {4, 3}, {1, 2}, {3, 2}, {2, 1}}) {
        geVector3 n;
        ASSERT_TRUE(z3dGridShader::NormalAt(grid, grid.GetFrame(), i, j, n));
        EXPECT_NEAR(n.x, -0.5 / len, 1e-6) << i << "," << j;
        EXPECT_NEAR(n.y, 0.0, 1e-6);
        EXPECT_NEAR(n.z, 1.0 / len, 1e-6);
    }
    geVector3 n;
    EXPECT_FALSE(z3dGridShader::NormalAt(grid, grid.GetFrame(), 2, 2, n));

    const z3dShadingModel light = ModelLight(0x00C8C8C8);
    std::vector<uint32_t> colours;
    ASSERT_TRUE(z3dGridShader::ShadeGrid(grid, grid.GetFrame(), light, colours));
    ASSERT_EQ(colours.size(), 20u);
    EXPECT_EQ(colours[2 * 5 + 2], 0u);
    const uint32_t expected = light.Shade(geVector3(-0.5 / len, 0.0, 1.0 / len));
    EXPECT_EQ(colours[1 * 5 + 1], expected);
    EXPECT_EQ(colours[3 * 5 + 4], expected);
}

TEST(z3dGridShader, DepthCueDarkensPointsBelowTheTopOnly) {
    const z3dDepthCue cue{.top = 5.0f, .depth = 4.0f, .share = 0.5};
    EXPECT_EQ(z3dGridShader::ApplyDepthCue(0x00C86432, 5.0f, cue), 0x00C86432u) << "the top keeps its colour";
    EXPECT_EQ(z3dGridShader::ApplyDepthCue(0x00C86432, 6.0f, cue), 0x00C86432u) << "above the top too";
    EXPECT_EQ(z3dGridShader::ApplyDepthCue(0x00C86432, 1.0f, cue), 0x00643219u) << "full depth: half";
    EXPECT_EQ(z3dGridShader::ApplyDepthCue(0x00C86432, -3.0f, cue), 0x00643219u) << "deeper: still half";
    EXPECT_EQ(z3dGridShader::ApplyDepthCue(0x00C86432, 3.0f, cue), 0x00964B25u)
        << "half depth: three quarters";

    // A flat floor below the top shades darker than the top itself.
    cmMeshModel grid(6, 6, 6.0, 6.0);
    grid.FillHeights(0.0f);
    for (int j = 0; j < 6; ++j)
        for (int i = 3; i < 6; ++i)
            grid.SetHeight(i, j, -2.0f);
    z3dDrawableHeightGrid drawable(&grid);
    std::vector<uint32_t> colours;
    const z3dShadingModel light = drawable.MakeLight(geVector3(0, 0, -1));
    ASSERT_TRUE(z3dGridShader::ShadeGrid(grid, grid.GetFrame(), light, colours, drawable.MakeDepthCue()));
    EXPECT_EQ(colours[0], light.Shade(geVector3(0, 0, 1)));
    EXPECT_LT(colours[5] & 0xFF, colours[0] & 0xFF);
}

TEST(z3dDrawableHeightGrid, BoundsCoverTheGridPointsAndHeights) {
    cmMeshModel grid(11, 6, 11.0, 6.0); // cells of 1
    grid.FillHeights(2.0f);
    grid.SetHeight(3, 3, -4.0f);
    grid.SetOrigin(5.0f, 6.0f, 1.0f);
    z3dDrawableHeightGrid drawable(&grid);
    EXPECT_TRUE(drawable.IsSurface());
    EXPECT_EQ(drawable.GetBounds(), geBox3(gePoint3(5, 6, -3), gePoint3(15, 11, 3)));
}

} // namespace z3dShadingModelTest

namespace z3dDrawableHeightGridPickTest {

// An orthographic plan view: every pixel looks straight down from Z 100, one model unit a pixel.
class PlanRays : public z3dGraphicsView {
public:
    bool GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const override {
        from = gePoint3(x + 0.5, 99.5 - y, 100.0);
        direction = geVector3(0, 0, -1);
        return true;
    }
};

TEST(z3dDrawableHeightGrid, HitTestFindsTheSurfaceUnderThePixel) {
    cmMeshModel grid(41, 41, 41.0, 41.0); // points 1 apart over 0..40
    grid.FillHeights(0.0f);
    for (int j = 0; j < 41; ++j)
        for (int i = 20; i < 30; ++i)
            grid.SetHeight(i, j, -3.0f);
    z3dDrawableHeightGrid drawable(&grid);
    PlanRays view;
    gePoint3 point;
    int column = -1, row = -1;
    bool nearest = true;
    // Pixel (10, 89) looks down at (10.5, 10.5): the top.
    ASSERT_TRUE(drawable.HitTest(&view, 10, 89, point, column, row, &nearest));
    EXPECT_FALSE(nearest);
    EXPECT_NEAR(point.x, 10.5, 0.6);
    EXPECT_NEAR(point.y, 10.5, 0.6);
    EXPECT_NEAR(point.z, 0.0, 1e-6);
    EXPECT_EQ(row, 11);
    // Over the cut: its floor.
    ASSERT_TRUE(drawable.HitTest(&view, 24, 89, point, column, row, nullptr));
    EXPECT_NEAR(point.z, -3.0, 1e-6);
    EXPECT_EQ(column, 25);
    // Beside the grid: no hit.
    EXPECT_FALSE(drawable.HitTest(&view, 60, 89, point, column, row, nullptr));
}

// A texture of one pixel a cell colours each cell, lit as the one colour would be; a texture of
// another size is left alone.
TEST(z3dDrawableHeightGrid, ATextureOfTheGridsSizeColoursEachCell) {
    cmMeshModel grid(4, 3, 4.0, 3.0);
    grid.FillHeights(0.0f);
    z3dTextureImage texture(4, 3);
    texture.Fill(0x0000FF00); // green
    texture.SetPixelColour(1, 1, 0x000000FF);
    z3dDrawableHeightGrid drawable(&grid, 0x00FF0000);
    drawable.SetTexture(&texture);
    PlanRays view;
    ASSERT_TRUE(drawable.Draw(&view));
    const std::vector<uint32_t>& colours = drawable.GetColours();
    ASSERT_EQ(colours.size(), 12u);
    const uint32_t red = colours[1 * 4 + 1], green = colours[0];
    EXPECT_GT(red & 0xFF, 100u);
    EXPECT_EQ(red & 0x00FFFF00, 0u);
    EXPECT_GT((green >> 8) & 0xFF, 100u);
    EXPECT_EQ(green & 0x00FF00FF, 0u);
    EXPECT_EQ(red & 0xFF, (green >> 8) & 0xFF) << "the same light on both";

    z3dTextureImage other(5, 3);
    drawable.SetTexture(&other);
    ASSERT_TRUE(drawable.Draw(&view));
    z3dDrawableHeightGrid plain(&grid, 0x00FF0000);
    ASSERT_TRUE(plain.Draw(&view));
    EXPECT_EQ(drawable.GetColours(), plain.GetColours()) << "the one colour";
}

} // namespace z3dDrawableHeightGridPickTest
