// Text on an arc (the minimum radius, the rebuilt baseline, the stored layout) and text placed
// along a vector.
#include "TextTestSupport.h"

#include "cad/gxCadContour.h"
#include "platform/Archive.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

#include <cmath>

namespace txtArcTextTest {

using texttest::BoxFont;

namespace {
// Three box glyphs whose line is exactly 10 long (2.8 advances from first to last ink edge).
std::unique_ptr<txtBlock> TenLongBlock() {
    BoxFont font(1.0, 10.0 / 2.8);
    auto block =
        std::make_unique<txtBlock>(QStringLiteral("abc"), font, gePoint2(0, 0), geVector2(1, 0), false);
    EXPECT_NEAR(block->GetLine(0)->GetWidth(), 10.0, 1e-12);
    return block;
}
} // namespace

TEST(txtArcText, SmallRadiusIsRaisedSoTheTextFitsTheCircle) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    // A circle of radius 1 is only 6.28 round, too short for a text 10 long. The least radius is
    // 10 / (2 pi) with a thousandth added so that the ends do not meet: about 1.5931.
    block->GetArcText()->SetRadius(1.0);
    EXPECT_DOUBLE_EQ(block->GetArcText()->Radius(), 1.001 * 10.0 / (2.0 * M_PI));
}

TEST(txtArcText, BaselinePointsLieOnTheCircleAndCharactersAboveIt) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    txtArcText& arc = *block->GetArcText();
    // The radius is set before the centre and the points are read, since both belong to the curve
    // that this call lays out.
    arc.SetRadius(5.0);
    const gePoint2 c = arc.Centre();
    const std::vector<gePoint2>& pts = block->Curve()->Points();
    // More than three points show that the baseline really bends; a straight one has two.
    ASSERT_GT(pts.size(), 3u);
    for (const gePoint2& p : pts)
        EXPECT_NEAR((p - c).Length(), 5.0, 1e-9);
    // The curve is a chain of chords, slightly shorter than the true arc, hence the wide
    // tolerance.
    EXPECT_NEAR(block->Curve()->TotalLength(), 10.0, 0.01);
    txtCharGroupList groups;
    ASSERT_TRUE(block->GetCharacterOutlines(groups));
    ASSERT_EQ(groups.size(), 3u);
    for (const auto& g : groups) {
        const geBox2 b = g->BoundingBox2D();
        const double d = (gePoint2((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2) - c).Length();
        // A glyph is 1 high and stands on the circle of radius 5, so its middle lies about 5.5
        // from the centre. A glyph turned inwards would come out below 5.
        EXPECT_GT(d, 5.0);
        EXPECT_LT(d, 6.0);
    }
    // The middle character sits over the arc point, reading left to right over the top.
    EXPECT_LT(groups[0]->BoundingBox2D().min.x, groups[2]->BoundingBox2D().min.x);
}

TEST(txtArcText, HugeRadiusGivesAStraightCurve) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    // Over a length of 10 such an arc rises only 100 / (8 x 1e9), about 1e-8, so two end points
    // describe it well enough.
    block->GetArcText()->SetRadius(1e9);
    EXPECT_EQ(block->Curve()->Points().size(), 2u);
}

// Stores, loads and stores again. Equal bytes also cover stored fields that the test does not read
// one by one, such as the layout of the curve and the characters.
TEST(txtArcText, BlockWithArcRoundTripsByteExact) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    block->GetArcText()->SetRadius(4.0);
    QByteArray bytes;
    {
        // The inner scope ends the archive before its bytes are read.
        Archive ar(bytes, Archive::Mode::Store);
        ar.WriteObject(block.get());
    }
    // The cast selects the constructor for a constant array, since this archive reads and must not
    // be taken for a writing one.
    Archive in(static_cast<const QByteArray&>(bytes), Archive::Mode::Load);
    std::unique_ptr<txtBlock> back(in.ReadObject<txtBlock>());
    ASSERT_TRUE(back && back->HasArcText());
    EXPECT_DOUBLE_EQ(back->GetArcText()->Radius(), 4.0);
    QByteArray again;
    {
        Archive ar(again, Archive::Mode::Store);
        ar.WriteObject(back.get());
    }
    EXPECT_EQ(again, bytes);
}

