#include "model/rlfDrawableRelief.h"
#include "geometry/z3dGraphicsView.h"
#include "model/cmObjectNode.h"
#include "model/z3dTextureImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace rlfDrawableReliefTest {

namespace {
// One background colour, black, so that the row's blend of top and bottom is exact.
constexpr z3dColour kTop = 0, kBottom = 0;
constexpr uint32_t kBackgroundRGB = 0;

// A view looking straight down on (0, 0)-(20, 20) mm, one pixel a millimetre, with its own frame.
class TopDownView : public z3dGraphicsView {
public:
    static constexpr int kSize = 20;

    TopDownView() : pixels(size_t(kSize) * kSize * 4, 0) {}
    int GetPixelWidth() const override { return size; }
    int GetPixelHeight() const override { return size; }
    bool GetImageBuffer(z3dImageBuffer& buffer) override {
        buffer = {pixels.data(), kSize, kSize};
        return true;
    }
    void BlitImageBuffer(int left, int top, int right, int bottom) override {
        blits.push_back({left, top, right, bottom});
    }
    bool GetBlockImageBuffer(int columns, int rows, z3dImageBuffer& buffer) override {
        blockPixels.assign(size_t(columns) * size_t(rows) * 4, 0);
        blockImage = {blockPixels.data(), columns, rows};
        buffer = blockImage;
        return true;
    }
    // Each block's pixel over the block's pixels of the frame, as a screen shows them.
    void BlitImageBlocks(int left, int top, int right, int bottom, int block) override {
        z3dImageBuffer frame;
        GetImageBuffer(frame);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const int column = (x - left) / block, row = blockImage.height - 1 - (y - top) / block;
                std::memcpy(frame.rgba + (size_t(frame.height - 1 - y) * size_t(frame.width) + size_t(x)) * 4,
                            blockImage.rgba + (size_t(row) * size_t(blockImage.width) + size_t(column)) * 4,
                            4);
            }
        BlitImageBuffer(left, top, right, bottom);
    }
    void GetBackgroundColours(z3dColour& top, z3dColour& bottom) const override {
        top = kTop;
        bottom = kBottom;
    }
    bool GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const override {
        from = gePoint3(x + 0.5, kSize - y - 0.5, 100.0);
        direction = geVector3(0.0, 0.0, -1.0);
        return true;
    }
    // Window pixel (x, y) as 0x00RRGGBB.
    uint32_t Pixel(int x, int y) const {
        const uint8_t* p = pixels.data() + (size_t(kSize - 1 - y) * kSize + size_t(x)) * 4;
        EXPECT_EQ(p[3], 255);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }

    bool IsNavigating() const override { return navigating; }
    // The top-down projection of a box's corners: 1 pixel a millimetre.
    bool ProjectBoxToScreen(const geBox3& box, z3dPixelRect& rect, bool clip) const override {
        rect = {int(std::floor(box.min.x)), int(std::floor(kSize - box.max.y)), int(std::floor(box.max.x)),
                int(std::floor(kSize - box.min.y))};
        return rect.right >= 0 && rect.left < kSize && rect.bottom >= 0 && rect.top < kSize;
    }

    std::vector<uint8_t> pixels;
    int size = kSize; // pixels across and down
    std::vector<std::array<int, 4>> blits;
    std::vector<uint8_t> blockPixels;
    z3dImageBuffer blockImage;
    bool navigating = false;
};

// A relief over (0, 0)-(10, 10) mm of 10 x 10 cells.
std::unique_ptr<rlfDrawableRelief> HalfRelief(float height) {
    auto relief = std::make_unique<rlfDrawableRelief>(10, 10, 10.0, 10.0);
    relief->FillHeights(height);
    relief->SetSolidColour(0x00C00000); // red
    return relief;
}
std::vector<std::unique_ptr<rlfDrawableRelief>> g_kept;
rlfDrawableRelief* HalfReliefKept(float height) {
    g_kept.push_back(HalfRelief(height));
    return g_kept.back().get();
}
} // namespace

