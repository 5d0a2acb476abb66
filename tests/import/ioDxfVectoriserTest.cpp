// Sampled curves stay within the deviation of the job's units: ellipses, arcs stretched by an
// uneven insert scale and rational splines, checked against the true curve computed here.
#include "ImportTestSupport.h"

#include "import/OdGiConveyorGeometryDumper.h"
#include "import/ioDxfVectoriser.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace importtest;

namespace {

// Used just as the limit in ExpectWithinDeviation; it is not passed to the vectoriser, so changing
// it alters the check and not the sampling.
constexpr double kDeviationMM = 0.001;
// Samples of the true curve per case.
constexpr int kCurveSamples = 2000;

// Takes the smallest distance from p to the segments between neighbouring points. With fewer than
// two points there is no segment and 1e300 comes back, which fails a deviation check.
double DistanceToPolyline(const gePoint2& p, const std::vector<gePoint2>& poly) {
    double best = 1e300;
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const gePoint2 a = poly[i], b = poly[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // The projection of p as a fraction of the segment; a zero-length segment uses 0 to avoid
        // dividing by zero. For a segment from (0,0) to (10,0) and p at (12,0), t is 1.2, clamps
        // to 1 and gives a distance of 2.
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

// Vectorises the drawing in millimetres and returns the one contour's vertices.
std::vector<gePoint2> Vectorise(ioDxfDrawing& drawing) {
    gxCadLayerManager manager;
    {
        OdGiConveyorGeometryDumper sink(&manager, true);
        ioDxfVectoriser vectoriser(drawing, sink, nullptr, {});
        EXPECT_TRUE(vectoriser.Run());
    }
    const auto all = AllContours(manager);
    // Does not stop the function, so the empty case needs its own return; the caller's size check
    // then fails as well.
    EXPECT_EQ(all.size(), 1u);
    if (all.empty())
        return {};
    std::vector<gePoint2> pts;
    // The first span gives its start and each span its end, so n spans yield n + 1 points. A
    // curved span would be measured as its chord.
    all[0]->GetContour()->ForEachSpan([&](const zdSpan& span) {
        if (pts.empty())
            pts.push_back(span.StartPoint3D().XY());
        pts.push_back(span.EndPoint3D().XY());
    });
    return pts;
}

// The polyline's vertices lie on the curve, and the curve keeps within the deviation of it.
void ExpectWithinDeviation(const std::vector<gePoint2>& poly, const std::function<gePoint2(double)>& curve,
                           double t0, double t1, const std::string& label) {
    // Leaves this function early, before distances to a missing polyline are measured.
    ASSERT_GE(poly.size(), 2u) << label;
    double worst = 0.0;
    for (int i = 0; i <= kCurveSamples; ++i) {
        const gePoint2 p = curve(t0 + (t1 - t0) * i / kCurveSamples);
        worst = std::max(worst, DistanceToPolyline(p, poly));
    }
    // The factor leaves 1e-7 mm for rounding.
    EXPECT_LE(worst, kDeviationMM * 1.0001) << label;
    // An upper bound on vertices, so that meeting the deviation by extreme oversampling fails too.
    EXPECT_LT(poly.size(), 20000u) << label;
}

TEST(ioDxfVectoriser, StretchedArcsAndEllipsesKeepWithinTheDeviation) {
    // The fixed seed repeats the same engine sequence on each run. Adding or reordering draws
    // below changes the later cases.
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> size(0.5, 200.0), angle(0.0, 2.0 * std::numbers::pi),
        scale(0.2, 5.0);
    for (int n = 0; n < 40; ++n) {
        const bool ellipse = n % 2 == 0;
        ioDxfDrawing drawing;
        ioDxfBlock& block = drawing.blocks["B"];
        block.name = "B";
        block.base = gePoint3(0, 0, 0);
        ioDxfEntity e;
        e.layer = "0";
        // The sweep runs from 0.2 to about 5.85 radians, short of a full turn, so the curve stays
        // open. The end angle may still pass 2 pi.
        const double r = size(random), a0 = angle(random), sweep = 0.2 + angle(random) * 0.9;
        const double ratio = 0.05 + 0.95 * (scale(random) / 5.0);
        const double mx = r * std::cos(angle(random)), my = r * std::sin(angle(random));
        if (ellipse) {
            e.kind = ioDxfEntityKind::Ellipse;
            e.points = {gePoint3(1, 2, 0)};
            e.majorAxis = geVector3(mx, my, 0);
            e.ratio = ratio;
            // Ellipse angles are curve parameters in radians, while the arc branch converts to
            // degrees.
            e.startAngle = a0;
            e.endAngle = a0 + sweep;
        } else {
            e.kind = ioDxfEntityKind::Arc;
            e.points = {gePoint3(1, 2, 0)};
            e.radius = r;
            e.startAngle = a0 * 180.0 / std::numbers::pi;
            e.endAngle = (a0 + sweep) * 180.0 / std::numbers::pi;
        }
        block.entities.push_back(std::move(e));
        ioDxfEntity insert;
        insert.kind = ioDxfEntityKind::Insert;
        insert.layer = "L";
        insert.points = {gePoint3(10, -5, 0)};
        insert.insert = std::make_unique<ioDxfInsertData>();
        ioDxfInsertData& data = *insert.insert;
        data.block = "B";
        // Every third case is mirrored, which reverses the curve's direction. Ellipses alternate
        // with arcs, so both kinds get mirrored.
        data.scaleX = scale(random) * ((n % 3 == 0) ? -1.0 : 1.0);
        data.scaleY = scale(random);
        data.rotationDegrees = angle(random) * 180.0 / std::numbers::pi;

        const double cs = std::cos(data.rotationDegrees * std::numbers::pi / 180.0);
        const double sn = std::sin(data.rotationDegrees * std::numbers::pi / 180.0);
        const double scaleX = data.scaleX, scaleY = data.scaleY;
        drawing.entities.push_back(std::move(insert));
        // Scales, rotates, then moves; the block's base is zero, so nothing is subtracted first.
        // With scales 2 and 1 and a 90 degree rotation, (1,2) becomes (2,2), then (-2,2), then
        // (8,-3).
        auto place = [&](double x, double y) {
            const double sx = x * scaleX, sy = y * scaleY;
            return gePoint2(cs * sx - sn * sy + 10.0, sn * sx + cs * sy - 5.0);
        };
        // Minor axis: the normal (0, 0, 1) crossed with the major axis, times the ratio.
        auto curve = [&](double t) {
            if (ellipse)
                return place(1 + std::cos(t) * mx - std::sin(t) * my * ratio,
                             2 + std::cos(t) * my + std::sin(t) * mx * ratio);
            return place(1 + r * std::cos(t), 2 + r * std::sin(t));
        };
        ExpectWithinDeviation(Vectorise(drawing), curve, a0, a0 + sweep, "case " + std::to_string(n));
    }
}

TEST(ioDxfVectoriser, RationalSplinesKeepWithinTheDeviation) {
    // Quarter circles of several radii as rational quadratics, uniform scale, so the true curve
    // is a circle arc.
    for (const double r : {0.5, 10.0, 400.0}) {
        ioDxfDrawing drawing;
        ioDxfEntity s;
        s.kind = ioDxfEntityKind::Spline;
        s.layer = "S";
        s.points = {gePoint3(r, 0, 0), gePoint3(r, r, 0), gePoint3(0, r, 0)};
        s.spline = std::make_unique<ioDxfSplineData>();
        s.spline->degree = 2;
        // The middle weight is the cosine of half the 90 degree arc, which makes the quadratic an
        // exact circle. At parameter 0.5, x is (0.25 + 0.3536) r / 0.8536, or 0.7071 r.
        s.spline->weights = {1.0, std::sqrt(0.5), 1.0};
        s.spline->knots = {0, 0, 0, 1, 1, 1};
        drawing.entities.push_back(std::move(s));
        const auto poly = Vectorise(drawing);
        // Checks that vertices are on the circle, which the deviation check does not test
        // directly. The tolerance grows with the radius.
        for (const gePoint2& p : poly)
            EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-9 * r);
        // The angle used here is not the spline's own parameter; that is harmless because each
        // sample is compared with the nearest segment.
        ExpectWithinDeviation(
            poly, [&](double t) { return gePoint2(r * std::cos(t), r * std::sin(t)); }, 0.0,
            std::numbers::pi / 2, "radius " + std::to_string(r));
    }
}

} // namespace