namespace {
// Direction of a vector from 0 up to 360 degrees. atan2 answers between -180 and 180, so negative
// angles gain a full turn: (0, -1) gives -90 and becomes 270.
double DirectionDegrees(const geVector2& v) {
    const double a = std::atan2(v.y, v.x) * 180.0 / M_PI;
    return a < 0.0 ? a + 360.0 : a;
}

// Turns a point anticlockwise about a centre, or clockwise for negative degrees. A point 5 to the
// right of the centre turned by 90 ends 5 above it.
gePoint2 Turned(const gePoint2& p, const gePoint2& c, double degrees) {
    const double r = degrees * M_PI / 180.0;
    const geVector2 v = p - c;
    return c + geVector2(v.x * std::cos(r) - v.y * std::sin(r), v.x * std::sin(r) + v.y * std::cos(r));
}
} // namespace

TEST(txtArcTextHandles, SnappedTurnOfTwentyDegreesFromNinetyEndsAt105) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    txtArcText& arc = *block->GetArcText();
    arc.SetRadius(5.0);
    EXPECT_NEAR(DirectionDegrees(arc.ArcPoint() - arc.Centre()), 90.0, 1e-9);
    const gePoint2 handle = arc.GetHandlePosition(txtArcHandle::RotateEnd);
    ASSERT_FALSE(handle.IsInvalid());
    // Unsnapped, the turn would end at 110 degrees. With snapping on it ends at 105, which fits
    // steps of 15 degrees.
    arc.ApplyHandle(txtArcHandle::RotateEnd, Turned(handle, arc.Centre(), 20.0), true, gePoint2());
    EXPECT_NEAR(DirectionDegrees(arc.ArcPoint() - arc.Centre()), 105.0, 1e-9);
    // The first turn moved the handle, so its position is fetched again before the second. With
    // snapping off, 105 - 7 gives exactly 98.
    arc.ApplyHandle(txtArcHandle::RotateEnd,
                    Turned(arc.GetHandlePosition(txtArcHandle::RotateEnd), arc.Centre(), -7.0), false,
                    gePoint2());
    EXPECT_NEAR(DirectionDegrees(arc.ArcPoint() - arc.Centre()), 98.0, 1e-9);
}

TEST(txtArcTextHandles, RadiusAndMoveHandles) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    txtArcText& arc = *block->GetArcText();
    arc.SetRadius(5.0);
    const gePoint2 c = arc.Centre();
    // The radius follows the distance from the centre to the cursor, here 8, whatever the
    // direction. The centre stays where it was and the arc point moves outwards.
    arc.ApplyHandle(txtArcHandle::RadiusEnd, c + geVector2(8.0, 0.0), false, gePoint2());
    EXPECT_DOUBLE_EQ(arc.Radius(), 8.0);
    EXPECT_NEAR((arc.ArcPoint() - c).Length(), 8.0, 1e-12);
    const gePoint2 move = arc.GetHandlePosition(txtArcHandle::Move);
    // Snapped from a drag start: the larger motion (x) wins, y stays.
    arc.ApplyHandle(txtArcHandle::Move, move + geVector2(3.0, 1.0), true, move);
    EXPECT_NEAR(arc.Centre().x, c.x + 3.0, 1e-12);
    EXPECT_NEAR(arc.Centre().y, c.y, 1e-12);
    // The baseline has to follow both the new radius and the new centre, or the characters would
    // stay on the old circle.
    for (const gePoint2& p : block->Curve()->Points())
        EXPECT_NEAR((p - arc.Centre()).Length(), 8.0, 1e-9);
}

