/*
 * Builds closed outlines (circle, rectangle, ellipse, polygon, star) from sizes and a centre or
 * corner, and hands each to the caller as its owner. Sizes out of range, or a span that cannot be
 * added, give null instead of a partial shape, so the result must be tested. Most shapes are made
 * as a plain contour that Wrap turns into a drawing object; the rectangle fills its polyline
 * directly. Shapes built point by point run anticlockwise.
 */
#include "cad/gxShapeBuilders.h"

#include "geometry/zdArcSpan.h"

#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

double ShapeTolerance(const utJobContext& job) {
    return job.ByUnits(0.001, 0.00004);
}

gePoint2 OnCircle(const gePoint2& centre, double radius, double degrees) {
    const double a = degrees * kRadiansPerDegree;
    return gePoint2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
}

// Passes a failed build on: a null or empty contour gives null, so CreateCircleObject needs no
// test of its own.
std::unique_ptr<gxCadContour> Wrap(std::unique_ptr<zdContour> contour) {
    if (!contour || contour->IsEmpty())
        return nullptr;
    return std::make_unique<gxCadContour>(std::move(contour));
}

} // namespace

std::unique_ptr<zdContour> CreateCircleContour(const gePoint2& centre, double diameter,
                                               const utJobContext& job) {
    // The negated comparison refuses a NaN diameter as well as zero and negative ones.
    if (!(diameter > 0.0) || centre.IsInvalid())
        return nullptr;
    return zdContour::CreateCircle(centre.x, centre.y, diameter / 2.0, ShapeTolerance(job), 0.0);
}

std::unique_ptr<gxCadContour> CreateCircleObject(double diameter, const gePoint2& centre,
                                                 const utJobContext& job) {
    return Wrap(CreateCircleContour(centre, diameter, job));
}

std::unique_ptr<gxCadPolyline> BuildRectanglePolyline(double width, double height, const gePoint2& corner,
                                                      double signedRadius, const utJobContext& job) {
    if (!(width > 0.0) || !(height > 0.0) || corner.IsInvalid())
        return nullptr;
    auto rectangle = std::make_unique<gxCadPolyline>(job);
    const double x0 = corner.x, y0 = corner.y;
    const double r = std::fabs(signedRadius);
    // A radius larger than half of either side does not fit and gives sharp corners, not a reduced
    // radius: for 10 by 4 a radius of 3 exceeds 4 / 2, so it is ignored, while 1.5 is used.
    if (signedRadius == 0.0 || r > width / 2.0 || r > height / 2.0) {
        for (const gePoint2& p :
             {gePoint2(x0, y0), gePoint2(x0 + width, y0), gePoint2(x0 + width, y0 + height),
              gePoint2(x0, y0 + height), gePoint2(x0, y0)}) {
            if (!rectangle->AddPoint(p))
                return nullptr;
        }
        return rectangle;
    }
    // The sign chooses which way the corner arcs bend; their end points depend only on r. For 10
    // by 6 at (0, 0) with r = 1 the path starts at (0, 1), curves to (1, 0), runs to (9, 0),
    // curves to (10, 1) and so on back to (0, 1).
    const double b = signedRadius > 0.0 ? kZdQuarterCircleBulge : -kZdQuarterCircleBulge;
    const bool built = rectangle->AddPoint({x0, y0 + r}) && rectangle->AddArcPoint({x0 + r, y0}, b) &&
                       rectangle->AddPoint({x0 + width - r, y0}) &&
                       rectangle->AddArcPoint({x0 + width, y0 + r}, b) &&
                       rectangle->AddPoint({x0 + width, y0 + height - r}) &&
                       rectangle->AddArcPoint({x0 + width - r, y0 + height}, b) &&
                       rectangle->AddPoint({x0 + r, y0 + height}) &&
                       rectangle->AddArcPoint({x0, y0 + height - r}, b) && rectangle->AddPoint({x0, y0 + r});
    return built ? std::move(rectangle) : nullptr;
}

