/*
 * Recognises closed contours shaped as circles, ellipses, rectangles, regular polygons and stars,
 * and recovers dimensions such as the corner radius, the centre and the number of sides. The tests
 * list the contour's spans, check their number and kind, and then measure them; later casts rely
 * on the kind check. The circle test falls back on the ellipse test, and the rectangle test hands
 * closed contours without four spans to the rounded one. Polygons and stars share one filter for
 * equal straight edges and fill their result only on success.
 */
#include "cad/gxShapeRecognisers.h"

#include "cad/gxCadObject.h"
#include "cad/gxShapeBuilders.h"
#include "geometry/zdArcSpan.h"
#include "geometry/zdBezierSpan.h"
#include "geometry/zdContour.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double kQuarterBulgeSlack = 0.001;
constexpr double kRoundedBulgeSlack = 0.00001;
// How equal the edges and radii of a regular shape must be.
constexpr double kRegularSlack = 0.0001;
constexpr double kEdgeLengthTolerance = 1e-7;

double DistanceSq(const gePoint2& a, const gePoint2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The pointers are borrowed from the contour, so the list is usable only while that contour stays
// alive and unchanged.
std::vector<const zdSpan*> Spans(const zdContour& contour) {
    std::vector<const zdSpan*> spans;
    contour.ForEachSpan([&](const zdSpan& span) { spans.push_back(&span); });
    return spans;
}

std::vector<gePoint2> StartPoints(const std::vector<const zdSpan*>& spans) {
    std::vector<gePoint2> points;
    for (const zdSpan* span : spans)
        points.push_back(span->StartPoint2D());
    return points;
}

// The arc kinds a circle's quarters may be: plain arcs and the arc-shaped leads.
bool IsArcKind(const zdSpan& span) {
    // The dynamic_cast is what permits callers to static_cast the span to zdArcSpan afterwards.
    return span.IsArcType() && dynamic_cast<const zdArcSpan*>(&span) != nullptr;
}

// Quarter arcs may still differ in radius, so the spacing of their start points is compared too.
// On a circle of diameter 10 both squared diagonals are 100 and both neighbouring squared sides
// 50.
bool IsQuarterCircle(const zdContour& contour) {
    const std::vector<const zdSpan*> spans = Spans(contour);
    if (!contour.IsClosed() || spans.size() != 4)
        return false;
    for (const zdSpan* span : spans) {
        if (!IsArcKind(*span))
            return false;
        const double bulge = static_cast<const zdArcSpan*>(span)->Bulge();
        if (std::fabs(std::fabs(bulge) - kZdQuarterCircleBulge) > kQuarterBulgeSlack)
            return false;
    }
    const std::vector<gePoint2> p = StartPoints(spans);
    const double w = 2.0 * contour.Tolerance();
    return std::fabs(DistanceSq(p[0], p[2]) - DistanceSq(p[1], p[3])) <= w * w &&
           std::fabs(DistanceSq(p[0], p[1]) - DistanceSq(p[1], p[2])) <= w * w;
}

bool IsHorizontal(const gePoint2& a, const gePoint2& b, double t) {
    return std::fabs(b.y - a.y) <= t;
}

bool IsAxisAligned(const zdSpan& span, double t) {
    const gePoint2 a = span.StartPoint2D(), b = span.EndPoint2D();
    return std::fabs(b.y - a.y) <= t || std::fabs(b.x - a.x) <= t;
}

// The corner at b between a-b and b-c is square: the edges' dot product is small against their
// lengths (within the tolerance at the far ends).
bool IsRightAngle(const gePoint2& a, const gePoint2& b, const gePoint2& c, double t) {
    const double ux = a.x - b.x, uy = a.y - b.y, vx = c.x - b.x, vy = c.y - b.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // An edge no longer than the tolerance has no dependable direction, so it never makes a right
    // angle.
    if (lu <= t || lv <= t)
        return false;
    // Square edges give 0. With edges of 100 and 50 and a tolerance of 0.001 the product may reach
    // 0.15, so the far end of the 50 edge may lean by 0.0015.
    return std::fabs(ux * vx + uy * vy) <= t * (lu + lv);
}
} // namespace