TEST(rlfDrawableRelief, AReliefWithoutHeightsDrawsOnlyTheBackground) {
    rlfDrawableRelief& relief = *HalfReliefKept(kCmNoHeight);
    TopDownView view;
    ASSERT_TRUE(relief.DrawRect(-5, -5, 100, 100, view, false));
    for (int y = 0; y < TopDownView::kSize; ++y)
        for (int x = 0; x < TopDownView::kSize; ++x)
            ASSERT_EQ(view.Pixel(x, y), kBackgroundRGB) << x << ", " << y;
    ASSERT_EQ(view.blits.size(), 1u);
    EXPECT_EQ(view.blits[0], (std::array<int, 4>{0, 0, 19, 19})) << "the rectangle clamped to the view";
}

TEST(rlfDrawableRelief, ATopLitFromAboveShowsItsColourOverTheGridOnly) {
    rlfDrawableRelief& relief = *HalfReliefKept(1.0f);
    TopDownView view;
    ASSERT_TRUE(relief.Draw(&view));
    // Window row 15 is y = 4.5 mm: inside the relief for x < 10 mm.
    const uint32_t lit = view.Pixel(4, 15);
    EXPECT_NE(lit, kBackgroundRGB);
    EXPECT_GT((lit >> 16) & 0xFF, (lit >> 8) & 0xFF) << "red stays red";
    EXPECT_EQ(lit & 0xFF, (lit >> 8) & 0xFF) << "lit evenly: green and blue only get the highlight";
    EXPECT_EQ(view.Pixel(4, 16), lit) << "a flat top shades alike";
    EXPECT_EQ(view.Pixel(15, 15), kBackgroundRGB);
    EXPECT_EQ(view.Pixel(4, 5), kBackgroundRGB) << "y = 14.5 mm lies beyond the grid";
    relief.SetLighting(false);
    relief.DrawRect(0, 0, 19, 19, view, true);
    EXPECT_EQ(view.Pixel(4, 15), 0x00C00000u) << "unlit: the cell's own colour";
}

TEST(rlfDrawableRelief, BorderCellsShowTheSideOfTheBlockTheyLieOn) {
    rlfDrawableRelief& relief = *HalfReliefKept(1.0f);
    TopDownView view;
    relief.DrawRect(0, 0, 19, 19, view, false);
    const uint32_t top = view.Pixel(4, 15);
    // Column 0 faces -X, column 9 +X, row 0 -Y and row 9 +Y: each lit otherwise than the top.
    for (const auto& [x, y] : {std::pair{0, 15}, {9, 15}, {4, 19}, {4, 10}})
        EXPECT_NE(view.Pixel(x, y), top) << x << ", " << y;
    EXPECT_EQ(view.Pixel(0, 15), view.Pixel(0, 12)) << "one side shades alike";
}

TEST(rlfDrawableRelief, ANavigatingViewIsDrawnInTwoByTwoBlocks) {
    rlfDrawableRelief& relief = *HalfReliefKept(1.0f);
    relief.SetLighting(false);
    TopDownView view;
    // Pixel column 10 lies beyond the grid, but shares its block with column 9.
    view.navigating = true;
    relief.DrawRect(1, 10, 19, 19, view, true);
    EXPECT_EQ(view.Pixel(10, 15), 0x00C00000u);
    EXPECT_EQ(view.Pixel(10, 16), 0x00C00000u);
    view.navigating = false;
    relief.DrawRect(1, 10, 19, 19, view, true);
    EXPECT_EQ(view.Pixel(10, 15), kBackgroundRGB);
}

TEST(rlfDrawableRelief, DrawBoxRendersOnlyTheBoxesWindowRectangleGrownByAPixel) {
    rlfDrawableRelief& relief = *HalfReliefKept(1.0f);
    TopDownView view;
    z3dPixelRect drawn;
    ASSERT_TRUE(relief.DrawBox(geBox3(gePoint3(2, 2, 0), gePoint3(4, 5, 1)), view, &drawn));
    ASSERT_EQ(view.blits.size(), 1u);
    EXPECT_EQ(view.blits[0], (std::array<int, 4>{1, 14, 5, 19}));
    EXPECT_EQ(drawn.left, 1);
    EXPECT_NE(view.Pixel(3, 16), kBackgroundRGB);
    EXPECT_EQ(view.pixels[size_t(19 - 6) * TopDownView::kSize * 4 + 8 * 4 + 3], 0) << "outside it: untouched";
    EXPECT_FALSE(relief.DrawBox(geBox3(gePoint3(50, 50, 0), gePoint3(60, 60, 1)), view, nullptr));
    EXPECT_EQ(view.blits.size(), 1u);
}

