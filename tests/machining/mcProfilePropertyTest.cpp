// Outside profiles of random shapes: rectangles, circles and letter-like outlines, each with its
// offset at the tool radius built by hand.  Whatever the shape, the moves keep the tool radius
// off the vector, never feed below the cut depth, close every pass and size what they write.
#include "OrthogonalOffset.h"
#include "app/document/job/AppJob.h"
#include "mcMoveListTestSupport.h"

#include "geometry/zdContourGroup.h"
#include "machining/mcMoveWriter.h"
#include "machining/mcProfileMoveBuilder.h"

#include <gtest/gtest.h>

#include <random>

namespace mcProfilePropertyTest {

namespace {

// The offsets are built with this radius and the clearance floor in the test is measured against
// it, so both sides of the check move together when it changes.
constexpr double kToolRadius = 3.0;
constexpr double kChordTolerance = 0.03;
// Single-precision records at coordinates up to 250.
constexpr double kFloatSlack = 1e-4;
// Arc facets are taken at even steps of angle: none strays past the chord tolerance.
constexpr double kFacetAllowance = 1.0;

// An empty polygon is what marks a circle: Clearance then measures from centre and radius, which
// stay unset for the other shapes. The offset is owned here, so a Shape can be moved but not
// copied.
struct Shape {
    std::vector<gePoint2> polygon; // anticlockwise; empty for a circle
    gePoint2 centre;
    double radius = 0.0;
    std::unique_ptr<zdContour> offset;
};

Shape Rectangle(std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(-200, 200), size(4, 80);
    const double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
    Shape s;
    s.polygon = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    s.offset = OutsideOffsetOfOrthogonal(s.polygon, kToolRadius);
    return s;
}

Shape Circle(std::mt19937& rng) {
    std::uniform_real_distribution<double> pos(-200, 200), size(1, 40);
    Shape s;
    s.centre = {pos(rng), pos(rng)};
    s.radius = size(rng);
    s.offset = zdContour::CreateCircle(s.centre.x, s.centre.y, s.radius + kToolRadius, 0.001, 0.0);
    return s;
}

// L, T and U outlines of random stroke width and size.
Shape Letter(std::mt19937& rng, int which) {
    std::uniform_real_distribution<double> pos(-200, 200), size(20, 60), stroke(4, 12);
    // Capping the stroke at a third of the width keeps the U open for the cutter. At the
    // narrowest, w = 20 and t = 6.67, the gap is 20 - 2 * 6.67 = 6.67, still wider than the 6 mm
    // cutter.
    const double x = pos(rng), y = pos(rng), w = size(rng), h = size(rng), t = std::min(stroke(rng), w / 3);
    Shape s;
    switch (which % 3) {
    case 0: // L
        s.polygon = {{x, y}, {x + w, y}, {x + w, y + t}, {x + t, y + t}, {x + t, y + h}, {x, y + h}};
        break;
    case 1: // T
        s.polygon = {{x + w / 2 - t / 2, y},
                     {x + w / 2 + t / 2, y},
                     {x + w / 2 + t / 2, y + h - t},
                     {x + w, y + h - t},
                     {x + w, y + h},
                     {x, y + h},
                     {x, y + h - t},
                     {x + w / 2 - t / 2, y + h - t}};
        break;
    default: // U
        s.polygon = {{x, y},         {x + w, y},     {x + w, y + h}, {x + w - t, y + h}, {x + w - t, y + t},
                     {x + t, y + t}, {x + t, y + h}, {x, y + h}};
        break;
    }
    s.offset = OutsideOffsetOfOrthogonal(s.polygon, kToolRadius);
    return s;
}

double DistanceToPolygon(const std::vector<gePoint2>& poly, const gePoint2& p) {
    double best = 1e300;
    for (size_t i = 0; i < poly.size(); ++i) {
        const gePoint2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const geVector2 ab = b - a, ap = p - a;
        // The projection is clamped so that points past a side's end measure to the corner. For
        // the side (0,0)-(10,0) and p = (13,4), t is 1.3, clamped to 1, and the distance is
        // hypot(3, 4) = 5. A side of no length would divide by zero.
        const double t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + t * ab.x), p.y - (a.y + t * ab.y)));
    }
    return best;
}

bool InsidePolygon(const std::vector<gePoint2>& poly, const gePoint2& p) {
    bool inside = false;
    // Even-odd crossing count, with j trailing i by one corner and starting at the last. The
    // one-sided comparison of y counts a corner on the ray once and passes over horizontal sides,
    // which keeps the division below from being by zero.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    return inside;
}

// How far the tool centre at p lies outside the shape (negative inside).
double Clearance(const Shape& s, const gePoint2& p) {
    if (s.polygon.empty())
        return std::hypot(p.x - s.centre.x, p.y - s.centre.y) - s.radius;
    const double d = DistanceToPolygon(s.polygon, p);
    // The sign is what exposes a gouge: a tool centre 5 mm inside the part is farther than the
    // radius from the outline and would pass on distance alone.
    return InsidePolygon(s.polygon, p) ? -d : d;
}

} // namespace