TEST(txtArcTextHandles, BendingUpMakesAnArcOnTheOldBaselineAndBelowStraightensIt) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    txtArcText& arc = *block->GetArcText();
    arc.RebuildCurve(); // a straight baseline as long as the text
    ASSERT_NEAR(block->Curve()->TotalLength(), 10.0, 1e-9);
    const double startY = block->Curve()->GetStartPoint().y;
    const gePoint2 bend = arc.GetHandlePosition(txtArcHandle::Bend);
    ASSERT_FALSE(bend.IsInvalid());
    // The drag goes far past the limit, so the result depends on the limit and not on the distance
    // dragged.
    arc.ApplyHandle(txtArcHandle::Bend, bend + geVector2(0.0, 1000.0), false, gePoint2());
    // Limited to a sagitta of L / pi over the chord of 10: radius (25 + (10 / pi)^2) / (2 x 10 / pi).
    const double sagitta = 10.0 / M_PI;
    // With half a chord of 5 and a sagitta s, r^2 = 25 + (r - s)^2 gives r = (25 + s^2) / (2s).
    // For s = 3.183 that is about 5.519.
    EXPECT_NEAR(arc.Radius(), (25.0 + sagitta * sagitta) / (2.0 * sagitta), 1e-9);
    // The ends of the arc stay at the height of the straight baseline, so bending lifts the middle
    // and leaves the ends.
    EXPECT_NEAR(block->Curve()->GetStartPoint().y, startY, 1e-6);
    for (const gePoint2& p : block->Curve()->Points())
        EXPECT_NEAR((p - arc.Centre()).Length(), arc.Radius(), 1e-9);
    arc.ApplyHandle(txtArcHandle::Bend, gePoint2(bend.x, startY - 50.0), false, gePoint2());
    // A radius of 0 stands for a straight baseline.
    EXPECT_EQ(arc.Radius(), 0.0);
}