TEST(rlfDrawableRelief, TheModelingPlaneTintsTheGridWhereNothingIsHit) {
    rlfDrawableRelief& relief = *HalfReliefKept(kCmNoHeight);
    relief.SetPlaneAmount(0.5);
    relief.SetLighting(false);
    TopDownView view;
    relief.DrawRect(0, 0, 19, 19, view, false);
    // Half the plane's white over half red, half background.
    const uint32_t under = 0x00C00000, background = kBackgroundRGB;
    uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t half =
            uint32_t(0.5f * float((under >> shift) & 0xFF) + 0.5f * float((background >> shift) & 0xFF));
        mixed |= uint32_t(0.5f * 255.0f + 0.5f * float(half)) << shift;
    }
    EXPECT_EQ(view.Pixel(4, 15), mixed);
    EXPECT_EQ(view.Pixel(15, 15), kBackgroundRGB);
}

TEST(rlfDrawableRelief, TexturedCellsTakeTheirTexelsColour) {
    rlfDrawableRelief& relief = *HalfReliefKept(1.0f);
    relief.SetLighting(false);
    z3dTextureImage texture(10, 10);
    texture.Fill(0x00FF0000); // blue as 0x00BBGGRR
    relief.SetTexture(&texture);
    TopDownView view;
    relief.DrawRect(0, 0, 19, 19, view, false);
    EXPECT_EQ(view.Pixel(4, 15), 0x000000FFu) << "blue as 0x00RRGGBB";
    relief.SetTexture(nullptr);
}

TEST(rlfDrawableRelief, HitTestFindsTheSurfaceOrThePlaneWhenAskedFor) {
    rlfDrawableRelief& relief = *HalfReliefKept(kCmNoHeight);
    relief.SetHeight(4, 5, 2.0f);
    TopDownView view;
    gePoint3 point;
    int column = -1, row = -1;
    // Window (4, 15) looks down at (4.5, 4.5) mm: cell (4, 4), no height there.
    bool nearest = true;
    EXPECT_FALSE(relief.HitTest(&view, 4, 15, point, column, row, nullptr));
    EXPECT_TRUE(relief.HitTest(&view, 4, 15, point, column, row, &nearest));
    EXPECT_TRUE(nearest) << "the plane answered";
    EXPECT_EQ(point, gePoint3(4.5, 4.5, 0.0));
    EXPECT_EQ(column, 4);
    // Window (4, 14) looks at (4.5, 5.5): the cell of height 2.
    ASSERT_TRUE(relief.HitTest(&view, 4, 14, point, column, row, &nearest));
    EXPECT_FALSE(nearest);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(point, gePoint3(4.0, 5.0, 2.0)) << "the cell's sample";
    EXPECT_FALSE(relief.HitTest(&view, 15, 15, point, column, row, &nearest)) << "beyond the grid";
}

constexpr int kPixels = 120; // of the slanted view, either way

