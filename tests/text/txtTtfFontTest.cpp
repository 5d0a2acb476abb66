// TrueType and OpenType faces through fontconfig, FreeType and HarfBuzz; the glyph converter.
#include "text/txtTtfFont.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "text/txtChar.h"
#include "text/txtGlyphOutline.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace txtTtfFontTest {

namespace {
// FreeType's 16.16 coordinates hold the fraction in the low 16 bits, so the builder tests write
// one whole unit as 65536.
constexpr int64_t kOne = 65536; // 1.0 in 16.16

txtLogicalFont Face(const char* name) {
    txtLogicalFont lf;
    lf.faceName = QString::fromUtf8(name);
    return lf;
}

// Sum of the signed areas of a group's contours, sampled here (negative: clockwise).
double LargestContourArea(const zdContourGroup& g) {
    // Keeps the sign of the contour with the greatest absolute area, so in a glyph with a counter
    // the outer contour decides the result. A group without contours gives 0.
    double best = 0.0;
    for (const zdContour* c : g.Contours()) {
        std::vector<gePoint2> p;
        const int n = c->GetPolygon(p, 0.001);
        // Shoelace sum over consecutive points. There is no term from the last point back to the
        // first, so the full area comes out only when the polygon ends on its own start. The
        // square (0,0), (1,0), (1,1), (0,1), (0,0) sums to 2 and gives +1, counter-clockwise.
        double a = 0.0;
        for (int i = 0; i + 1 < n; ++i)
            a += p[size_t(i)].x * p[size_t(i + 1)].y - p[size_t(i + 1)].x * p[size_t(i)].y;
        a /= 2.0;
        if (std::abs(a) > std::abs(best))
            best = a;
    }
    return best;
}

// The name becomes the test's suffix, where GoogleTest allows no spaces, so the family name needs
// a field of its own.
struct KernCase {
    const char* name;
    const char* family;
};
} // namespace

// The curve ends at (6, 0) while the contour began at (0, 0), so Finish has to add the closing
// line itself. That makes two spans from a single drawing call.
TEST(txtGlyphOutlineBuilder, QuadraticBecomesOneCubicAndClosingLineIsAdded) {
    txtGlyphOutlineBuilder b;
    b.MoveTo(0, 0);
    b.ConicTo(3 * kOne, 3 * kOne, 6 * kOne, 0);
    auto g = b.Finish();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Count(), 1);
    const zdContour* c = g->GetHead();
    ASSERT_EQ(c->Count(), 2); // the cubic and the line back to the start
    EXPECT_TRUE(c->GetFirstSpan()->IsBezierType());
    EXPECT_TRUE(c->IsClosed());
}

// The third line already returns to the start. Neither the repeated point nor Finish may add a
// span, so three remain from four LineTo calls.
TEST(txtGlyphOutlineBuilder, PolygonBackAtItsStartGetsNoClosingLine) {
    txtGlyphOutlineBuilder b;
    b.MoveTo(0, 0);
    b.LineTo(kOne, 0);
    b.LineTo(kOne, kOne);
    b.LineTo(0, 0);
    b.LineTo(0, 0); // the zero-length closing line a decomposition emits
    auto g = b.Finish();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetHead()->Count(), 3);
}

// 65536 / 2 = 32768 must become 0.5 and 98304 must become 1.5. Dropping the low 16 bits would give
// 0 and 1 instead.
TEST(txtGlyphOutlineBuilder, HalfUnitCoordinatesKeepTheirFraction) {
    txtGlyphOutlineBuilder b;
    b.MoveTo(kOne / 2, 0);
    b.LineTo(3 * kOne / 2, 0);
    b.LineTo(kOne, kOne);
    auto g = b.Finish();
    ASSERT_TRUE(g);
    const geBox2 box = g->BoundingBox2D();
    EXPECT_DOUBLE_EQ(box.min.x, 0.5);
    EXPECT_DOUBLE_EQ(box.max.x, 1.5);
}

// Fontconfig normally offers a substitute for an unknown family, so the font has to reject that
// match and report NotFound instead of opening another face.
TEST(txtTtfFont, MissingFamilyGivesFontNotFound) {
    txtTtfFont font(Face("No Such Family Gravix"));
    EXPECT_TRUE(font.IsFailed());
    EXPECT_EQ(font.Status(), txtFontStatus::NotFound);
    EXPECT_STREQ(txtFontStatusMessageId(font.Status()), "Font not found");
}

// H has a flat top and bottom, so its ink box runs exactly from the baseline to the requested
// height. The null second argument means there is no preceding character to kern against.
TEST(txtTtfFont, CapitalHIsTheRequestedHeight) {
    txtTtfFont font(Face("Liberation Sans"));
    ASSERT_FALSE(font.IsFailed());
    ASSERT_TRUE(font.SetHeight(10.0));
    auto h = font.CreateChar('H', nullptr);
    ASSERT_TRUE(h);
    const geBox2 box = h->Outline()->BoundingBox2D();
    EXPECT_NEAR(box.max.y - box.min.y, 10.0, 1e-9);
    EXPECT_NEAR(box.min.y, 0.0, 1e-9);
    EXPECT_NEAR((box.min.x + box.max.x) / 2.0, 0.0, 1e-9); // centred on its origin
    EXPECT_GT(h->RawAdvance(), h->InkWidth());
}

