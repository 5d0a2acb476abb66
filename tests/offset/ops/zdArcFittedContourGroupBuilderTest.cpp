/*
 * Feeds curves through the apx::OutputHandler interface to a zdArcFittedContourGroupBuilder and
 * checks the zdContourGroup that comes out. Calls follow a fixed nesting: BeginOutput, then
 * BeginCurve, elements and EndCurve per curve, then EndOutput, after which TakeResult hands over
 * the group. The tests look at which elements survive, where spans start, and whether arcs keep
 * their length and direction.
 */
#include "offset/ops/zdArcFittedContourGroupBuilder.h"

#include "geometry/zdArcSpan.h"
#include "geometry/zdSpan.h"

#include <gtest/gtest.h>

#include <numbers>

namespace zdArcFittedContourGroupBuilderTest {

TEST(zdArcFittedContourGroupBuilder, BuildsContoursOfLinesArcsAndBeziers) {
    zdArcFittedContourGroupBuilder b(0.01);
    apx::OutputHandler& out = b;
    out.BeginOutput(3);
    out.BeginCurve(3, 0, 0);
    out.Line(0, 0, 10, 0);
    // A half circle of radius 5 about (10, 5), from (10, 0) to (10, 10).
    out.CircularArc(10, 0, 10, 10, 10, 5, 1);
    // A later element continues from the contour's end, whatever start it carries.
    out.Cubic(99, 99, 8, 12, 2, 12, 0, 10);
    EXPECT_TRUE(out.EndCurve());
    // No elements: an empty contour, which the group drops.
    out.BeginCurve(0, 0, 0);
    out.EndCurve();
    // Elliptic arcs are not kept.
    out.BeginCurve(2, 0, 0);
    out.EllipticArc(0, 0, 1, 1, 0, 1, 1, 1, 0, 2, 1);
    out.Line(0, 0, 5, 5);
    out.EndCurve();
    out.EndOutput();

    std::unique_ptr<zdContourGroup> g = b.TakeResult();
    ASSERT_TRUE(g);
    // TakeResult moves the group out, so the builder holds none afterwards.
    EXPECT_FALSE(b.Result());
    // Three curves went in; the one without elements leaves no contour.
    ASSERT_EQ(g->Count(), 2);
    const zdContour* c = g->GetHead();
    ASSERT_EQ(c->Count(), 3);
    zdSpanPosition pos = c->GetHeadPosition();
    EXPECT_EQ(c->GetNext(pos)->Type(), zdSpanType::NormalLine);
    EXPECT_EQ(c->GetNext(pos)->Type(), zdSpanType::Arc);
    // The third GetNext reaches the cubic, which must start at the arc's end (10, 10) and not at
    // its own (99, 99).
    const zdSpan* bez = c->GetNext(pos);
    EXPECT_EQ(bez->Type(), zdSpanType::Bezier);
    EXPECT_NEAR(bez->StartPoint().x, 10.0, 1e-9);
    EXPECT_NEAR(bez->StartPoint().y, 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(c->Tolerance(), 0.01);
    const zdContour* d = g->GetTail();
    // With the elliptic arc dropped, the line is the only span left.
    EXPECT_EQ(d->Count(), 1);
    EXPECT_NEAR(d->StartPoint2D().x, 0.0, 1e-9);
}

TEST(zdArcFittedContourGroupBuilder, ArcsPastAHalfCircleKeepTheirDirection) {
    const struct {
        const char* name;
        int orientation;
        int spans;
        double length;
    } cases[] = {
        {"three quarters anticlockwise", 1, 2, 1.5 * std::numbers::pi * 10},
        {"the quarter clockwise", 0, 1, 0.5 * std::numbers::pi * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zdArcFittedContourGroupBuilder b(0.001);
        apx::OutputHandler& out = b;
        out.BeginOutput(1);
        out.BeginCurve(1, 10, 0);
        // From (10, 0) to (0, -10) about the origin, orientation 1 sweeps 270 degrees (length
        // about 47.12) in two spans, and 0 sweeps 90 degrees (about 15.71) in one.
        out.CircularArc(10, 0, 0, -10, 0, 0, c.orientation);
        EXPECT_TRUE(out.EndCurve());
        out.EndOutput();
        std::unique_ptr<zdContourGroup> g = b.TakeResult();
        ASSERT_TRUE(g);
        ASSERT_EQ(g->Count(), 1);
        const zdContour* contour = g->GetHead();
        ASSERT_EQ(contour->Count(), c.spans);
        EXPECT_NEAR(contour->Length(), c.length, 0.01) << "a facetted length";
        EXPECT_NEAR(contour->EndPoint2D().y, -10, 1e-9);
        // GetNext advances pos, which tests false after the last span.
        for (zdSpanPosition pos = contour->GetHeadPosition(); pos;) {
            const auto* arc = static_cast<const zdArcSpan*>(contour->GetNext(pos));
            EXPECT_EQ(arc->IsAntiClockwise(), c.orientation != 0);
        }
    }
}

} // namespace zdArcFittedContourGroupBuilderTest