// Rays at a slant over (-12, -8)-(54, 58) mm, 0.55 mm apart, falling more steeply to the right.
class SlantedView : public TopDownView {
public:
    SlantedView() {
        size = kPixels;
        pixels.assign(size_t(kPixels) * kPixels * 4, 0);
    }
    bool GetImageBuffer(z3dImageBuffer& buffer) override {
        buffer = {pixels.data(), kPixels, kPixels};
        return true;
    }
    bool GetPixelRay(int x, int y, gePoint3& from, geVector3& direction) const override {
        // Shallower rays start further back, to meet the ground about where steep ones do.
        const double back = 30.0 + (1.0 / steep - 1.0) * 30.0 / 0.45;
        from = gePoint3(x * 0.55 - 12.0 - back * along.x, (kPixels - y) * 0.55 - 8.0 - back * along.y, 30.0);
        direction = geVector3(along.x, along.y, (-0.45 - 0.004 * x) * steep);
        return true;
    }
    geVector3 along;
    double steep = 1.0; // the rays' fall, as a share of the steepest
    uint32_t At(int x, int y) const {
        const uint8_t* p = pixels.data() + (size_t(kPixels - 1 - y) * kPixels + size_t(x)) * 4;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Each cell's texel names it: column in the low 12 bits, row above, and never black (the
// background).
void NameEachCell(z3dTextureImage& texture, int cells) {
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c)
            texture.SetPixelColour(c, r, 0x800000u | uint32_t(r) << 12 | uint32_t(c));
}
// The cell a pixel (0x00RRGGBB) of a NameEachCell texture shows.
std::pair<int, int> NamedCell(uint32_t pixel) {
    const uint32_t texel = (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
    return {int(texel & 0xFFF), int(texel >> 12 & 0x7FF)};
}

// Rays at a slant over spiky heights with holes: each pixel shows the cell the pixel's hit test
// (which walks every cell) finds, whatever blocks of cells the drawing's walk passes over.  The
// fine grid has spikes in every third band of small blocks; the wide one a low plain with spikes
// in every other large block (64 cells a side), so that whole large blocks are passed over too.
TEST(rlfDrawableRelief, ASlantedViewShowsTheCellEachPixelsRayMeetsFirst) {
    struct Grid {
        int cells;          // either way, over 64 x 64 mm
        int band;           // cells a side of the blocks spikes are banded by
        int bands;          // spikes in every this many bands
        int spikeOdds;      // one cell in this many of a spiky band
        float spike, plain; // mm per thousandth of the draw
        double steep;
    };
    for (const Grid& grid :
         {Grid{64, 8, 3, 5, 0.012f, 0.002f, 1.0}, Grid{256, 64, 2, 40, 0.012f, 0.0005f, 0.3}}) {
        SCOPED_TRACE(grid.cells);
        const int n = grid.cells;
        rlfDrawableRelief relief(n, n, 64.0, 64.0);
        z3dTextureImage texture(n, n);
        uint32_t seed = 12345;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const uint32_t draw = seed >> 8;
                const bool spiky =
                    (c / grid.band + r / grid.band) % grid.bands == 0 && draw % grid.spikeOdds == 0;
                relief.SetHeight(c, r,
                                 draw % 13 == 0 ? kCmNoHeight
                                                : float(draw % 1000) * (spiky ? grid.spike : grid.plain));
            }
        NameEachCell(texture, n);
        relief.HeightsChanged(false);
        relief.SetLighting(false);
        relief.SetTexture(&texture);
        // Across both axes, along one only, and back along both.
        for (const geVector3& along :
             {geVector3(0.55, 0.35, 0.0), geVector3(0.6, 0.0, 0.0), geVector3(-0.3, -0.7, 0.0)}) {
            SCOPED_TRACE(along.x);
            SlantedView view;
            view.along = along;
            view.steep = grid.steep;
            ASSERT_TRUE(relief.DrawRect(0, 0, kPixels - 1, kPixels - 1, view, true));
            int hits = 0;
            for (int y = 0; y < kPixels; ++y)
                for (int x = 0; x < kPixels; ++x) {
                    gePoint3 point;
                    int column = -1, row = -1;
                    if (!relief.HitTest(&view, x, y, point, column, row, nullptr)) {
                        ASSERT_EQ(view.At(x, y), kBackgroundRGB) << x << ", " << y;
                        continue;
                    }
                    ++hits;
                    const uint32_t texel = texture.GetTexelColour(column, row);
                    const uint32_t shown = (texel & 0xFF) << 16 | (texel & 0xFF00) | (texel >> 16 & 0xFF);
                    ASSERT_EQ(view.At(x, y), shown) << x << ", " << y << ": cell " << column << ", " << row;
                }
            EXPECT_GT(hits, kPixels * kPixels / 4);
        }
        relief.SetTexture(nullptr);
    }
}

// While the view navigates, each 2 x 2 block's ray walks a draft grid of half the cells each way.
// Ridges and spikes one cell wide, on even and odd columns and rows, must still stop the rays that
// meet them: where a block's ray meets a ridge cell (walking every cell), the block shows a ridge
// cell; where it meets anything, not the background.
TEST(rlfDrawableRelief, ANavigatingViewsBlocksShowEveryRidgeTheirRaysMeet) {
    constexpr int n = 128; // cells either way, over 64 x 64 mm
    // None on the border: a texture repeats every width - 1 texels, so a border cell's name is
    // the other border's.
    const auto ridge = [](int c, int r) {
        return c > 0 && r > 0 && c < n - 1 && r < n - 1 &&
               (c % 11 == 3 || r % 9 == 4 || (c * 7 + r * 3) % 29 == 0);
    };
    rlfDrawableRelief relief(n, n, 64.0, 64.0);
    z3dTextureImage texture(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            relief.SetHeight(c, r, ridge(c, r) ? 3.0f : 0.0f);
    NameEachCell(texture, n);
    relief.HeightsChanged(false);
    relief.SetLighting(false);
    relief.SetTexture(&texture);
    for (const geVector3& along :
         {geVector3(0.55, 0.35, 0.0), geVector3(0.6, 0.0, 0.0), geVector3(-0.3, -0.7, 0.0)}) {
        SCOPED_TRACE(along.x);
        SlantedView view;
        view.along = along;
        view.navigating = true;
        ASSERT_TRUE(relief.DrawRect(0, 0, kPixels - 1, kPixels - 1, view, true));
        int ridgeHits = 0;
        for (int y = 0; y < kPixels; y += 2)
            for (int x = 0; x < kPixels; x += 2) {
                gePoint3 point;
                int column = -1, row = -1;
                if (!relief.HitTest(&view, x, y, point, column, row, nullptr))
                    continue;
                ASSERT_NE(view.At(x, y), kBackgroundRGB) << x << ", " << y;
                if (!ridge(column, row))
                    continue;
                ++ridgeHits;
                const auto [c, r] = NamedCell(view.At(x, y));
                ASSERT_TRUE(ridge(c, r)) << x << ", " << y << ": ridge cell " << column << ", " << row
                                         << ", shown " << c << ", " << r;
            }
        EXPECT_GT(ridgeHits, 300);
    }
    relief.SetTexture(nullptr);
}

// The 3D view's simulation settings as a relief reads them.
class MaterialView : public TopDownView {
public:
    static constexpr z3dColour kFill = 0x00204080; // 0x00BBGGRR: red 0x80, green 0x40, blue 0x20

    bool IsLightFollowingViewer() const override { return followViewer; }
    gePoint3 WindowToModel(double x, double y, double depth) const override {
        asked = gePoint3(x, y, depth);
        return gePoint3(5.0, 5.0, 100.0); // straight above the relief's centre
    }
    bool IsGlobalFillMode() const override { return fillMode; }
    bool GetGlobalFillColour(z3dColour& colour) const override {
        colour = fill;
        return true;
    }
    bool GetSimulationTextureFile(QString& path) const override {
        path = texture;
        return !path.isEmpty();
    }

    bool followViewer = false;
    bool fillMode = false;
    z3dColour fill = kFill;
    QString texture;
    mutable gePoint3 asked;
};

TEST(rlfDrawableRelief, TheClipSlabWidensTheRangeOfTheGridAndOfARectangle) {
    struct Case {
        float topLevel, depth;
        cmCellRect cells;        // left, top, right, bottom
        float low, high;         // of the rectangle, clipped
        float gridLow, gridHigh; // of the whole grid, clipped
    };
    // Heights column - 2 + 10 row over 4 x 2 cells: -2..1 and 8..11.
    const Case cases[] = {
        {0.0f, 0.0f, {0, 0, 0, 0}, -2.0f, -2.0f, -2.0f, 11.0f},   // no clip depth: as the grid
        {30.0f, 5.0f, {0, 0, 3, 0}, -2.0f, 30.0f, -2.0f, 30.0f},  // the top level raises the high end
        {-5.0f, 1.0f, {0, 0, 0, 0}, -3.0f, -2.0f, -2.0f, 11.0f},  // the depth lowers the low end
        {12.0f, 20.0f, {1, 1, 2, 1}, -8.0f, 12.0f, -8.0f, 12.0f}, // both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.topLevel << " " << c.depth);
        rlfDrawableRelief relief(4, 2, 4.0, 2.0);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 4; ++col)
                relief.SetHeight(col, r, float(col - 2 + 10 * r));
        relief.SetLevels(c.topLevel, c.depth);
        float low = 0.0f, high = 0.0f;
        ASSERT_TRUE(relief.GetHeightRangeInRect(low, high, c.cells));
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        ASSERT_TRUE(relief.GetHeightRange(low, high));
        EXPECT_EQ(low, c.gridLow) << "the rectangle's range is not the grid's";
        EXPECT_EQ(high, c.gridHigh);
        ASSERT_TRUE(relief.ComputeHeightRangeInRect(low, high, {0, 1, 3, 0}));
        EXPECT_EQ(low, -2.0f) << "unclipped";
        EXPECT_EQ(high, 11.0f);
        low = high = 7.0f;
        EXPECT_FALSE(relief.GetHeightRangeInRect(low, high, {0, 2, 0, 0}));
        EXPECT_EQ(low, 7.0f) << "untouched outside the grid";
    }
}

// Every draw takes the view's material: a chosen simulation texture read once into a texture of
// the relief's own, or none and the global fill colour as the solid colour.  An attached texture
// stays.
TEST(rlfDrawableRelief, EachDrawTakesTheViewsTextureOrFillColour) {
    rlfDrawableRelief& relief = *HalfReliefKept(1.0f);
    relief.SetLighting(false);
    int reads = 0;
    relief.SetTextureReader([&reads](const QString& path) -> std::unique_ptr<z3dTextureImage> {
        ++reads;
        if (path != QStringLiteral("green.png"))
            return nullptr;
        auto image = std::make_unique<z3dTextureImage>(2, 2);
        image->Fill(0x0000FF00);
        return image;
    });
    MaterialView view;
    relief.DrawRect(0, 0, 19, 19, view, false);
    EXPECT_EQ(relief.GetSolidColour(), 0x00804020u) << "red and blue swapped";
    EXPECT_EQ(view.Pixel(4, 15), 0x00804020u);
    EXPECT_EQ(reads, 0);

    view.texture = QStringLiteral("green.png");
    relief.DrawRect(0, 0, 19, 19, view, false);
    relief.DrawRect(0, 0, 19, 19, view, false);
    ASSERT_TRUE(relief.OwnsTexture());
    EXPECT_EQ(reads, 1) << "read once";
    EXPECT_EQ(relief.GetTexture()->GetName(), QStringLiteral("Default"));
    EXPECT_EQ(relief.GetTexture()->GetGridNX(), 10);
    EXPECT_EQ(relief.GetTextureFile(), QStringLiteral("green.png"));
    EXPECT_EQ(view.Pixel(4, 15), 0x0000FF00u);

    const QString missing = QStringLiteral("missing.png");
    EXPECT_TRUE(relief.LoadTexture(&missing)) << "the owned texture stays";
    EXPECT_EQ(relief.GetTextureFile(), QStringLiteral("green.png"));

    view.texture.clear();
    relief.DrawRect(0, 0, 19, 19, view, false);
    EXPECT_FALSE(relief.OwnsTexture());
    EXPECT_EQ(relief.GetTexture(), nullptr);
    EXPECT_TRUE(relief.GetTextureFile().isEmpty());
    EXPECT_EQ(view.Pixel(4, 15), 0x00804020u);

    EXPECT_FALSE(relief.LoadTexture(&missing)) << "nothing to read";
    EXPECT_EQ(relief.GetTexture(), nullptr);

    z3dTextureImage attached(10, 10);
    attached.Fill(0x00FF0000);
    relief.SetTexture(&attached);
    view.texture = QStringLiteral("green.png");
    relief.DrawRect(0, 0, 19, 19, view, false);
    EXPECT_EQ(relief.GetTexture(), &attached);
    EXPECT_EQ(view.Pixel(4, 15), 0x000000FFu) << "the attached texture";
    relief.ReleaseTexture();
    EXPECT_EQ(relief.GetTexture(), nullptr) << "released too";
    relief.SetSolidColour(0x00C00000);
}

// A flat top (normal +Z) under the light over the box's far-left corner (or, following the
// viewer, straight above) by the model light (ambient 0.4, diffuse 0.55, specular 0.6) or the fill
// light (0.3, 0.7, 0.8), shininess 7, intensity 140.  The solid colour is the fill colour.
TEST(rlfDrawableRelief, MachinedCellsTakeTheFillLightAndTheLightCanFollowTheViewer) {
    struct Case {
        const char* name;
        bool followViewer, fillMode, machined, noFillColouring;
        uint32_t pixel; // 0x00RRGGBB
        z3dColour fill = MaterialView::kFill;
    };
    const Case cases[] = {
        {"model light", false, false, true, false, 0x00A67055},
        {"fill light on a machined cell", false, true, true, false, 0x00BC8469},
        {"above the clip top: model light", false, true, false, false, 0x00A67055},
        {"no fill colouring", false, true, true, true, 0x00A67055},
        {"model light from above", true, false, true, false, 0x00CD9072},
        {"fill light from above", true, true, true, false, 0x00F0B090},
        // Red 240 x 0.95 + 84 = 312: a lit channel stops at 254.
        {"a bright channel", true, false, true, false, 0x00FE5454, 0x000000F0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rlfDrawableRelief relief(10, 10, 10.0, 10.0);
        relief.FillHeights(1.0f);
        // Top level 2, depth 3: the height of 1 lies under the material's top.  The box keeps
        // its centre (5, 5, 0.5) and extent 10 either way.
        if (c.machined)
            relief.SetLevels(2.0f, 3.0f);
        relief.SetNoFillColouring(c.noFillColouring);
        MaterialView view;
        view.followViewer = c.followViewer;
        view.fillMode = c.fillMode;
        view.fill = c.fill;
        relief.DrawRect(0, 0, 19, 19, view, false);
        EXPECT_EQ(view.Pixel(4, 15), c.pixel) << std::hex << view.Pixel(4, 15);
        if (c.followViewer) {
            EXPECT_EQ(view.asked, gePoint3(0.0, 10.0, 10.0)) << "the light's point as a window point";
        }
    }
}

} // namespace rlfDrawableReliefTest

namespace rlfDrawableReliefTest {
TEST(rlfDrawableRelief, AnExtendedCopyGrowsOrCutsWholeCellsAndFillsTheNewOnes) {
    constexpr float kNo = cmMeshModel::kNoHeight;
    rlfDrawableRelief relief(12, 12, 12.0, 12.0); // 1 mm cells
    relief.SetOrigin(5.0f, 6.0f, 1.0f);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column)
            relief.SetHeight(column, row, float(column + 100 * row));
    relief.SetHeight(3, 4, kNo);
    relief.SetLevels(7.0f, 2.0f);
    struct Case {
        const char* name;
        double left, right, bottom, top; // mm
        float fill;
        int nx, ny, dx, dy; // 0 x 0: refused
    };
    const Case kCases[] = {
        {"grown", 2.0, 1.0, 3.0, 0.0, 4.0f, 15, 15, 2, 3},
        {"rounded to whole cells", 0.4, 0.5, -0.4, -2.3, 4.0f, 13, 11, 0, 0},
        {"cut below ten cells", -3.6, 0.0, 0.0, 0.0, 4.0f, 9, 0, -3, 0},
        {"cut on one side, grown on another", -1.6, 0.0, 1.0, 0.0, kNo, 11, 13, -1, 1},
        {"not a number", std::nan(""), 0.0, 0.0, 0.0, 4.0f, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<rlfDrawableRelief> copy =
            relief.CreateExtendedCopy(c.left, c.right, c.bottom, c.top, c.fill);
        if (c.ny == 0) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetNX(), c.nx);
        ASSERT_EQ(copy->GetNY(), c.ny);
        EXPECT_FLOAT_EQ(copy->GetCellX(), 1.0f);
        EXPECT_FLOAT_EQ(copy->GetOriginX(), 5.0f - float(c.dx));
        EXPECT_FLOAT_EQ(copy->GetOriginY(), 6.0f - float(c.dy));
        EXPECT_FLOAT_EQ(copy->GetOriginZ(), 1.0f);
        EXPECT_FLOAT_EQ(copy->GetClipDepth(), 2.0f);
        for (int row = 0; row < c.ny; ++row)
            for (int column = 0; column < c.nx; ++column) {
                const int sourceColumn = column - c.dx, sourceRow = row - c.dy;
                const bool inside =
                    sourceColumn >= 0 && sourceColumn < 12 && sourceRow >= 0 && sourceRow < 12;
                const float expected = inside          ? relief.At(sourceColumn, sourceRow)
                                       : c.fill == kNo ? kNo
                                                       : c.fill - 1.0f;
                ASSERT_EQ(copy->At(column, row), expected) << column << ", " << row;
            }
    }
}
} // namespace rlfDrawableReliefTest