bool IsEllipseContour(const zdContour& contour) {
    const std::vector<const zdSpan*> spans = Spans(contour);
    if (!contour.IsClosed() || spans.size() != 4)
        return false;
    for (const zdSpan* span : spans)
        if (!span->IsBezierType() || !dynamic_cast<const zdBezierSpan*>(span))
            return false;
    const double t = contour.Tolerance();
    const std::vector<gePoint2> p = StartPoints(spans);
    if (std::fabs(DistanceSq(p[0], p[1]) - DistanceSq(p[2], p[3])) > t * t ||
        std::fabs(DistanceSq(p[1], p[2]) - DistanceSq(p[3], p[0])) > t * t)
        return false;
    const auto agree = [t](const gePoint2& a, const gePoint2& b) {
        return std::fabs(a.x - b.x) <= t || std::fabs(a.y - b.y) <= t;
    };
    if (!agree(p[0], p[2]) || !agree(p[1], p[3]))
        return false;
    // The arms at points 0 and 2 run along the axis that joins points 1 and 3, and the other way
    // round, hence the choice of axis in the loop. A 40 by 20 ellipse starting at the top has arms
    // of 40 x 0.27614 = 11.05 there and of 5.52 at its sides.
    const double a = std::sqrt(DistanceSq(p[3], p[1])), d = std::sqrt(DistanceSq(p[0], p[2]));
    for (int k = 0; k < 4; ++k) {
        const auto* in = static_cast<const zdBezierSpan*>(spans[size_t((k + 3) % 4)]);
        const auto* out = static_cast<const zdBezierSpan*>(spans[size_t(k)]);
        const double axis = k % 2 == 0 ? a : d;
        if (!(axis > 0.0))
            return false;
        const gePoint2 cin = in->Control2(), cout = out->Control1();
        // Adds the two arms at the joint as vectors. Equal and opposite arms cancel, which makes
        // the joint smooth and lets the next test measure the outgoing arm alone.
        const double sx = (cout.x - p[size_t(k)].x) + (cin.x - p[size_t(k)].x);
        const double sy = (cout.y - p[size_t(k)].y) + (cin.y - p[size_t(k)].y);
        if (sx * sx + sy * sy > t * t)
            return false;
        if (std::fabs(std::sqrt(DistanceSq(cout, p[size_t(k)])) - axis * kGxEllipseArmFraction) > t)
            return false;
    }
    return true;
}

bool IsCircleObject(const gxCadObject* object, double defaultTolerance) {
    const zdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return false;
    if (IsQuarterCircle(*contour))
        return true;
    if (!IsEllipseContour(*contour))
        return false;
    const geBox2 box = contour->BoundingBox2D();
    return std::fabs(box.XLength() - box.YLength()) < defaultTolerance;
}

bool IsRoundedRectangleContour(const zdContour& contour, double* signedRadius) {
    // Cleared before the tests, so a caller that gets false reads a radius of 0.
    if (signedRadius)
        *signedRadius = 0.0;
    const std::vector<const zdSpan*> spans = Spans(contour);
    if (!contour.IsClosed() || spans.size() != 8)
        return false;
    const double t = contour.Tolerance();
    std::vector<const zdArcSpan*> arcs;
    std::vector<const zdSpan*> straights;
    // Both lists keep the contour's order, so straights 0 and 2 are opposite edges. A span of
    // neither kind leaves a list short and fails the count.
    for (const zdSpan* span : spans) {
        if (IsArcKind(*span))
            arcs.push_back(static_cast<const zdArcSpan*>(span));
        else if (span->IsStraight())
            straights.push_back(span);
    }
    if (arcs.size() != 4 || straights.size() != 4)
        return false;
    for (const zdArcSpan* arc : arcs)
        if (std::fabs(arc->ChordLength() - arcs[0]->ChordLength()) > t ||
            std::fabs(arc->Bulge() - arcs[0]->Bulge()) > kRoundedBulgeSlack)
            return false;
    if (std::fabs(straights[0]->ChordLength() - straights[2]->ChordLength()) > t ||
        std::fabs(straights[1]->ChordLength() - straights[3]->ChordLength()) > t)
        return false;
    for (const zdSpan* straight : straights)
        if (!IsAxisAligned(*straight, t))
            return false;
    if (signedRadius) {
        // The arcs have been found equal, so the first stands for all four. A radius of 5 with a
        // negative bulge is reported as -5.
        const double radius = arcs[0]->RadiusAndCentre(nullptr);
        *signedRadius = arcs[0]->Bulge() < 0.0 ? -radius : radius;
    }
    return true;
}