// A character without ink is still a valid result: the outline object exists but is empty, and the
// advance alone moves the text on.
TEST(txtTtfFont, SpaceHasAdvanceAndNoContours) {
    txtTtfFont font(Face("Liberation Sans"));
    ASSERT_FALSE(font.IsFailed());
    auto space = font.CreateChar(' ', nullptr);
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->Outline()->IsEmpty());
    EXPECT_GT(space->RawAdvance(), 0.0);
}

TEST(txtTtfFont, DescriptorCarriesTheLogicalFontRecord) {
    txtTtfFont font(Face("Liberation Sans"));
    ASSERT_FALSE(font.IsFailed());
    // Only the tail of the descriptor is compared, so the part in front of it may change without
    // failing this test.
    EXPECT_TRUE(font.GetDescriptor().endsWith(QStringLiteral(",1,16,0,0,0,400,0,0,0,1,0,0,4,0")));
    double h = 0, a = 0, d = 0;
    ASSERT_TRUE(GetDescriptorMetrics(font.GetDescriptor(), h, a, d));
    EXPECT_EQ(h, 1.0);
    EXPECT_GT(a, 1.0);
    EXPECT_GT(d, 0.0);
}

class txtTtfKerning : public ::testing::TestWithParam<KernCase> {};

// Liberation Sans kerns through its 'kern' table, EB Garamond (CFF) only through GPOS.
TEST_P(txtTtfKerning, KernedPairClosesTheGap) {
    txtTtfFont font(Face(GetParam().family));
    ASSERT_FALSE(font.IsFailed()) << GetParam().family;
    font.SetHeight(10.0);
    auto a = font.CreateChar('A', nullptr);
    ASSERT_TRUE(a);
    // Has to be read before V is created, because CreateChar stores the pair's kerning in the
    // preceding character passed to it, here a.
    const double plain = a->GetAdvance();
    auto v = font.CreateChar('V', a.get());
    ASSERT_TRUE(v);
    EXPECT_LT(a->ExtraSpacing(), 0.0);
    EXPECT_LT(a->GetAdvance(), plain);
    auto h = font.CreateChar('H', v.get());
    EXPECT_EQ(v->ExtraSpacing(), 0.0); // no pair V H
}

// The generator turns each case into a readable name such as
// Faces/txtTtfKerning.KernedPairClosesTheGap/EBGaramond.
INSTANTIATE_TEST_SUITE_P(Faces, txtTtfKerning,
                         ::testing::Values(KernCase{"LiberationSans", "Liberation Sans"},
                                           KernCase{"EBGaramond", "EB Garamond"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens the very file the font resolved to and uses FreeType as an independent reference. Unscaled
// kerning is in font units, so the face needs no size and the numbers can be compared exactly.
TEST(txtTtfFont, KernTableAgreesWithFreeType) {
    txtTtfFont font(Face("Liberation Sans"));
    ASSERT_FALSE(font.IsFailed());
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, font.FilePath().toUtf8().constData(), 0, &face), 0);
    ASSERT_TRUE(FT_HAS_KERNING(face));
    const char16_t pairs[][2] = {{'A', 'V'}, {'T', 'o'}, {'L', 'T'}, {'A', 'B'}};
    for (const auto& p : pairs) {
        FT_Vector k{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, p[0]), FT_Get_Char_Index(face, p[1]),
                       FT_KERNING_UNSCALED, &k);
        EXPECT_EQ(font.GetDesignKerning(p[0], p[1]), k.x) << char(p[0]) << char(p[1]);
    }
    // The face goes first, since FT_Done_FreeType also destroys the faces still open in the
    // library and would leave this handle dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// By convention TrueType draws outer contours clockwise and PostScript outlines draw them
// counter-clockwise. Both areas must be negative here, so the CFF outline has to be turned round.
// O also has an inner contour running the other way, which the largest area leaves out.
TEST(txtTtfFont, CffOutlinesAreOrientedLikeTrueType) {
    txtTtfFont ttf(Face("Liberation Sans"));
    txtTtfFont cff(Face("EB Garamond"));
    ASSERT_FALSE(ttf.IsFailed());
    ASSERT_FALSE(cff.IsFailed());
    auto o1 = ttf.CreateChar('O', nullptr);
    auto o2 = cff.CreateChar('O', nullptr);
    ASSERT_TRUE(o1 && o2);
    EXPECT_LT(LargestContourArea(*o1->Outline()), 0.0);
    EXPECT_LT(LargestContourArea(*o2->Outline()), 0.0);
}

} // namespace txtTtfFontTest