std::unique_ptr<gxCadContour> BuildEllipseContour(double width, double height, const gePoint2& corner,
                                                  const utJobContext& job) {
    if (!(width > 0.0) || !(height > 0.0) || corner.IsInvalid())
        return nullptr;
    const gePoint2 c(corner.x + width / 2.0, corner.y + height / 2.0);
    const gePoint2 top(c.x, c.y + height / 2.0), left(c.x - width / 2.0, c.y),
        bottom(c.x, c.y - height / 2.0), right(c.x + width / 2.0, c.y);
    // The fraction applies to the full width and height, not the half axes. Arms are horizontal at
    // top and bottom and vertical at left and right, so neighbouring quarters share a tangent and
    // join smoothly.
    const double kw = width * kGxEllipseArmFraction, kh = height * kGxEllipseArmFraction;
    auto contour = std::make_unique<zdContour>(-1, ShapeTolerance(job));
    const bool built =
        contour->AddBezier(top, left, gePoint2(top.x - kw, top.y), gePoint2(left.x, left.y + kh)) &&
        contour->AddBezier(left, bottom, gePoint2(left.x, left.y - kh), gePoint2(bottom.x - kw, bottom.y)) &&
        contour->AddBezier(bottom, right, gePoint2(bottom.x + kw, bottom.y),
                           gePoint2(right.x, right.y - kh)) &&
        contour->AddBezier(right, top, gePoint2(right.x, right.y + kh), gePoint2(top.x + kw, top.y));
    return built ? Wrap(std::move(contour)) : nullptr;
}

std::unique_ptr<gxCadContour> CreatePolygonObject(const gePoint2& centre, double radius, int sides,
                                                  const utJobContext& job) {
    if (!(radius > 0.0) || centre.IsInvalid() || sides < 3)
        return nullptr;
    auto contour = std::make_unique<zdContour>(-1, ShapeTolerance(job));
    const double step = 360.0 / sides;
    // Starting half a step past straight down makes the bottom side horizontal. Four sides give
    // corners at -45, 45, 135 and 225 degrees; three give -30, 90 and 210, with one corner on top.
    double angle = step / 2.0 - 90.0;
    const gePoint2 first = OnCircle(centre, radius, angle);
    gePoint2 previous = first;
    for (int k = 1; k < sides; ++k) {
        angle += step;
        const gePoint2 next = OnCircle(centre, radius, angle);
        if (!contour->AddLine(previous, next))
            return nullptr;
        previous = next;
    }
    // Ends on the stored first corner, not a recomputed one, so rounding cannot leave a gap.
    if (!contour->AddLine(previous, first))
        return nullptr;
    return Wrap(std::move(contour));
}

std::unique_ptr<gxCadContour> CreateStarObject(const gePoint2& centre, double outerRadius, double innerRadius,
                                               int points, const utJobContext& job) {
    if (!(outerRadius > 0.0) || !(innerRadius > 0.0) || !(outerRadius > innerRadius) || centre.IsInvalid() ||
        points < 3)
        return nullptr;
    auto contour = std::make_unique<zdContour>(-1, ShapeTolerance(job));
    const double half = 180.0 / points;
    const gePoint2 start = OnCircle(centre, innerRadius, 90.0 - half);
    gePoint2 previous = start;
    double outer = 90.0;
    for (int i = 0; i < points; ++i) {
        const gePoint2 tip = OnCircle(centre, outerRadius, outer);
        // The last notch reuses start to close the outline exactly. With 5 points half is 36:
        // start lies at 54 degrees, the first tip at 90 and the next notch at 126; the last tip is
        // at 378, whose notch at 414 is 54 again.
        const gePoint2 inner = i + 1 == points ? start : OnCircle(centre, innerRadius, outer + half);
        if (!contour->AddLine(previous, tip) || !contour->AddLine(tip, inner))
            return nullptr;
        previous = inner;
        outer += 360.0 / points;
    }
    return Wrap(std::move(contour));
}