TEST(mcProfileProperty, OutsideProfilesOfRandomShapes) {
    // A fixed seed makes a failing shape number in the trace mean the same shape on the next run.
    std::mt19937 rng(20261213);
    std::vector<Shape> shapes;
    for (int i = 0; i < 12; ++i) {
        shapes.push_back(Rectangle(rng));
        shapes.push_back(Circle(rng));
        shapes.push_back(Letter(rng, i));
    }
    // Deepest level last, since back() serves as the final level and the floor for feeds. These
    // values are exact in single precision, which lets the closing loop compare levels with ==.
    const std::vector<float> levels = {-2.0f, -4.0f, -5.0f};
    for (bool ramping : {false, true}) {
        for (size_t k = 0; k < shapes.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "shape " << k << (ramping ? " with ramps" : ""));
            const Shape& shape = shapes[k];
            zdContourGroup group;
            // The shapes are used again for the run with ramps. Reversing the stored offset itself
            // would turn it back to anticlockwise the second time round.
            auto cut = shape.offset->Clone();
            cut->Reverse(); // climb milling outside runs clockwise
            // Taken before the release below, after which cut is null.
            const double length = cut->Length();
            group.AddTail(cut.release());

            mcProfilePassPlan plan;
            plan.startLevel = 0.0f;
            plan.finalLevel = levels.back();
            plan.levels = levels;
            plan.tolerance = kChordTolerance;
            plan.reorderStarts = true;
            mcRampingData ramp{utJobContext::FromApp()};
            ramp.DoRamping = ramping;
            // Shapes come in threes and ramp types in twos, so rectangles, circles and letters all
            // meet both types: the rectangles at k = 0, 3, 6 alternate between linear and zig-zag.
            ramp.RampType = k % 2 ? RAMP_ZIG_ZAG : RAMP_LINEAR;
            ramp.RampConstraint = CONSTRAIN_DISTANCE;
            ramp.RampDistance = 15.0;

            static const std::unique_ptr<mcToolpath> frame = MakeFrameToolpath();
            // The build runs twice over the same group. This first writer only adds up the size;
            // its final offset sizes the second writer, so the two runs must produce the same
            // records for the byte count to agree.
            mcMoveWriter sizingRun;
            mcMoveBuilder sizing(sizingRun, *frame, GetAppMaterialBlock());
            ASSERT_TRUE(mcProfileMoveBuilder(sizing, plan, ramp).Build(group));
            mcMoveWriter writingRun(sizingRun.Offset());
            mcMoveBuilder writing(writingRun, *frame, GetAppMaterialBlock());
            ASSERT_TRUE(mcProfileMoveBuilder(writing, plan, ramp).Build(group));
            mcMoveBlock block;
            QString error;
            ASSERT_TRUE(writingRun.Finish(block, &error)) << error.toStdString();
            EXPECT_EQ(size_t(block.ByteCount()), sizingRun.Offset());
            const std::vector<uint8_t> bytes(block.Data(), block.Data() + block.ByteCount());

            const auto moves = DecodeMoves(bytes.data(), bytes.size(), false);
            for (const DecodedMove& m : moves) {
                if (m.kind == kMoveFeed) {
                    EXPECT_GE(m.end.z, levels.back() - kFloatSlack);
                }
                // The kind of the record is not looked at here, so a rapid with either end below
                // the surface must keep its distance too.
                if (m.end.z < 0.0f || m.start.z < 0.0f) {
                    // The middle of a move matters as much as its ends: a chord across an arc
                    // round the part comes nearest to the part halfway along.
                    for (double t : {0.0, 0.5, 1.0}) {
                        const gePoint2 p(m.start.x + t * (m.end.x - m.start.x),
                                         m.start.y + t * (m.end.y - m.start.y));
                        ASSERT_GE(Clearance(shape, p),
                                  kToolRadius - kFacetAllowance * kChordTolerance - kFloatSlack)
                            << "record kind " << m.kind << " at " << p.x << ", " << p.y;
                    }
                }
            }
            // Every level is cut round the whole contour: each pass closes on itself.
            for (float level : levels) {
                // Moves flat at this level are summed and ramps drop out because their ends differ
                // in height. The 2% leaves room for facets being shorter than the arcs they
                // replace.
                double at = 0.0;
                for (const DecodedMove& m : moves)
                    if (float(m.start.z) == level && float(m.end.z) == level)
                        at += DistXY(m.start, m.end);
                EXPECT_NEAR(at, length, 0.02 * length) << "level " << level;
            }
        }
    }
}

} // namespace mcProfilePropertyTest