TEST(txtArcTextHandles, DraggingTheInsideHandleDownBendsTheTextIntoAnInsideArc) {
    auto block = TenLongBlock();
    ASSERT_TRUE(block->EnsureArcText());
    txtArcText& arc = *block->GetArcText();
    arc.RebuildCurve();
    // Height and baseline are read before the bend, because the curve moves up to the top of the
    // text when the arc turns inside.
    const double h = block->GetLine(0)->GetHeight();
    const double baselineY = block->Curve()->GetStartPoint().y;
    const gePoint2 handle = arc.GetHandlePosition(txtArcHandle::BendInside);
    ASSERT_FALSE(handle.IsInvalid());
    const gePoint2 moved =
        arc.ApplyHandle(txtArcHandle::BendInside, handle - geVector2(0.0, 1000.0), false, gePoint2());
    ASSERT_TRUE(arc.IsInside());
    // Limited to a sagitta of L / pi below the chord of 10, which lies one line height up.
    const double sagitta = 10.0 / M_PI;
    EXPECT_NEAR(arc.Radius(), (25.0 + sagitta * sagitta) / (2.0 * sagitta), 1e-9);
    // The arc sags below its ends, so its centre lies above them: about 5.519 - 3.183 = 2.34
    // higher.
    EXPECT_GT(arc.Centre().y, block->Curve()->GetStartPoint().y);
    for (const gePoint2& p : block->Curve()->Points())
        EXPECT_NEAR((p - arc.Centre()).Length(), arc.Radius(), 1e-9);
    EXPECT_NEAR(block->Curve()->GetStartPoint().y, baselineY + h, 1e-6);
    // The curve now runs along the tops, so the line is set one height away from it to keep the
    // characters beneath.
    EXPECT_DOUBLE_EQ(arc.GetLineOffset(), h);
    // The characters hang inside the circle's band below the curve, their tops towards the
    // centre, reading left to right along the bottom.
    txtCharGroupList groups;
    ASSERT_TRUE(block->GetCharacterOutlines(groups));
    ASSERT_EQ(groups.size(), 3u);
    for (const auto& g : groups) {
        const geBox2 b = g->BoundingBox2D();
        const double d = (gePoint2((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2) - arc.Centre()).Length();
        EXPECT_GT(d, arc.Radius());
        EXPECT_LT(d, arc.Radius() + h);
    }
    EXPECT_LT(groups[0]->BoundingBox2D().min.x, groups[2]->BoundingBox2D().min.x);
    // ApplyHandle answers where the handle ended after the limit, not where the cursor was, so a
    // caller can draw it in its true place.
    EXPECT_NEAR((moved - arc.GetHandlePosition(txtArcHandle::BendInside)).Length(), 0.0, 1e-12);
    // While the text is inside the arc, the outside bend handle is withdrawn and its position is
    // invalid; it comes back when the text is straight again.
    EXPECT_TRUE(arc.GetHandlePosition(txtArcHandle::Bend).IsInvalid());
    // Dragged above the text it goes straight and outside again.
    arc.ApplyHandle(txtArcHandle::BendInside,
                    arc.GetHandlePosition(txtArcHandle::BendInside) + geVector2(0.0, 1000.0), false,
                    gePoint2());
    EXPECT_FALSE(arc.IsInside());
    EXPECT_EQ(arc.Radius(), 0.0);
    EXPECT_DOUBLE_EQ(arc.GetLineOffset(), 0.0);
    EXPECT_FALSE(arc.GetHandlePosition(txtArcHandle::Bend).IsInvalid());
}

// Bending and turning apply to a single line. With two lines the block still gets an arc layout,
// but a hit test at the bend position finds nothing.
TEST(txtArcTextHandles, TwoLinesOfferOnlyTheMoveHandle) {
    BoxFont font;
    txtBlock block(QStringLiteral("ab\ncd"), font, gePoint2(0, 0), geVector2(1, 0), false);
    ASSERT_TRUE(block.EnsureArcText());
    txtArcText& arc = *block.GetArcText();
    EXPECT_EQ(arc.HitTestHandles(arc.GetHandlePosition(txtArcHandle::Bend), 0.01), txtArcHandle::None);
    EXPECT_EQ(arc.HitTestHandles(arc.GetHandlePosition(txtArcHandle::Move), 0.01), txtArcHandle::Move);
}

namespace {
// An open contour of one straight piece, wrapped as the drawing object that text is placed along.
// The order of the points gives the direction that the reverse option turns round.
std::unique_ptr<gxCadContour> Vector(gePoint2 a, gePoint2 b) {
    auto c = std::make_unique<zdContour>(0.001);
    c->AppendPoint(a);
    c->LineTo(b);
    return std::make_unique<gxCadContour>(std::move(c));
}
} // namespace

// One alignment with its offset. The name becomes part of the test's name, so it may hold letters
// and digits but no spaces.
struct AlignCase {
    const char* name;
    int32_t alignment;
    double offset;
    double expectedBottom; // of the ink, with a vector along y = 0 and text 1 high
};

class txtAlongVector : public ::testing::TestWithParam<AlignCase> {};

TEST_P(txtAlongVector, AlignmentPutsTheTextAgainstTheVector) {
    BoxFont font(1.0, 1.0);
    txtBlock block(QStringLiteral("ab"), font, gePoint2(0, 0), geVector2(1, 0), false);
    auto vector = Vector({0.0, 0.0}, {100.0, 0.0});
    txtAlongVectorOptions options;
    options.alignment = GetParam().alignment;
    options.offset = GetParam().offset;
    ASSERT_TRUE(block.PlaceAlongVector(vector.get(), options));
    EXPECT_TRUE(block.IsAlongVector());
    // Measures the exported outlines, because the curve alone would not show on which side of the
    // vector the ink lies.
    zdContourGroup g(true);
    ASSERT_TRUE(block.AddContourCopy(g, 0.01, nullptr));
    EXPECT_NEAR(g.BoundingBox2D().min.y, GetParam().expectedBottom, 1e-9);
}

// The offset raises text that stands on the vector, from 0 to 0.5, but pushes hanging text further
// down, from -1 to -1.25.
INSTANTIATE_TEST_SUITE_P(Alignments, txtAlongVector,
                         ::testing::Values(AlignCase{"OnVectorRaised", kTxtOnVector, 0.5, 0.5},
                                           AlignCase{"ThroughMiddle", kTxtThroughFontMiddle, 0.0, -0.5},
                                           AlignCase{"HangingByFontHeight", kTxtHangByFontHeight, 0.0, -1.0},
                                           AlignCase{"HangingFurther", kTxtHangByAscent, 0.25, -1.25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(txtAlongVector, FitScalesTheTextToTheVectorAndReverseRunsBackwards) {
    BoxFont font(1.0, 1.0);
    txtBlock block(QStringLiteral("abcd"), font, gePoint2(0, 0), geVector2(1, 0), false);
    auto vector = Vector({0.0, 0.0}, {101.0, 0.0});
    txtAlongVectorOptions options;
    options.fit = true;
    options.reverse = true;
    ASSERT_TRUE(block.PlaceAlongVector(vector.get(), options));
    // The text is 3.8 wide before fitting. On a vector 101 long it is scaled to 100, so one unit
    // stays free.
    EXPECT_NEAR(block.GetLine(0)->GetWidth(), 100.0, 1e-9);
    // Reversed text starts at the far end of the vector and runs back.
    EXPECT_EQ(block.Curve()->GetStartPoint(), gePoint2(101.0, 0.0));
    // Without a vector the call refuses and returns false.
    EXPECT_FALSE(block.PlaceAlongVector(nullptr, options));
}

} // namespace txtArcTextTest
