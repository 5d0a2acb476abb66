// The small height-grid operations the component and preview code share: one row each, with the
// behaviour those callers rely on.
#include "cad/gxBitmapImage.h"
#include "cad/gxCadBitmap.h"
#include "model/cmHeightGridPicture.h"
#include "model/cmMeshModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ModelServicesTest {

namespace {
constexpr double kFrameTolerance = 0.001; // mm

// The pixel size varies with the arguments while the frame's placing values stay fixed, so a test
// can give a picture more or fewer pixels without moving it.
std::unique_ptr<gxCadBitmap> Bitmap(int width, int height) {
    return std::make_unique<gxCadBitmap>(gxBitmapImage::Create(width, height), gePoint2(10, 20), 30, 20,
                                         kFrameTolerance, QStringLiteral("preview.bmp"));
}

// Heights row by row from the lowest Y, one digit per cell ('.' undefined).
cmMeshModel Grid(const std::vector<const char*>& rows) {
    // The first row fixes the width, so there must be at least one row and no row may be shorter
    // than the first.
    const int nx = int(std::strlen(rows[0])), ny = int(rows.size());
    // The extents equal the cell counts, which makes each cell 1 x 1.
    cmMeshModel grid(nx, ny, nx, ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            grid.SetHeight(
                i, j, rows[size_t(j)][i] == '.' ? utFloatGrid::kNoHeight : float(rows[size_t(j)][i] - '0'));
    return grid;
}

// The operation becomes part of the gtest name, so it must be unique and hold letters, digits and
// underscores alone.
struct Row {
    std::string operation;
    std::function<void()> check;
};

// gtest finds this by argument-dependent lookup and prints the name on a failure instead of the
// bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operation;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"RenderModelDrawsTheGridTopRowFirstAndKeepsTheFrame",
         [] {
             std::unique_ptr<gxCadBitmap> bitmap = Bitmap(3, 2);
             const geBox2 before = bitmap->GetBoundingBox();
             // The second string is the upper row, so the picture reads "4.0" over "012".
             cmMeshModel grid = Grid({"012", "4.0"});
             // Heights 0 to 4 spread over the five indexes 5 to 9, so height h becomes index 5 +
             // h: 0 gives 5, 2 gives 7 and 4 gives 9.
             ASSERT_TRUE(RenderModel(*bitmap, grid, {.firstIndex = 5, .lastIndex = 9}));
             const gxBitmapImage& image = *bitmap->GetImage();
             // The grid's upper row is the picture's top row.
             EXPECT_EQ(image.GetPixel(0, 0), 9);
             EXPECT_EQ(image.GetPixel(1, 0), 0) << "undefined: the transparent index";
             EXPECT_EQ(image.GetPixel(2, 0), 5);
             EXPECT_EQ(image.GetPixel(0, 1), 5);
             EXPECT_EQ(image.GetPixel(1, 1), 6);
             EXPECT_EQ(image.GetPixel(2, 1), 7);
             EXPECT_EQ(image.GetTransparentIndex(), 0);
             EXPECT_EQ(bitmap->GetSavedPalette()[255].red, 255) << "the ramp to yellow";
             EXPECT_EQ(bitmap->GetSavedPalette()[255].green, 255);
             EXPECT_EQ(bitmap->GetSavedPalette()[255].blue, 0);
             const gxRgbQuad undefined = bitmap->GetSavedPalette()[0];
             EXPECT_EQ((std::array<int, 3>{undefined.red, undefined.green, undefined.blue}),
                       (std::array<int, 3>{0, 255, 0}))
                 << "undefined cells are pure green";
             EXPECT_EQ(bitmap->GetBoundingBox(), before) << "the frame stays";
         }},
        {"RenderModelRefusesAnotherSize",
         [] {
             // Four pixels against three cells across, with two rows in both, so the width alone
             // is what differs.
             std::unique_ptr<gxCadBitmap> bitmap = Bitmap(4, 2);
             cmMeshModel grid = Grid({"012", "401"});
             EXPECT_FALSE(RenderModel(*bitmap, grid));
             EXPECT_EQ(bitmap->GetImage()->GetPixel(0, 0), 0) << "the picture unchanged";
             EXPECT_EQ(bitmap->GetImageWidth(), 4);
         }},
    };
    return rows;
}

class ModelServicesTest : public ::testing::TestWithParam<Row> {};
} // namespace

TEST_P(ModelServicesTest, BehavesAsItsCallersRelyOn) {
    // An ASSERT inside a row returns from that row's lambda; nothing follows it here, so the test
    // ends there too.
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(Operations, ModelServicesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.operation; });

} // namespace ModelServicesTest