bool IsRectangleContour(const zdContour& contour, double* signedRadius) {
    if (signedRadius)
        *signedRadius = 0.0;
    if (!contour.IsClosed())
        return false;
    const std::vector<const zdSpan*> spans = Spans(contour);
    if (spans.size() != 4)
        return IsRoundedRectangleContour(contour, signedRadius);
    for (const zdSpan* span : spans)
        if (!span->IsStraight())
            return false;
    const double t = contour.Tolerance();
    const std::vector<gePoint2> p = StartPoints(spans);
    if (std::fabs(DistanceSq(p[0], p[2]) - DistanceSq(p[1], p[3])) > 4.0 * t * t)
        return false;
    // Both edges that meet at the start point are tried, because the contour may set off along a
    // vertical edge.
    if (!IsHorizontal(p[0], p[1], t) && !IsHorizontal(p[3], p[0], t))
        return false;
    // Equal diagonals and a horizontal base also fit an isosceles trapezoid: a right angle
    // tells a rectangle from it.
    return IsRightAngle(p[3], p[0], p[1], t);
}

namespace {
// The closed, all-straight contour of the object with its spans' lengths all equal, or null.
const zdContour* EqualStraightEdges(const gxCadObject* object, std::vector<const zdSpan*>& spans) {
    const zdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || contour->IsEmpty() || !contour->IsClosed())
        return nullptr;
    spans = Spans(*contour);
    // front() needs the emptiness test above. The list is already filled when an edge fails, so
    // callers must go by the returned pointer.
    const double first = spans.front()->GetLength(kEdgeLengthTolerance);
    for (const zdSpan* span : spans)
        if (!span->IsStraight() || std::fabs(span->GetLength(kEdgeLengthTolerance) - first) > kRegularSlack)
            return nullptr;
    return contour;
}
} // namespace

// Equal edges alone also fit a rhombus: with diagonals of 6 and 8 its edges are all 5, but its
// corners lie 3 and 4 from the centre. Comparing the radii rejects it, while a square passes with
// four sides.
bool GetRegularPolygon(const gxCadObject* object, gxRegularPolygonShape& shape) {
    std::vector<const zdSpan*> spans;
    const zdContour* contour = EqualStraightEdges(object, spans);
    if (!contour || spans.size() <= 2)
        return false;
    const gePoint2 centre = contour->CentreOfGravity();
    const double radius = std::sqrt(DistanceSq(centre, contour->StartPoint2D()));
    for (const zdSpan* span : spans)
        if (std::fabs(std::sqrt(DistanceSq(centre, span->EndPoint2D())) - radius) > kRegularSlack)
            return false;
    shape = {centre, radius, int(spans.size())};
    return true;
}

bool GetStar(const gxCadObject* object, gxStarShape& shape) {
    std::vector<const zdSpan*> spans;
    const zdContour* contour = EqualStraightEdges(object, spans);
    if (!contour || spans.size() / 2 <= 2)
        return false;
    const gePoint2 centre = contour->CentreOfGravity();
    // Sorting the two distances makes an outward and an inward edge compare alike, so the contour
    // may start at either kind of vertex.
    const auto radii = [&centre](const zdSpan& span) {
        const double a = std::sqrt(DistanceSq(centre, span.StartPoint2D()));
        const double b = std::sqrt(DistanceSq(centre, span.EndPoint2D()));
        return std::pair{std::max(a, b), std::min(a, b)};
    };
    const auto [outer, inner] = radii(*spans.front());
    for (const zdSpan* span : spans) {
        const auto [far, near] = radii(*span);
        if (std::fabs(far - outer) > kRegularSlack || std::fabs(near - inner) > kRegularSlack)
            return false;
    }
    // Without this a regular hexagon, whose corners share one radius, would count as a star of
    // three points.
    if (outer - inner < kRegularSlack)
        return false;
    shape = {centre, outer, inner, int(spans.size() / 2)};
    return true;
}
